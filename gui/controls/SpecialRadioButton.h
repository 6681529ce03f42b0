// The themed radio button: a ring that becomes a filled circle with a dot when selected, on a
// highlight disc while the pointer is over it, with the label to its right. Its faces are set
// pixel by pixel at twice the control's size and resampled down once, at construction.
//
// A click or Space on an unselected button asks the owner with a wxEVT_RADIOBUTTON command
// event; the field then selects it and clears the rest of its group. The arrows do not choose.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>

#include "gui/controls/CustomControl.h"
#include "gui/controls/SettableControl.h"
#include "gui/controls/ToggleControl.h"

class wxImage;

class wxSpecialRadioButton : public wxCustomControl, public wxSettableControl {
public:
    // The first ten arguments are the base's; the highlight and dot words are blended over the
    // parent's background; the three radii (a page's field passes 17, 11 and 6) are taken at
    // the GUI scale. normalPair is {background, ring and label}, hoverPair {the selected circle,
    // the selected label}.
    wxSpecialRadioButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                         const uint32_t* normalPair, const uint32_t* hoverPair, long style, int32_t extraFlags,
                         const wxFont* font, uint32_t highlightWord, uint32_t dotWord, int32_t highlightRadius,
                         int32_t circleRadius, int32_t dotRadius);

    // Stores the value and repaints when it changed.
    void setValue(bool value) override;
    bool getValue() override;
    wxWindow* getWindow() override;

    // Nothing when selected; otherwise queues a wxEVT_RADIOBUTTON with the id and no event object
    // at the owner and stays unselected until told otherwise.
    void sendClickEvent(int id) override;
    // Space chooses, the arrows do nothing; the other keys go on to the parents (handleToggleKey).
    void onKeyDown(wxKeyEvent& event) override;
    void draw(wxDC& dc) override;

    int32_t highlightRadius = 0;
    int32_t circleRadius = 0;
    int32_t dotRadius = 0;
    bool selected = false;
    wxColour highlightColour;
    wxColour dotColour;
    wxBitmap faces[kToggleFaceCount];

private:
    wxBitmap drawFace(bool selectedFace, bool hoveredFace, bool disabledFace) const;
};
