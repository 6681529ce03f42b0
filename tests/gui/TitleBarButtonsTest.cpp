// The caption buttons and the browse button, read from what draw paints into a memory bitmap: the
// glyphs' measures at two scales, the picture of each state, nothing before the pictures are
// made, and the browse button's frame, face and dots.
#include "gui/controls/TitleBarButtons.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/dc.h>

#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/controls/ColourBlend.h"

namespace {

using ostra_test::countPixels;
using ostra_test::drawnImage;
using ostra_test::GuiTest;
using ostra_test::pixelAt;
using ostra_test::themeWord;

const wxColour kOwner(200, 200, 200);
// [0] the face under the pointer, [1] the glyph; [0] of the other pair the face while pressed.
constexpr uint32_t kNormal[2] = {themeWord(0, 0, 150), themeWord(0, 150, 0)};
constexpr uint32_t kHover[2] = {themeWord(150, 0, 0), themeWord(0, 150, 150)};

wxImage drawn(wxCustomControl& button, const wxColour& ground = *wxBLACK) {
    return drawnImage(
        button.creationSize, [&button](wxDC& dc) { button.draw(dc); }, ground);
}

// The smallest rectangle that holds every pixel of the colour.
wxRect boxOf(const wxImage& image, const wxColour& colour) {
    wxRect box;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (pixelAt(image, x, y) == colour)
                box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
        }
    }
    return box;
}

// The length of the first run of the colour in the row, from the left.
int firstRun(const wxImage& image, int y, const wxColour& colour) {
    int x = 0;
    while (x < image.GetWidth() && pixelAt(image, x, y) != colour) ++x;
    int length = 0;
    while (x + length < image.GetWidth() && pixelAt(image, x + length, y) == colour) ++length;
    return length;
}

template <class Button>
Button* captionButton(wxWindow* page, wxSize size = wxSize(40, 30)) {
    auto* button = new Button(page, 300, "label", wxPoint(0, 0), size, kNormal, kHover, 0, 0);
    button->renderStateImages();
    return button;
}

class TitleBarButtonsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        page->SetBackgroundColour(kOwner);
    }
};

TEST_F(TitleBarButtonsTest, TheGlyphsAreMeasuredInPixelsAtTheScale) {
    using Make = std::function<TitleBarButtonBase*(wxWindow*)>;
    const Make iconize = [](wxWindow* page) { return captionButton<wxIconizeButton>(page); };
    const Make back = [](wxWindow* page) { return captionButton<wxBackButton>(page); };
    const Make exit = [](wxWindow* page) { return captionButton<wxExitButton>(page); };
    struct Case {
        const char* glyph;
        double scale;
        const Make& make;
        // The glyph's box on a 40 x 30 button; a row, from the box's top, that crosses a stroke
        // whole, and the stroke's thickness there.
        wxRect box;
        int row, thickness;
    } cases[] = {
        // A bar 22 x 2 about the centre (20, 15).
        {"minimise", 1.0, iconize, wxRect(9, 14, 22, 2), 0, 22},
        // trunc(3) made even: 4 rows of trunc(33).
        {"minimise", 1.5, iconize, wxRect(4, 13, 33, 4), 0, 33},
        // The shaft 22 long, and head strokes 10 pixels up and down from its left end, 3 thick.
        {"back", 1.0, back, wxRect(8, 5, 23, 20), 4, 3},
        // The head: trunc(15) long, trunc(4.5) made odd: 5 thick.
        {"back", 1.5, back, wxRect(2, 0, 35, 30), 6, 5},
        // The cross fills its 18 x 18 square; strokes 3 thick.
        {"close", 1.0, exit, wxRect(11, 6, 18, 18), 3, 3},
        // trunc(27) made even: 28; trunc(4.5) made odd: 5.
        {"close", 1.5, exit, wxRect(6, 1, 28, 28), 3, 5},
    };
    const wxColour glyph = opaqueColour(kNormal[1]);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.glyph) + " at " + std::to_string(c.scale));
        guiScale = c.scale;
        TitleBarButtonBase* button = c.make(page);
        const wxImage image = drawn(*button);
        EXPECT_EQ(boxOf(image, glyph), c.box);
        EXPECT_EQ(firstRun(image, c.box.y + c.row, glyph), c.thickness);
        button->Destroy();
    }

    // The bar's thickness, whole columns of it; the back arrow's shaft is the same bar.
    guiScale = 1.5;
    for (const Make* make : {&iconize, &back}) {
        TitleBarButtonBase* button = (*make)(page);
        const wxImage image = drawn(*button);
        EXPECT_EQ(countPixels(image, wxRect(30, 0, 1, 30), glyph), 4);
        EXPECT_EQ(countPixels(image, wxRect(30, 13, 1, 4), glyph), 4);
        button->Destroy();
    }
    // The head strokes are as long as the design says: each row above and below the shaft holds
    // one slice of a stroke, from the shaft to the stroke's end.
    guiScale = 1.0;
    TitleBarButtonBase* arrow = back(page);
    const wxImage image = drawn(*arrow);
    for (int y = 5; y <= 24; ++y) {
        if (y == 14 || y == 15) continue;
        EXPECT_EQ(countPixels(image, wxRect(0, y, 40, 1), glyph), 3) << y;
    }
    arrow->Destroy();
}

