/*
 * Paints four kinds of button from the state and colours that the base control keeps. Each draw
 * clears the device context, fills the face, and sets the font and text colour before it calls
 * drawLabel. That order matters, because drawLabel takes its font from the device context and
 * reads only the label pieces and the size from the control. State is tested afresh on each draw
 * and nothing is stored here.
 */
#include "gui/controls/DialogButtons.h"

#include <algorithm>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include "gui/controls/ColourBlend.h"
#include "gui/controls/ReadableColour.h"

namespace {

constexpr int kFocusFrameWidth = 3;
constexpr int kPressedFrameWidth = 5;
constexpr int kHoverFrameWidth = 10;

// The face: the rectangle of the creation size from the origin, in the pen and the fill.
void drawFace(wxDC& dc, const wxSize& size, const wxPen& pen, const wxColour& fill) {
    dc.SetPen(pen);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(wxPoint(0, 0), size);
}

// A text 61 wide in a width of 100 starts at 39 / 2 = 19; one 105 wide starts at -5 / 2 = -2.
void drawCentred(wxDC& dc, const wxString& text, const wxSize& size) {
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(text, &width, &height);
    dc.DrawText(text, (size.x - width) / 2, (size.y - height) / 2);
}

// Works on its own copy of the font, so the control's font keeps its underline setting.
wxFont underlined(wxFont font, bool on) {
    font.SetUnderlined(on);
    return font;
}

// The label centred in the creation size, in the DC's font and colour, its mnemonic underlined
// while mnemonics are shown. A font underlined already draws the label whole.
void drawLabel(wxDC& dc, const wxCustomControl& control) {
    const wxFont font = dc.GetFont();
    const wxSize& size = control.creationSize;
    if (!control.hasMnemonic || !wxCustomControl::showMnemonics || control.mnemonicChar.empty() ||
        font.GetUnderlined()) {
        drawCentred(dc, control.label, size);
        return;
    }

    // The pieces measured apart are wider or narrower in sum than the whole label: the
    // difference is spread over the joints, so the three pieces stand where the label stood.
    wxCoord labelWidth = 0;
    wxCoord beforeWidth = 0;
    wxCoord charWidth = 0;
    wxCoord afterWidth = 0;
    wxCoord labelHeight = 0;
    wxCoord beforeHeight = 0;
    wxCoord charHeight = 0;
    wxCoord afterHeight = 0;
    const wxString& before = control.labelBefore;
    const wxString& after = control.labelAfter;
    dc.GetTextExtent(control.label, &labelWidth, &labelHeight);
    dc.GetTextExtent(before, &beforeWidth, &beforeHeight);
    dc.GetTextExtent(control.mnemonicChar, &charWidth, &charHeight);
    dc.GetTextExtent(after, &afterWidth, &afterHeight);
    // A mnemonic at either end of the label leaves one joint, one inside it two; the divisor is
    // never 0. With a label of 50 and pieces of 20, 10 and 16, the difference of 4 gives a gap of
    // 2 at each joint.
    const int joints = !before.empty() && !after.empty() ? 2 : 1;
    const int gap = (labelWidth - afterWidth - charWidth - beforeWidth) / joints;
    const int gapBefore = before.empty() ? 0 : gap;
    const int gapAfter = after.empty() ? 0 : gap;
    // The tallest piece sets one top for all three, so they stay on one line even when a piece is
    // empty.
    const int y = (size.y - std::max({beforeHeight, charHeight, afterHeight})) / 2;
    // Continuing that example in a width of 100: x = (100 - 50) / 2 = 25, the mnemonic starts at
    // 25 + 2 + 20 = 47 and the rest at 47 + 2 + 10 = 59.
    int x = (size.x - charWidth - afterWidth - beforeWidth - gapAfter - gapBefore) / 2;
    dc.DrawText(before, x, y);
    x += gapBefore + beforeWidth;
    dc.SetFont(underlined(font, true));
    dc.DrawText(control.mnemonicChar, x, y);
    // Back to the plain font before the last piece, or the underline would run on to the end of
    // the label.
    dc.SetFont(font);
    dc.DrawText(after, x + gapAfter + charWidth, y);
}

}  // namespace

