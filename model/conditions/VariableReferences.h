// The bracketed references of the description's texts as the expansion finds them: a "[" that is
// followed by a letter, a digit, "$", "/", "?" or "_" (or ends the text) opens a reference, which
// runs to the next "]", or to the end of the text when none follows; any other "[" is an ordinary
// character. The expansion and the check of a description's texts both read them here.
#pragma once

#include <cstddef>

struct VariableReference {
    // The "[" that opens it.
    const char* open = nullptr;
    // The name with its modifier ("NAME:start:length"), not terminated.
    const char* name = nullptr;
    size_t nameLength = 0;
    // Whether a "]" ends it.
    bool closed = false;

    // Where the text goes on after the reference.
    const char* end() const { return closed ? name + nameLength + 1 : name + nameLength; }
};

// The first reference at or after text, every "[" before it being an ordinary character; false
// when there is none.
bool findVariableReference(const char* text, VariableReference& reference);
