// What the owner-drawn check box and radio button share: six faces drawn once at construction
// (two values × normal, hovered, disabled), a paint that only picks one and writes the label
// beside it, and their keys.
#pragma once

#include <functional>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxKeyEvent;

class wxCustomControl;
class wxDC;

// The face order of both kinds: the three faces of the false value, then those of the true one.
enum ToggleFace {
    kFaceOffNormal,
    kFaceOffHovered,
    kFaceOffDisabled,
    kFaceOnNormal,
    kFaceOnHovered,
    kFaceOnDisabled,
    kToggleFaceCount
};

// Whether faces can be drawn for a control of that size: the doubled drawing, (2w + 1) × (2h + 1)
// at most, stays within the pixel limit of pictures, so absurd geometry in a description leaves
// the control without faces (it then paints nothing) instead of exhausting the memory.
bool toggleFacesFit(const wxSize& size);

// Fills the six faces in their order from one drawing of a face by value, hover and disable.
void drawToggleFaces(wxBitmap (&faces)[kToggleFaceCount],
                     const std::function<wxBitmap(bool value, bool hovered, bool disabled)>& drawFace);

// The face for the value and the control's state: disabled, else hovered, else normal.
ToggleFace pickToggleFace(const wxCustomControl& control, bool value);

// The colour as a disabled control shows it over its owner's background.
wxColour fadedColour(const wxCustomControl& control, const wxColour& colour);

// Paints the picked face at (0, 0), when there is one, then the label in one piece, in the
// control's font, vertically centred in the creation height, from labelX: in the pair's text
// colour of hoverColours for the true value and of normalColours for the false, faded when
// disabled. Nothing is cleared first: the face covers the control.
void drawToggle(wxCustomControl& control, const wxBitmap (&faces)[kToggleFaceCount], bool value, int labelX,
                wxDC& dc);

// Space toggles the control as a click does, as it toggles the native ones; the arrows are
// consumed without effect (no moving among the choices, and Alt shows no mnemonics); every other
// key goes on to the parents, as it does from the other owner-drawn controls, so that Tab leaves
// the control and Enter and Escape reach the dialog.
void handleToggleKey(wxCustomControl& control, wxKeyEvent& event);
