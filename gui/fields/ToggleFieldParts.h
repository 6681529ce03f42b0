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

// The record's colour words as an owner-drawn toggle takes them.
struct ToggleWords {
    explicit ToggleWords(const DialogFieldDesc& desc);
    // {background, label}, {the input's background, the input's text}.
    uint32_t normalPair[2];
    uint32_t hoverPair[2];
    uint32_t highlight;
    // The tick of a box, the dot of a radio button.
    uint32_t mark;
};
