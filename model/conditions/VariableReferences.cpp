/*
 * Finds the next bracketed reference and describes it by pointers into the given text; nothing is
 * copied, so the result is valid only as long as that text.
 */
#include "model/conditions/VariableReferences.h"

#include <cstring>

namespace {

bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool opensReference(char next) {
    return isLetterOrDigit(next) || next == '$' || next == '/' || next == '?' || next == '_' || next == '\0';
}

}  // namespace

bool findVariableReference(const char* text, VariableReference& reference) {
    if (text == nullptr) return false;
    for (const char* open = std::strchr(text, '['); open != nullptr; open = std::strchr(open + 1, '[')) {
        if (!opensReference(open[1])) continue;
        reference.open = open;
        reference.name = open + 1;
        // The first "]" closes, without nesting: in "[A[B]]" the name is "A[B" and the last "]" is
        // ordinary text.
        const char* close = std::strchr(reference.name, ']');
        reference.closed = close != nullptr;
        reference.nameLength = close != nullptr ? size_t(close - reference.name) : std::strlen(reference.name);
        return true;
    }
    return false;
}
