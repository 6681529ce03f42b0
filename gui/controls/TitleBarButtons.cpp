/*
 * Draws the caption buttons and the browse button from their state flags and two colour pairs. For
 * a caption button, renderStateImages calls the subclass's drawGlyph once per state; that passes a
 * glyph function to paintState, which fills the ground, chooses a readable glyph colour and stores
 * the bitmap that draw later shows. The creator has to call renderStateImages after construction,
 * since drawGlyph is pure virtual in the base and cannot be reached from its constructor. The
 * browse button keeps no images and paints its face, frame and dots each time.
 */
#include "gui/controls/TitleBarButtons.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include "gui/GuiScale.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/ReadableColour.h"
#include "gui/images/PixelRun.h"

namespace {

// The glyphs' measures in design units.
constexpr int32_t kBarThickness = 2;
constexpr int32_t kBarLength = 22;
constexpr int32_t kHeadLength = 10;
constexpr int32_t kStrokeThickness = 3;
constexpr int32_t kCrossSpan = 18;
// The browse button's hover frame, the radius of its dots and the room between them.
constexpr int32_t kBrowseFrameWidth = 5;
constexpr int32_t kBrowseDotRadius = 2;
constexpr int32_t kDotSpacing = 3;

// Rounding up to an even or odd count lets a shape sit evenly about its centre: even(3) is 4,
// odd(4) is 5.
int32_t even(int32_t value) { return value % 2 != 0 ? value + 1 : value; }
int32_t odd(int32_t value) { return value % 2 == 0 ? value + 1 : value; }

// Shared by the bar and the back arrow's head, so that the head stays on the shaft's left end at
// any scale.
int32_t barLength() { return guiScaled(kBarLength); }

// The minimise bar, centred; the back arrow's shaft.
void drawBar(wxImage& image, const wxColour& glyph) {
    // An even thickness straddles the middle of an even height: 2 rows in a height of 30 are rows
    // 14 and 15. With a width of 46 and a length of 22 the bar starts at column 12.
    const int32_t thickness = even(guiScaled(kBarThickness));
    const int32_t length = barLength();
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    for (int32_t i = 0; i < thickness; ++i)
        drawPixelRun(wxPoint(w / 2 - length / 2, h / 2 + i - thickness / 2), kRunRight, length, glyph, image);
}

}  // namespace

TitleBarButtonBase::TitleBarButtonBase(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                       const wxSize& size, const uint32_t* normalPair, const uint32_t* hoverPair,
                                       long style, int32_t extraFlags)
    : wxCustomControl(parent, id, label, pos, size, normalPair, hoverPair, style, extraFlags, nullptr) {}

void TitleBarButtonBase::renderStateImages() {
    for (int state = kDisabled; state < kStateCount; ++state) drawGlyph(state, stateImages[state]);
}

void TitleBarButtonBase::draw(wxDC& dc) {
    // The flags can hold together, so their order decides: disabled hides a press, and a press
    // hides the hover.
    int state = kNormal;
    if (!enabled) {
        state = kDisabled;
    } else if (pressed) {
        state = kPressed;
    } else if (hovered) {
        state = kHovered;
    }
    if (stateImages[state].IsOk()) dc.DrawBitmap(stateImages[state], 0, 0, false);
}

void TitleBarButtonBase::paintState(int state, wxBitmap& slot, void (*glyph)(wxImage&, const wxColour&)) const {
    // The normal and disabled states keep this colour as their ground, so the button blends into
    // its owner.
    const wxColour ownerBackground =
        ownerWindow != nullptr ? ownerWindow->GetBackgroundColour() : GetBackgroundColour();
    // A button of no area has no picture: the toolkit makes no image of it.
    if (creationSize.x <= 0 || creationSize.y <= 0) {
        slot = wxBitmap();
        return;
    }
    wxColour ground = ownerBackground;
    if (state == kHovered) ground = normalColours[0];
    if (state == kPressed) ground = hoverColours[0];
    wxImage image(creationSize.x, creationSize.y, false);
    image.SetRGB(wxRect(0, 0, creationSize.x, creationSize.y), ground.Red(), ground.Green(), ground.Blue());
    // Readability is settled at full strength and the disabled fade applied afterwards; the other
    // way round, readableColour could replace the faded colour and undo the fade.
    const wxColour shown = readableColour(normalColours[1], ground, state == kPressed ? hoverColours[1] : wxColour());
    // The glyph is a plain function pointer, so the lambdas passed in capture nothing and take
    // their geometry from the image's size.
    glyph(image, state == kDisabled ? blendColours(shown, ownerBackground, kDisabledStrength) : shown);
    slot = wxBitmap(image);
}

