#include "support/strings/ColourText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ColourText, ParseTable) {
    struct Case {
        const char* text;
        const char* opacity;
        uint32_t expected;  // 0xAABBGGRR
    } cases[] = {
        {"FF0000", nullptr, 0xFF0000FF},
        {"FFFFFF", nullptr, 0xFFFFFFFF},  // white is never the unset value
        {"123456", nullptr, 0xFF563412},
        {"  0x00ff00", nullptr, 0xFF00FF00},
        {"abc", nullptr, 0xFFBC0A00},  // a short number is the low digits
        {"80ff00zz", nullptr, 0xFF00FF80},
        {"12345678", nullptr, 0xFF785634},      // only the low 24 bits count
        {"FFFFFFFFFF00", nullptr, 0xFFFFFFFF},  // too large: the largest 32-bit number
        {"0xg", nullptr, 0xFF000000},
        {"red", nullptr, 0xFF000000},
        {"zz", nullptr, 0xFF000000},
        {"", nullptr, 0xFF000000},
        {nullptr, nullptr, 0xFF000000},
        {"FF0000", "", 0xFF0000FF},
        {"FF0000", "50%", 0x7F0000FF},
        {"FF0000", "050%", 0x7F0000FF},  // decimal, not octal
        {"FF0000", "0%", 0x000000FF},
        {"FF0000", "100%", 0xFF0000FF},
        {"FF0000", "200%", 0xFF0000FF},
        {"FF0000", "250%", 0xFF0000FF},
        {"FF0000", "99999999999999999999%", 0xFF0000FF},
        {"FF0000", "0x32%", 0xFF0000FF},  // not a decimal number
        {"FF0000", "12x%", 0xFF0000FF},
        {"FF0000", " 50%", 0xFF0000FF},
        {"FF0000", "-5%", 0xFF0000FF},
        {"FF0000", "%", 0xFF0000FF},
        {"FF0000", "10%%", 0x190000FF},
        {"FF0000", "80", 0x800000FF},
        {"FF0000", "0x40", 0x400000FF},
        {"FF0000", "1FF", 0xFF0000FF},
        {"FF0000", "zz", 0x000000FF},  // a hexadecimal opacity without digits is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + (c.opacity ? c.opacity : "(null)"));
        EXPECT_EQ(parseColour(c.text, c.opacity), c.expected);
    }
}

TEST(ColourText, FormatsHtmlColoursRedFirst) {
    struct Case {
        uint32_t colour;  // 0xAABBGGRR
        const char* expected;
    } cases[] = {
        {0xFF0000FF, "#ff0000"},  // pure red, opaque
        {0x00FF0000, "#0000ff"},  // pure blue, and a transparent one is written all the same
        {0x7F00FF00, "#00ff00"},
        {0x12345678, "#785634"},
        {0x00000000, "#000000"},  // leading zeros kept
        {0xFFFFFFFF, "#ffffff"},
    };
    for (const Case& c : cases) {
        String out("stale");
        formatHtmlColour(c.colour, out);
        EXPECT_STREQ(out.c_str(), c.expected) << std::hex << c.colour;
    }
    // What the description writes comes back as it was written, in lower case.
    String out;
    formatHtmlColour(parseColour("1A2b3C", "80"), out);
    EXPECT_STREQ(out.c_str(), "#1a2b3c");
}

}  // namespace
