/*
 * Draws a radio button from six faces made once in the constructor, and keeps the flag that
 * chooses among them. The radii are scaled and the colours blended before drawToggleFaces runs,
 * because drawFace reads those members; painting afterwards only picks a face and writes the
 * label. A click or Space ends in sendClickEvent, which leaves the flag alone, so the button looks
 * unchanged until setValue is called. Changing a radius or colour member later has no effect on
 * the picture, as the faces are not drawn again.
 */
#include "gui/controls/SpecialRadioButton.h"

#include <algorithm>

#include <wx/image.h>

#include "gui/GuiScale.h"
#include "gui/controls/ColourBlend.h"
#include "gui/images/ImageScaling.h"

namespace {

// The label's distance from the circle's room (a square of the control's height), in control
// pixels before the GUI scale.
constexpr int32_t kRadioLabelGap = 2;

// Past this a disc covers any picture the limit allows, and its square still fits 64 bits.
constexpr int64_t kRadiusLimit = int64_t{1} << 26;

// Sets every pixel of the image whose centre lies closer than radius to (c, c), looking only at
// the square c − radius − 1 .. c + radius + 1 and at what of it lies inside the image.
void fillDisc(wxImage& image, int64_t c, int64_t radius, const wxColour& colour) {
    if (radius <= 0) return;
    radius = std::min(radius, kRadiusLimit);
    const int64_t first = c - radius - 1;
    const int64_t end = c + radius + 1;
    const int64_t xEnd = std::min<int64_t>(end, image.GetWidth());
    const int64_t yEnd = std::min<int64_t>(end, image.GetHeight());
    unsigned char* data = image.GetData();
    for (int64_t y = std::max<int64_t>(first, 0); y < yEnd; ++y) {
        for (int64_t x = std::max<int64_t>(first, 0); x < xEnd; ++x) {
            // The strict test leaves out pixels exactly at the radius: radius 1 sets just the
            // centre pixel, radius 2 a block of 3 by 3.
            if ((c - x) * (c - x) + (c - y) * (c - y) >= radius * radius) continue;
            unsigned char* pixel = data + 3 * (y * image.GetWidth() + x);
            pixel[0] = colour.Red();
            pixel[1] = colour.Green();
            pixel[2] = colour.Blue();
        }
    }
}

}  // namespace

wxSpecialRadioButton::wxSpecialRadioButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                           const wxSize& size, const uint32_t* normalPair, const uint32_t* hoverPair,
                                           long style, int32_t extraFlags, const wxFont* font,
                                           uint32_t highlightWord, uint32_t dotWord, int32_t highlightRadius,
                                           int32_t circleRadius, int32_t dotRadius)
    : wxCustomControl(parent, id, label, pos, size, normalPair, hoverPair, style, extraFlags, font),
      highlightRadius(guiScaled(highlightRadius)),
      circleRadius(guiScaled(circleRadius)),
      dotRadius(guiScaled(dotRadius)),
      highlightColour(blendThemeColour(highlightWord, parent->GetBackgroundColour())),
      dotColour(blendThemeColour(dotWord, parent->GetBackgroundColour())) {
    drawToggleFaces(faces, [this](bool value, bool hovered, bool disabled) { return drawFace(value, hovered, disabled); });
}

wxBitmap wxSpecialRadioButton::drawFace(bool selectedFace, bool hoveredFace, bool disabledFace) const {
    // An invalid bitmap returned here makes drawToggle paint nothing at all, the label included.
    if (!toggleFacesFit(creationSize)) return wxBitmap();
    const int w = creationSize.GetWidth();
    const int h = creationSize.GetHeight();
    auto shown = [&](const wxColour& colour) { return disabledFace ? fadedColour(*this, colour) : colour; };

    // The odd size gives the drawing a true middle pixel: a height of 36 makes 73 rows and c = 36,
    // with 36 rows on either side. The image starts uncleared, so SetRGB must fill all of it.
    wxImage doubled(2 * w + 1, 2 * h + 1, false);
    doubled.SetRGB(wxRect(doubled.GetSize()), normalColours[0].Red(), normalColours[0].Green(),
                   normalColours[0].Blue());
    // The circle sits at the left end, centred vertically.
    const int64_t c = (2 * h + 1) / 2;
    // Later discs cover earlier ones, so the highlight has to come first and the dot last.
    if (hoveredFace && !disabledFace) fillDisc(doubled, c, 2 * int64_t{highlightRadius}, highlightColour);
    if (selectedFace) {
        fillDisc(doubled, c, 2 * int64_t{circleRadius}, shown(hoverColours[0]));
        fillDisc(doubled, c, 2 * int64_t{dotRadius}, shown(dotColour));
    } else {
        // The ring is a disc with a smaller one of the background over it. A scaled radius of 11
        // gives discs of 23 and 21, a ring two pixels wide that shrinks to about one when
        // resampled.
        fillDisc(doubled, c, 2 * int64_t{circleRadius} + 1, shown(normalColours[1]));
        fillDisc(doubled, c, 2 * int64_t{circleRadius} - 1, shown(normalColours[0]));
    }
    const wxImage face = resampleImage(resampleWeightCache(), doubled, w, h);
    return face.IsOk() ? wxBitmap(face) : wxBitmap();
}

void wxSpecialRadioButton::setValue(bool value) {
    if (value == selected) return;
    selected = value;
    repaint();
}

bool wxSpecialRadioButton::getValue() { return selected; }

wxWindow* wxSpecialRadioButton::getWindow() { return this; }

void wxSpecialRadioButton::sendClickEvent(int id) {
    if (selected) return;
    // AddPendingEvent queues a copy, so this local event may go out of scope; the owner handles it
    // after the current handler has returned.
    wxCommandEvent click(wxEVT_RADIOBUTTON, id);
    ownerWindow->GetEventHandler()->AddPendingEvent(click);
}

void wxSpecialRadioButton::onKeyDown(wxKeyEvent& event) { handleToggleKey(*this, event); }

void wxSpecialRadioButton::draw(wxDC& dc) {
    // The circle's room is as wide as the control is high: at a height of 36 and a scale of 1 the
    // label starts at 38.
    drawToggle(*this, faces, selected, creationSize.GetHeight() + guiScaled(kRadioLabelGap), dc);
}