TEST_F(TitleBarButtonsTest, EachStateShowsItsOwnPicture) {
    const wxColour glyph = opaqueColour(kNormal[1]);
    struct Case {
        const char* state;
        bool enabled, hovered, pressed;
        wxColour background, glyph;
    } cases[] = {
        // Disabled, the pointer and a press show nothing; the glyph at 20 % over the owner.
        {"disabled", false, true, true, kOwner, blendColours(glyph, kOwner, 0.2F)},
        {"normal", true, false, false, kOwner, glyph},
        {"hovered", true, true, false, opaqueColour(kNormal[0]), glyph},
        {"pressed", true, true, true, opaqueColour(kHover[0]), glyph},
    };
    wxExitButton* button = captionButton<wxExitButton>(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        button->Enable(c.enabled);
        button->hovered = c.hovered;
        button->pressed = c.pressed;
        const wxImage image = drawn(*button);
        EXPECT_EQ(pixelAt(image, 1, 1), c.background);
        EXPECT_EQ(pixelAt(image, 39, 29), c.background);
        // The cross's centre, where the diagonals meet.
        EXPECT_EQ(pixelAt(image, 20, 15), c.glyph);
        EXPECT_EQ(
            countPixels(image, wxRect(0, 0, 40, 30), c.background) + countPixels(image, wxRect(0, 0, 40, 30), c.glyph),
            40 * 30)
            << "two colours only";
    }
}

// Records the order in which the states' pictures are made.
class RecordingButton : public wxIconizeButton {
public:
    using wxIconizeButton::wxIconizeButton;
    void drawGlyph(int state, wxBitmap& slot) override {
        states.push_back(state);
        wxIconizeButton::drawGlyph(state, slot);
    }
    std::vector<int> states;
};

TEST_F(TitleBarButtonsTest, NothingIsDrawnBeforeThePicturesAreMade) {
    const wxColour ground(255, 0, 255);
    auto* button = new RecordingButton(page, 300, "label", wxPoint(0, 0), wxSize(40, 30), kNormal, kHover, 0, 0);
    for (bool hovered : {false, true}) {
        button->hovered = hovered;
        EXPECT_EQ(countPixels(drawn(*button, ground), wxRect(0, 0, 40, 30), ground), 40 * 30);
    }
    button->renderStateImages();
    EXPECT_EQ(button->states, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(countPixels(drawn(*button, ground), wxRect(0, 0, 40, 30), ground), 0);
    // Drawn over whatever the device holds: the picture covers it all, without clearing first.
    EXPECT_EQ(pixelAt(drawn(*button, ground), 1, 1), opaqueColour(kNormal[0]));

    // A button of no size has no pictures to make, and draws nothing.
    wxIconizeButton* empty = captionButton<wxIconizeButton>(page, wxSize(0, 30));
    for (const wxBitmap& picture : empty->stateImages) EXPECT_FALSE(picture.IsOk());
}

TEST_F(TitleBarButtonsTest, TheBrowseButtonShowsItsFrameOnlyWhileHoveredAndNotPressed) {
    const wxColour face = opaqueColour(kNormal[0]);
    const wxColour dots = opaqueColour(kNormal[1]);
    const wxColour pressedFace = opaqueColour(kHover[0]);
    struct Case {
        const char* state;
        double scale;
        bool enabled, focused, hovered, pressed;
        // The colours 1 pixel inside the left edge, as far in as the frame's inner half reaches
        // (the pen is trunc(5 × scale) wide), and just past it.
        wxColour edge, innerBand, inside;
        int bandDepth;
    } cases[] = {
        {"idle", 1.0, true, false, false, false, face, face, face, 2},
        {"hovered", 1.0, true, false, true, false, pressedFace, pressedFace, face, 2},
        {"hovered", 2.0, true, false, true, false, pressedFace, pressedFace, face, 4},
        {"pressed", 1.0, true, false, true, true, pressedFace, pressedFace, pressedFace, 2},
        // Whether it is enabled or focused plays no part.
        {"disabled and hovered", 1.0, false, true, true, false, pressedFace, pressedFace, face, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.scale));
        guiScale = c.scale;
        auto* button = new wxBrowseButton(page, 300, "...", wxPoint(0, 0), wxSize(60, 30), kNormal, kHover, 0, 0);
        button->Enable(c.enabled);
        button->focused = c.focused;
        button->hovered = c.hovered;
        button->pressed = c.pressed;
        const wxImage image = drawn(*button);
        EXPECT_EQ(pixelAt(image, 1, 15), c.edge);
        EXPECT_EQ(pixelAt(image, c.bandDepth, 15), c.innerBand);
        EXPECT_EQ(pixelAt(image, c.bandDepth + 1, 15), c.inside);
        EXPECT_EQ(pixelAt(image, 8, 8), c.inside);
        // Three dots of diameter 2d, d = trunc(2 × scale), their tops at 15 − d, trunc(3 × scale)
        // pixels apart: the middle one's left at 30 − d.
        const int d = guiScaled(2);
        const int spacing = guiScaled(3);
        const int top = 15 - d;
        for (int left : {30 - d - spacing - 2 * d, 30 - d, 30 + d + spacing}) {
            EXPECT_GT(countPixels(image, wxRect(left, top, 2 * d, 2 * d), dots), 0) << left;
            EXPECT_EQ(countPixels(image, wxRect(left + 2 * d, top, spacing, 2 * d), dots), 0) << "right of " << left;
        }
        EXPECT_EQ(countPixels(image, wxRect(0, 0, 60, top), dots), 0);
        EXPECT_EQ(countPixels(image, wxRect(0, top + 2 * d, 60, 30), dots), 0);
        button->Destroy();
    }
}

}  // namespace
