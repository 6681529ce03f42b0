/*
 * Checks the colour arithmetic that turns a theme's 32-bit word, with the opacity in the top byte
 * and red in the lowest, into an opaque colour. The first test runs words over a background, the
 * second blends two colours by a fraction, and the third goes from colour to word and back.
 * Results are compared exactly, so a change of rounding or of float precision shows up here.
 */
#include "gui/controls/ColourBlend.h"

#include <gtest/gtest.h>

namespace {

const wxColour kWhite(255, 255, 255);
const wxColour kBlack(0, 0, 0);

// Exact arithmetic gives 255 x (1 - 128 / 255) = 127 for black over white; the expected 126 is
// what truncation leaves of a float product just below 127.
TEST(ColourBlendTest, AThemeWordsOpacityBlendsItOverTheBackground) {
    struct Case {
        const char* name;
        uint32_t word;
        wxColour background;
        wxColour expected;
    } cases[] = {
        {"opacity 0 is the background", 0x00123456u, wxColour(10, 20, 30), wxColour(10, 20, 30)},
        {"opacity 255 is the colour", 0xFF123456u, wxColour(10, 20, 30), wxColour(0x56, 0x34, 0x12)},
        {"128: black over white", 0x80000000u, kWhite, wxColour(126, 126, 126)},
        {"128: white over black", 0x80FFFFFFu, kBlack, wxColour(128, 128, 128)},
        {"64: black over white", 0x40000000u, kWhite, wxColour(191, 191, 191)},
        {"64: white over black", 0x40FFFFFFu, kBlack, wxColour(64, 64, 64)},
        {"red is the low byte", 0xFF0000FFu, kBlack, wxColour(255, 0, 0)},
        {"blue is the third byte", 0xFFFF0000u, kBlack, wxColour(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxColour blended = blendThemeColour(c.word, c.background);
        EXPECT_EQ(blended, c.expected) << blended.GetAsString(wxC2S_CSS_SYNTAX);
        EXPECT_EQ(blended.Alpha(), wxALPHA_OPAQUE);
    }
}

TEST(ColourBlendTest, BlendColoursTruncatesEachChannelAndIsOpaque) {
    // Halves truncated, not rounded; the inputs' alpha plays no part.
    wxColour blended = blendColours(wxColour(255, 11, 1, 0), wxColour(0, 0, 0, 0), 0.5f);
    EXPECT_EQ(blended, wxColour(127, 5, 0));
    EXPECT_EQ(blended.Alpha(), wxALPHA_OPAQUE);
    EXPECT_EQ(blendColours(kWhite, kBlack, 1.0f), kWhite);
    EXPECT_EQ(blendColours(kWhite, kBlack, 0.0f), kBlack);
}

// The word of a colour is what the owner-drawn controls blend back into that colour.
TEST(ColourBlendTest, AColoursWordBlendsBackIntoTheColourWithItsOpacity) {
    const wxColour colour(0x12, 0x34, 0x56);
    EXPECT_EQ(colourWord(colour), 0xFF563412u);
    EXPECT_EQ(colourWord(colour, 0x40), 0x40563412u);
    // An opacity of 0 still gives the full colour: opaqueColour ignores the top byte.
    EXPECT_EQ(opaqueColour(colourWord(colour, 0)), colour);
    EXPECT_EQ(blendThemeColour(colourWord(colour), kBlack), colour);
    EXPECT_EQ(blendThemeColour(colourWord(kWhite, 0x40), kBlack), wxColour(64, 64, 64));
}

}  // namespace
