// The buttons of a wizard page that the program draws itself when the description has a colour
// theme: a flat themed button with a focus frame, a button shown as an underlined link, a skinned
// button with a thick hover frame and an optional white outline, and a skinned link that
// underlines under the pointer. Clicks, keys, hover, press and the mnemonic rule are the base's;
// each class only draws, always within creationSize, so a button resized later looks the same.
// While Alt shows mnemonics each underlines its mnemonic character in place (a label underlined
// whole already shows it).
// The button factory chooses the class and hands it its colours and flags. A text in a colour of
// the pairs (which an unset theme word makes the owner's background) is drawn in it while it
// reads on the ground under it, else in the other colour named below where that reads, else in
// black or white (readableColour); the window's own foreground is drawn as it is.
//
// Text is centred at ((width − text width) / 2, (height − text height) / 2), truncated toward
// zero, so a label wider than its button starts left of it.
#pragma once

#include <cstdint>

#include "gui/controls/CustomControl.h"

// Outline and fill in hoverColours[0] (a 3-pixel frame with the focus, 5 while pressed; the fill
// under the pointer), the text in the foreground colour, hoverColours[1] under the pointer (the
// foreground where that does not read) and normalColours[1] when disabled.
class wxDialogButton : public wxCustomControl {
public:
    using wxCustomControl::wxCustomControl;
    void draw(wxDC& dc) override;
};

// Always underlined, on the parent's background; the text in the foreground colour,
// hoverColours[1] with the keyboard focus (the foreground where that does not read) and
// normalColours[1] when disabled. The pointer and a press do not change it.
class wxLinkStyledButton : public wxCustomControl {
public:
    wxLinkStyledButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                       const uint32_t* normalPair, const uint32_t* hoverPair, long style, const wxFont* font);
    void draw(wxDC& dc) override;
};

// A face of normalColours[0] (hoverColours[0] while pressed) with a 10-pixel frame of
// hoverColours[0] under the pointer and the text in normalColours[1] (hoverColours[1] on the
// pressed face where only that reads); disabled, face and text fade to 20 % over the owner's
// background. Bit 0 of extraFlags adds a one-pixel white outline, which never fades.
class wxSpecialDialogButton : public wxCustomControl {
public:
    static constexpr int32_t kWhiteOutline = 1;

    using wxCustomControl::wxCustomControl;
    void draw(wxDC& dc) override;
};

// The owner's background, the text in normalColours[1] in every state, underlined exactly while
// the pointer is over it.
class wxSpecialLinkButton : public wxCustomControl {
public:
    using wxCustomControl::wxCustomControl;
    void draw(wxDC& dc) override;
};
