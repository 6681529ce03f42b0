// What the check-box and radio-buttons fields share for their owner-drawn
// controls: the font and the colour words taken from the field's record, and
// the measure of a label.
#pragma once

#include <cstdint>

#include <wx/font.h>
#include <wx/gdicmn.h>

#include "model/dialogs/DialogFieldDesc.h"

class wxString;
class wxWindow;

// The index of the record's own background colour among the style's colours.
constexpr int32_t kBackgroundColour = 0;

// The record's font size (15 pixels when unset) and weight (normal when unset)
// on the page.
wxFont toggleFieldFont(const DialogFieldDesc& desc, const wxWindow* page);
// The size of the text in the font, on the window.
wxSize measureText(wxWindow* window, const wxFont& font, const wxString& text);

// The record's colour words as an owner-drawn toggle takes them. The toggle blends an unset word
// into the page, so each one that neither the description nor the theme gives takes a colour
// that shows on the page: the label and the box's rim the page's text colour, a ticked box the
// system's highlight with the highlight's text colour for the mark, the hover square a tint of
// the highlight. Only the background stays unset, so that the page shows through it.
struct ToggleWords {
    ToggleWords(const DialogFieldDesc& desc, const wxWindow* page);
    // {background, label}, {the input's background, the input's text}.
    uint32_t normalPair[2];
    uint32_t hoverPair[2];
    uint32_t highlight;
    // The tick of a box, the dot of a radio button.
    uint32_t mark;
};
