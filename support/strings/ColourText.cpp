/*
 * Converts between colour texts and a packed value. parseColour reads RRGGBB as one number, swaps
 * red and blue into the packed order and puts the opacity on top; formatHtmlColour undoes the swap
 * and drops the opacity. Malformed text ends in a default or a clamped value, not in an error.
 */
#include "support/strings/ColourText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

int32_t hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number too large for 32 bits gives the largest one, as the 32-bit strtoul does.
uint32_t readHex(const char* text) {
    if (text == nullptr) return 0;
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigitValue(text[2]) >= 0) text += 2;
    uint32_t value = 0;
    for (int32_t digit = hexDigitValue(*text); digit >= 0; digit = hexDigitValue(*++text)) {
        // Tested before the shift: above 0x0fffffff the top four bits are in use and another digit
        // would push them out. Leading zeros don't count towards this limit.
        if (value > (UINT32_MAX >> 4)) return UINT32_MAX;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

uint32_t alphaOf(const char* opacity) {
    if (opacity == nullptr || opacity[0] == '\0') return 0xff;
    const char* percent = std::strchr(opacity, '%');
    if (percent == nullptr) {
        uint32_t alpha = readHex(opacity);
        return alpha > 0xff ? 0xff : alpha;
    }
    // Nothing but decimal digits before the "%", at least one; past 100 the value only clamps.
    if (percent == opacity) return 0xff;
    uint32_t value = 0;
    for (const char* c = opacity; c != percent; ++c) {
        if (*c < '0' || *c > '9') return 0xff;
        // Once above 100 the value stops growing, at 1009 at most, so a long number can't
        // overflow; its remaining characters are still checked.
        if (value <= 100) value = value * 10 + static_cast<uint32_t>(*c - '0');
    }
    if (value > 100) value = 100;
    // Multiplying first keeps the precision: "50%" gives 12750 / 100 = 127, which is 0x7f.
    return value * 255 / 100;
}

}  // namespace

uint32_t parseColour(const char* text, const char* opacity) {
    uint32_t rgb = readHex(text);
    uint32_t red = (rgb >> 16) & 0xff;
    uint32_t green = (rgb >> 8) & 0xff;
    uint32_t blue = rgb & 0xff;
    // "ff8000" with "50%" gives 0x7f0080ff.
    return (alphaOf(opacity) << 24) | (blue << 16) | (green << 8) | red;
}

void formatHtmlColour(uint32_t colour, String& out) {
    uint32_t red = colour & 0xff;
    uint32_t green = (colour >> 8) & 0xff;
    uint32_t blue = (colour >> 16) & 0xff;
    char text[8];
    // Each part is at most 0xff, so the text has exactly six digits and fills the 8 bytes with its
    // "#" and NUL.
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(red * 65536 + green * 256 + blue));
    out.assign(text);
}
