// The themed check box: a rounded box that fills and shows a tick when ticked, on a rounded
// highlight square while the pointer is over it, with the label to its right. Its faces are
// drawn at twice the control's size and resampled down once, at construction, for smooth edges.
//
// A click or Space toggles it and tells the owner with a wxEVT_CHECKBOX command event.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "gui/controls/CustomControl.h"
#include "gui/controls/SettableControl.h"
#include "gui/controls/ToggleControl.h"

class wxSpecialCheckBox : public wxCustomControl, public wxSettableControl {
public:
    // The first ten arguments are the base's (a page's field passes the tab-traversal style and
    // no extra flags); the highlight and tick words are blended over the parent's background.
    // normalPair is {background, label}, hoverPair {the ticked box, the ticked label}.
    wxSpecialCheckBox(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                      const uint32_t* normalPair, const uint32_t* hoverPair, long style, int32_t extraFlags,
                      const wxFont* font, uint32_t highlightWord, uint32_t tickWord);

    // Stores the value and repaints when it changed.
    void setValue(bool value) override;
    bool getValue() override;
    wxWindow* getWindow() override;

    // Toggles through setValue, then queues a wxEVT_CHECKBOX with the id and no event object at
    // the owner.
    void sendClickEvent(int id) override;
    // Space toggles, the arrows do nothing; the other keys go on to the parents (handleToggleKey).
    void onKeyDown(wxKeyEvent& event) override;
    void draw(wxDC& dc) override;

    bool ticked = false;
    wxColour highlightColour;
    wxColour tickColour;
    wxBitmap faces[kToggleFaceCount];

private:
    wxBitmap drawFace(bool tickedFace, bool hoveredFace, bool disabledFace) const;
};
