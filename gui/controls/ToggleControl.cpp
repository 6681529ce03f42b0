/*
 * Holds the face drawing, painting and key handling for two-valued controls that draw themselves.
 * drawToggleFaces and pickToggleFace both rely on the enum placing normal, hovered and disabled
 * next to each other for each value, so the order must change in all three places together.
 * drawToggle joins the picked face with a label coloured for the same state.
 */
#include "gui/controls/ToggleControl.h"

#include <cstdint>

#include <wx/dc.h>
#include <wx/event.h>

#include "gui/controls/ColourBlend.h"
#include "gui/controls/CustomControl.h"
#include "gui/images/ImageBuffer.h"

bool toggleFacesFit(const wxSize& size) {
    const int64_t w = size.GetWidth();
    const int64_t h = size.GetHeight();
    // The lower bounds matter for negative sizes too: -5 by -5 would otherwise multiply to 81 and
    // pass. A size of 100 by 36 counts 201 * 73 = 14673 pixels.
    return w >= 1 && h >= 1 && (2 * w + 1) * (2 * h + 1) <= kMaxImagePixels;
}

void drawToggleFaces(wxBitmap (&faces)[kToggleFaceCount],
                     const std::function<wxBitmap(bool value, bool hovered, bool disabled)>& drawFace) {
    for (bool value : {false, true}) {
        const int first = value ? kFaceOnNormal : kFaceOffNormal;
        faces[first] = drawFace(value, false, false);
        faces[first + 1] = drawFace(value, true, false);
        faces[first + 2] = drawFace(value, false, true);
    }
}

ToggleFace pickToggleFace(const wxCustomControl& control, bool value) {
    const int first = value ? kFaceOnNormal : kFaceOffNormal;
    if (!control.enabled) return static_cast<ToggleFace>(first + 2);
    if (control.hovered) return static_cast<ToggleFace>(first + 1);
    return static_cast<ToggleFace>(first);
}

wxColour fadedColour(const wxCustomControl& control, const wxColour& colour) {
    // Needs ownerWindow to be set already during construction, when the disabled faces are drawn.
    return blendColours(colour, control.ownerWindow->GetBackgroundColour(), kDisabledStrength);
}

void drawToggle(wxCustomControl& control, const wxBitmap (&faces)[kToggleFaceCount], bool value, int labelX,
                wxDC& dc) {
    const wxBitmap& face = faces[pickToggleFace(control, value)];
    if (!face.IsOk()) return;
    dc.DrawBitmap(face, 0, 0);

    dc.SetFont(control.font);
    wxColour text = value ? control.hoverColours[1] : control.normalColours[1];
    if (!control.enabled) text = fadedColour(control, text);
    dc.SetTextForeground(text);
    // The extent is measured with the font set above. In a height of 36, text 16 high starts at
    // 10; text taller than the control starts above it and is cut at both ends.
    const wxSize extent = dc.GetTextExtent(control.label);
    dc.DrawText(control.label, labelX, (control.creationSize.GetHeight() - extent.GetHeight()) / 2);
}

void handleToggleKey(wxCustomControl& control, wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
        control.sendClickEvent(control.controlId);
        // Returning without Skip consumes the key.
        return;
    case WXK_LEFT:
    case WXK_UP:
    case WXK_RIGHT:
    case WXK_DOWN:
        return;
    default:
        // Both calls are needed: key events do not climb to the parents by default, and without
        // Skip the event would count as handled here.
        event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
        event.Skip();
        return;
    }
}
