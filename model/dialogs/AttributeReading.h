// How the readers of the install description take the attributes of an element: numbers as the
// C library's atoi reads them, font sizes and version numbers as whole numbers (with a warning
// for anything else), alignment and font words, and the geometry of a dialog element.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"

class PFileConsole;
class PXML;
struct ElementStyle;

// The children of the element into children, in document order; false for a tag outside the
// description (a dialog record without an element), which has none.
bool readChildren(const PXML& description, int32_t tag, GrowableArray<int32_t>& children);

// The attribute read as atoi reads it ("12px" is 12); absent when the element has no such
// attribute.
int32_t readNumberAttribute(const PXML& description, int32_t tag, const char* name, int32_t absent);

// The text as a whole decimal number with an optional sign. Anything else (null included)
// gives fallback and logs "WARNING: Failed parsing value of <name> (integer expected, got:
// <text>)" to the log when there is one.
int32_t readWholeNumber(PFileConsole* log, const char* name, const char* text, int32_t fallback);

// x, y, w and h; each one absent takes the absent value.
void readGeometry(const PXML& description, int32_t tag, int32_t absent, ElementStyle& style);
// HAlign ("left", "right", "center") and VAlign ("top", "bottom", "center"), compared without
// regard to case; anything else, and "center" where it is not allowed, gives none.
void readAlignment(const PXML& description, int32_t tag, bool centerAllowed, ElementStyle& style);
// FontSize as a whole number (the default size when absent, and with the warning when it is no
// whole number) and FontWeight.
void readFont(const PXML& description, int32_t tag, PFileConsole* log, ElementStyle& style);
