// The check of a description's texts before a setup is made from it: a text is read as the
// installer reads it, without the values of its variables, and the first fault in it that a maker
// would want named is given with its place.
#pragma once

#include <cstdint>
#include <string>

struct TextFault {
    // The byte of the text at fault (0 is the first); -1 while there is none.
    int32_t position = -1;
    std::string reason;
};

// A text that is expanded: every reference is closed by its "]", and the parts of a substring
// modifier ([NAME:start:length]) are numbers or "#text". True when the text has no fault.
bool checkExpandedText(const char* text, TextFault& fault);

// A condition: its references as for an expanded text, then the condition language over the
// text with every reference standing for the number 0, since the check knows no value (inside
// quotes a reference is part of the text whatever it holds; a bare one must be a number).
// Besides what makes the condition an error, a text or a "(" left open and anything after the
// last term are faults: the installer passes over them, which no maker means it to. True when
// the condition has no fault.
bool checkConditionText(const char* text, TextFault& fault);