void wxIconizeButton::drawGlyph(int state, wxBitmap& slot) { paintState(state, slot, drawBar); }

void wxBackButton::drawGlyph(int state, wxBitmap& slot) {
    paintState(state, slot, [](wxImage& image, const wxColour& glyph) {
        drawBar(image, glyph);
        // The head: two strokes from the shaft's left end, up and down to the right, side by
        // side as many times as the odd thickness says.
        const int32_t length = guiScaled(kHeadLength);
        const int32_t thickness = odd(guiScaled(kStrokeThickness));
        const int32_t w = image.GetWidth();
        const int32_t h = image.GetHeight();
        for (int32_t i = 0; i < thickness; ++i) {
            // The strokes are spread evenly about the shaft's first column. In an image 46 wide at
            // a scale of 1 the shaft starts at 12 and the three strokes at 11, 12 and 13.
            const int32_t x = w / 2 + i - thickness / 2 - barLength() / 2;
            // The upper stroke starts one row above the lower, matching the two middle rows of the
            // bar.
            drawPixelRun(wxPoint(x, h / 2 - 1), kRunRight | kRunUp, length, glyph, image);
            drawPixelRun(wxPoint(x, h / 2), kRunRight | kRunDown, length, glyph, image);
        }
    });
}

void wxExitButton::drawGlyph(int state, wxBitmap& slot) {
    paintState(state, slot, [](wxImage& image, const wxColour& glyph) {
        // Two diagonals of an even square, thickened by shorter diagonals on both sides of each,
        // so the cross stays inside the square.
        const int32_t span = even(guiScaled(kCrossSpan));
        const int32_t thickness = odd(guiScaled(kStrokeThickness));
        const int32_t half = span / 2;
        const int32_t cx = image.GetWidth() / 2;
        const int32_t cy = image.GetHeight() / 2;
        drawPixelRun(wxPoint(cx - half, cy - half), kRunRight | kRunDown, span, glyph, image);
        // The -1 keeps the second diagonal within the same columns as the first: with a span of 18
        // and cx = 23 both cover 14 to 31.
        drawPixelRun(wxPoint(cx + half - 1, cy - half), kRunLeft | kRunDown, span, glyph, image);
        // Each step moves the start by i along one edge and shortens the run by i, so it still
        // ends on the square's border. A thickness of 3 takes one step, 5 takes two.
        for (int32_t i = 1; i <= thickness / 2; ++i) {
            drawPixelRun(wxPoint(cx + i - half, cy - half), kRunRight | kRunDown, span - i, glyph, image);
            drawPixelRun(wxPoint(cx - half, cy + i - half), kRunRight | kRunDown, span - i, glyph, image);
            drawPixelRun(wxPoint(cx + half - i - 1, cy - half), kRunLeft | kRunDown, span - i, glyph, image);
            drawPixelRun(wxPoint(cx + half - 1, cy + i - half), kRunLeft | kRunDown, span - i, glyph, image);
        }
    });
}

wxBrowseButton::wxBrowseButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                               const uint32_t* normalPair, const uint32_t* hoverPair, long style, int32_t extraFlags)
    : wxCustomControl(parent, id, label, pos, size, normalPair, hoverPair, style, extraFlags, nullptr) {}

void wxBrowseButton::draw(wxDC& dc) {
    dc.Clear();
    // The frame shows only for a hover without a press, as a pressed face already has the frame's
    // colour.
    dc.SetPen(hovered && !pressed ? wxPen(hoverColours[0], guiScaled(kBrowseFrameWidth)) : *wxTRANSPARENT_PEN);
    const wxColour face = pressed ? hoverColours[0] : normalColours[0];
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(wxPoint(0, 0), creationSize);

    const int32_t radius = guiScaled(kBrowseDotRadius);
    const int32_t spacing = guiScaled(kDotSpacing);
    const int32_t top = creationSize.y / 2 - radius;
    const int32_t middle = creationSize.x / 2 - radius;
    // The hover pen has to go before the dots are drawn, or it would outline each of them.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(readableColour(normalColours[1], face, pressed ? hoverColours[1] : wxColour())));
    // The offsets leave the spacing between neighbouring dots: in a width of 40 with radius 2 and
    // spacing 3 they start at 11, 18 and 25, each 4 wide.
    for (int32_t left : {middle - spacing - 2 * radius, middle, middle + 2 * radius + spacing})
        dc.DrawEllipse(left, top, 2 * radius, 2 * radius);
}
