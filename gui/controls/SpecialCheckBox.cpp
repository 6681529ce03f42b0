/*
 * Shows a check box from bitmaps prepared in advance for its combinations of ticked, hovered and
 * disabled. The constructor has drawFace render them at double size and scale them down; draw then
 * only passes them on with the current ticked state. A click flips that state, repaints and queues
 * an event for the owner window.
 */
#include "gui/controls/SpecialCheckBox.h"

#include <wx/dcmemory.h>

#include "gui/GuiScale.h"
#include "gui/controls/ColourBlend.h"
#include "gui/images/ImageScaling.h"

namespace {

// Sizes in pixels of the doubled drawing before the GUI scale.
constexpr int32_t kHighlightSide = 64;
constexpr int32_t kHighlightCorner = 4;
constexpr int32_t kBoxSide = 40;
constexpr int32_t kBoxCorner = 2;
constexpr int kBoxOutline = 2;
constexpr int32_t kTickWidth = 6;
// The tick: a short stroke down to its lowest point, then a long one up to the right.
constexpr int32_t kTickLeft = 6;
constexpr int32_t kTickTop = 10;
constexpr int32_t kTickDepth = 22;
constexpr int32_t kTickShortStroke = 10;
constexpr int32_t kTickLongStrokeX = 28;
constexpr int32_t kTickLongStrokeY = 18;
// The label's distance from the control's left edge, in control pixels: the box's room and a gap.
constexpr int32_t kLabelRoom = 32;
// Added to kLabelRoom, which is half of kHighlightSide because it counts final pixels, not doubled
// ones: the label starts at 32 + 4 = 36 when the scale is 1.
constexpr int32_t kCheckLabelGap = 4;

}  // namespace

wxSpecialCheckBox::wxSpecialCheckBox(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                     const wxSize& size, const uint32_t* normalPair, const uint32_t* hoverPair,
                                     long style, int32_t extraFlags, const wxFont* font, uint32_t highlightWord,
                                     uint32_t tickWord)
    : wxCustomControl(parent, id, label, pos, size, normalPair, hoverPair, style, extraFlags, font),
      highlightColour(blendThemeColour(highlightWord, parent->GetBackgroundColour())),
      tickColour(blendThemeColour(tickWord, parent->GetBackgroundColour())) {
    // Has to wait for the constructor body: drawFace reads both colours initialised above as well
    // as the base's size and owner.
    drawToggleFaces(faces, [this](bool value, bool hovered, bool disabled) { return drawFace(value, hovered, disabled); });
}

wxBitmap wxSpecialCheckBox::drawFace(bool tickedFace, bool hoveredFace, bool disabledFace) const {
    const int w = creationSize.GetWidth();
    const int h = creationSize.GetHeight();
    // A size that does not fit gives an invalid bitmap, as does a failed scaling at the end.
    if (!toggleFacesFit(creationSize)) return wxBitmap();
    auto shown = [&](const wxColour& colour) { return disabledFace ? fadedColour(*this, colour) : colour; };

    // Drawn at twice the size, so that scaling down smooths the rounded corners and the slanted
    // tick.
    wxBitmap doubled(2 * w, 2 * h, 24);
    {
        // The inner block ends the memory DC's hold on the bitmap before ConvertToImage reads it.
        wxMemoryDC dc(doubled);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ownerWindow->GetBackgroundColour()));
        dc.DrawRectangle(0, 0, 2 * w, 2 * h);

        const int32_t highlightSide = guiScaled(kHighlightSide);
        const int32_t boxSide = guiScaled(kBoxSide);
        // Centres the box in the highlight: (64 - 40) / 2 = 12 at a scale of 1. For a height of
        // 32, by is also (64 - 40) / 2 = 12.
        const int32_t bx = (highlightSide - boxSide) / 2;
        const int32_t by = (2 * h - boxSide) / 2;
        if (hoveredFace && !disabledFace) {
            dc.SetBrush(wxBrush(highlightColour));
            dc.DrawRoundedRectangle(0, (2 * h - highlightSide) / 2, highlightSide, highlightSide,
                                    guiScaled(kHighlightCorner));
        }

        // A ticked box is a solid face without an outline; an unticked one needs the outline to
        // show its edge.
        dc.SetBrush(wxBrush(shown(tickedFace ? hoverColours[0] : normalColours[0])));
        dc.SetPen(tickedFace ? *wxTRANSPARENT_PEN : wxPen(shown(normalColours[1]), kBoxOutline));
        dc.DrawRoundedRectangle(bx, by, boxSide, boxSide, guiScaled(kBoxCorner));

        if (tickedFace) {
            dc.SetPen(wxPen(shown(tickColour), guiScaled(kTickWidth)));
            // With bx and by at 12, tx is 18, ty 22 and bottom 44: the tick runs from (18, 34)
            // down to (28, 44) and up to (46, 26), inside a box that spans 12 to 52.
            const int32_t tx = bx + guiScaled(kTickLeft);
            const int32_t ty = by + guiScaled(kTickTop);
            const int32_t bottom = ty + guiScaled(kTickDepth);
            const wxPoint low(tx + guiScaled(kTickShortStroke), bottom);
            dc.DrawLine(wxPoint(tx, bottom - guiScaled(kTickShortStroke)), low);
            dc.DrawLine(low, wxPoint(tx + guiScaled(kTickLongStrokeX), bottom - guiScaled(kTickLongStrokeY)));
        }
    }
    const wxImage face = resampleImage(resampleWeightCache(), doubled.ConvertToImage(), w, h);
    return face.IsOk() ? wxBitmap(face) : wxBitmap();
}

void wxSpecialCheckBox::setValue(bool value) {
    // The same value again costs no repaint. Setting a value from code queues no event; only
    // sendClickEvent does.
    if (value == ticked) return;
    ticked = value;
    repaint();
}

bool wxSpecialCheckBox::getValue() { return ticked; }

wxWindow* wxSpecialCheckBox::getWindow() { return this; }

void wxSpecialCheckBox::sendClickEvent(int id) {
    // Flipped before the event is queued, so the owner's handler reads the new value through
    // getValue.
    setValue(!ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    ownerWindow->GetEventHandler()->AddPendingEvent(click);
}

void wxSpecialCheckBox::onKeyDown(wxKeyEvent& event) { handleToggleKey(*this, event); }

void wxSpecialCheckBox::draw(wxDC& dc) {
    drawToggle(*this, faces, ticked, guiScaled(kLabelRoom) + guiScaled(kCheckLabelGap), dc);
}
