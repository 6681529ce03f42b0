// The pages' static texts and the fonts of every label.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/stattext.h>

#include "model/dialogs/ElementStyle.h"

// A static text that shows its disabled state in a chosen colour instead of the system's grey.
// The native text is never disabled, so it still gets the mouse (a radio button's label is
// clicked through it); only its colour follows the state.
class wxCustomStaticText : public wxStaticText {
public:
    // disabledWord: red in the lowest byte, then green and blue; the top byte is not used.
    wxCustomStaticText(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                       long style, uint32_t disabledWord, const wxString& name);

    // The state the text shows; true when made.
    bool enabledState = true;
    // The text colour while disabled.
    wxColour disabledColour;
    // The foreground colour in force when the text was last disabled; invalid until then.
    wxColour savedColour;

protected:
    // The toolkit's enable hook: the colour follows the state, the native text stays enabled.
    void DoEnable(bool enable) override;
};

// A static text named "staticText" on the parent, which owns it: a wxCustomStaticText that is
// disabled in the colour of the word when custom, else the toolkit's own (the word unused).
wxStaticText* createStaticText(bool custom, wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                               const wxSize& size, long style, uint32_t disabledWord);

// The window's font (the system's default GUI font without a window), its pixel height the
// size at the GUI scale (width 0) unless the size is kDefaultFontSize, and its weight by the
// description's code (kFontWeightNone keeps it; any code but the four is normal).
wxFont makeFont(int pixelSize, int weightCode, const wxWindow* window);