void wxDialogButton::draw(wxDC& dc) {
    dc.Clear();
    wxPen outline = *wxTRANSPARENT_PEN;
    if (enabled && (focused || pressed))
        outline = wxPen(hoverColours[0], pressed ? kPressedFrameWidth : kFocusFrameWidth);
    // While pressed, the face goes back to the background colour, so the frame in hoverColours[0]
    // stands out from it.
    const wxColour face = enabled && hovered && !pressed ? hoverColours[0] : GetBackgroundColour();
    drawFace(dc, creationSize, outline, face);

    dc.SetFont(font);
    if (!enabled) {
        dc.SetTextForeground(normalColours[1]);
    } else if (hovered) {
        // Checked against the face just painted, which under a pressed pointer is the background
        // and not the hover colour.
        dc.SetTextForeground(readableColour(hoverColours[1], face, GetForegroundColour()));
    } else {
        dc.SetTextForeground(GetForegroundColour());
    }
    drawLabel(dc, *this);
}

wxLinkStyledButton::wxLinkStyledButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                       const wxSize& size, const uint32_t* normalPair, const uint32_t* hoverPair,
                                       long style, const wxFont* font)
    : wxCustomControl(parent, id, label, pos, size, normalPair, hoverPair, style, 0, font) {}

void wxLinkStyledButton::draw(wxDC& dc) {
    dc.Clear();
    const wxColour ground = GetParent()->GetBackgroundColour();
    drawFace(dc, creationSize, *wxTRANSPARENT_PEN, ground);
    // With this font drawLabel takes its short path and draws the label in one piece, whether or
    // not mnemonics are shown.
    dc.SetFont(underlined(font, true));
    if (!enabled) {
        dc.SetTextForeground(normalColours[1]);
    } else if (focused) {
        dc.SetTextForeground(readableColour(hoverColours[1], ground, GetForegroundColour()));
    } else {
        dc.SetTextForeground(GetForegroundColour());
    }
    drawLabel(dc, *this);
}

void wxSpecialDialogButton::draw(wxDC& dc) {
    // Leaves before Clear, so without an owner nothing is painted at all.
    if (ownerWindow == nullptr) return;
    dc.Clear();
    const wxColour background = ownerWindow->GetBackgroundColour();
    // Disabled, every colour shows 20 % of itself over the owner's background; the white
    // outline does not.
    auto faded = [&](const wxColour& colour) {
        return enabled ? colour : blendColours(colour, background, kDisabledStrength);
    };
    // The hover frame needs the button not pressed and the hover face needs it pressed, so the two
    // never appear together.
    const wxPen outline =
        enabled && hovered && !pressed ? wxPen(hoverColours[0], kHoverFrameWidth) : *wxTRANSPARENT_PEN;
    const bool down = enabled && pressed;
    const wxColour face = down ? hoverColours[0] : normalColours[0];
    drawFace(dc, creationSize, outline, faded(face));

    if ((extraFlags & kWhiteOutline) != 0) {
        // The last pixel inside the face: a size of 100 × 30 gives 99 and 29. DrawLine leaves out
        // its end point, so each side starts where the one before stopped and the four close the
        // corners.
        const int right = creationSize.x - 1;
        const int bottom = creationSize.y - 1;
        dc.SetPen(wxPen(wxColour(255, 255, 255), 1));
        dc.DrawLine(0, 0, right, 0);
        dc.DrawLine(right, 0, right, bottom);
        dc.DrawLine(right, bottom, 0, bottom);
        dc.DrawLine(0, bottom, 0, 0);
    }

    dc.SetFont(font);
    // Readability is judged on the full colours and the result is faded afterwards, just as the
    // face was. Unless the button is down, the alternative is an invalid colour, so an unreadable
    // text goes straight to black or white.
    dc.SetTextForeground(faded(readableColour(normalColours[1], face, down ? hoverColours[1] : wxColour())));
    drawLabel(dc, *this);
}

void wxSpecialLinkButton::draw(wxDC& dc) {
    if (ownerWindow == nullptr) return;
    dc.Clear();
    drawFace(dc, creationSize, *wxTRANSPARENT_PEN, ownerWindow->GetBackgroundColour());
    // Under the pointer the whole label is underlined; otherwise drawLabel may still underline the
    // mnemonic alone.
    dc.SetFont(underlined(font, hovered));
    dc.SetTextForeground(normalColours[1]);
    drawLabel(dc, *this);
}
