/*
 * Checks two colour functions against tables of cases: contrastRatio, which rates how far two
 * colours stand apart, and readableColour, which chooses the colour a text is drawn in. The second
 * table fixes the order of choice: the text's own colour while it can be read, then the
 * alternative, then black or white.
 */
#include "gui/controls/ReadableColour.h"

#include <gtest/gtest.h>

namespace {

const wxColour kWhite(255, 255, 255);
const wxColour kBlack(0, 0, 0);
// The themed wizard's page and its text, and the system's colour of links.
const wxColour kCream(0xF3, 0xF0, 0xE8);
const wxColour kInk(0x1E, 0x26, 0x30);
const wxColour kLink(0x1B, 0x6A, 0xCB);

TEST(ReadableColourTest, TheContrastRunsFromOneForEqualColoursToTwentyOneForBlackAndWhite) {
    struct Case {
        const char* name;
        wxColour a;
        wxColour b;
        // The WCAG ratio, (lighter + 0.05) / (darker + 0.05) over relative luminances: black and
        // white give 1.05 / 0.05 = 21, and the 0x76 grey, with luminance 0.181, gives 1.05 / 0.231
        // = 4.54.
        double ratio;
    } cases[] = {
        {"black and white", kBlack, kWhite, 21.0},
        {"either order", kWhite, kBlack, 21.0},
        {"the same colour", kCream, kCream, 1.0},
        {"mid grey on white", wxColour(0x76, 0x76, 0x76), kWhite, 4.54},
        {"white on a light page", kWhite, kCream, 1.13},
        {"a dark text on a dark box", wxColour(0x10, 0x18, 0x20), kInk, 1.17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01);
    }
}

TEST(ReadableColourTest, ATextThatVanishesOnItsGroundTakesTheAlternativeOrBlackOrWhite) {
    struct Case {
        const char* name;
        wxColour text;
        wxColour background;
        // A default wxColour is not valid and stands for "none given", here as for the text and
        // the background.
        wxColour alternative;
        wxColour expected;
    } cases[] = {
        {"a text that reads is kept", kInk, kCream, kLink, kInk},
        {"a weak grey a theme chose is kept", wxColour(0x8A, 0x90, 0xA0), kCream, wxColour(), wxColour(0x8A, 0x90, 0xA0)},
        {"white on the light page takes the alternative", kWhite, kCream, kLink, kLink},
        {"without an alternative: black on a light ground", kWhite, kCream, wxColour(), kBlack},
        {"without an alternative: white on a dark ground", wxColour(0x10, 0x18, 0x20), kInk, wxColour(), kWhite},
        {"an alternative that vanishes too gives way", kWhite, kCream, wxColour(0xEE, 0xEE, 0xEE), kBlack},
        {"no text colour at all", wxColour(), kInk, wxColour(), kWhite},
        {"no ground to read on keeps the text", kWhite, wxColour(), kLink, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is low: white on cream at 1.13 is replaced, while the weak grey at about 2.8
        // stays.
        const wxColour chosen = readableColour(c.text, c.background, c.alternative);
        EXPECT_EQ(chosen, c.expected) << chosen.GetAsString(wxC2S_HTML_SYNTAX);
    }
}

}  // namespace
