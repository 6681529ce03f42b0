// Colours as the install description writes them: six hexadecimal digits RRGGBB, with an
// opacity given apart. The value is 0xAABBGGRR (red in the low byte, the opacity on top), the
// form that the dialog model keeps and the front ends draw with.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

// The colour text is read as a hexadecimal number the way strtoul reads base 16 on the
// platform the descriptions are written for (32-bit, saturating): leading whitespace, an
// optional "0x", then hexadecimal digits up to the first other character; no digits give 0.
// Only its low 24 bits count, as RRGGBB.
//
// The opacity: a null or empty one is 0xff. One that holds a "%" is a percentage: the text
// before the first "%" must be a whole decimal number (else the opacity is 0xff), at most 100,
// giving number * 255 / 100 rounded down. Any other text is a hexadecimal opacity read like the
// colour text, at most 0xff.
//
// It never fails; a null colour text reads as one without digits.
uint32_t parseColour(const char* text, const char* opacity);

// The colour as HTML writes it: "#rrggbb" in lower-case hexadecimal, red first; the opacity
// plays no part.
void formatHtmlColour(uint32_t colour, String& out);
