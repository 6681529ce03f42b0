// The toolkit's radio button with a label of the theme's colours beside it, for a themed page
// that keeps native radio buttons. The native button carries no text of its own; the label is a
// static text that shows its disabled state in a colour of its own and can be clicked like the
// button itself.
//
// GTK cannot hold a child window inside a radio button, so the label is a sibling on the same
// parent, kept at the button's position plus labelOffset: it is moved, sized, shown, hidden,
// raised, enabled and destroyed with the button.
//
// GTK keeps one button of a group selected at all times: setValue(false) changes nothing, and a
// button is cleared only by selecting another of its group.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "gui/controls/SettableControl.h"

class wxCustomRadioButton : public wxRadioButton, public wxSettableControl {
public:
    // A native button named "radioButton" with an empty label; a negative side of the size is
    // the native button's and the label's room (the label measured in the parent's font). The
    // label is disabled in the colour of disabledWord and takes textColour when it is valid. A
    // click on the label is reported to eventTarget.
    wxCustomRadioButton(wxWindow* eventTarget, wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                        const wxSize& size, long style, const wxColour& textColour, uint32_t disabledWord);
    ~wxCustomRadioButton() override;

    // The native value.
    void setValue(bool value) override;
    bool getValue() override;
    wxWindow* getWindow() override;

    // The button and its label.
    bool Enable(bool enable = true) override;
    bool Show(bool show = true) override;
    void Raise() override;
    // The tooltip of the label and of the button.
    virtual void setToolTip(const wxString& text);

    // Null once the label is gone.
    wxWeakRef<wxStaticText> companionLabel;
    // Where the label sits, from the button's top left corner.
    wxPoint labelOffset;
    wxWindow* eventTarget = nullptr;

protected:
    // Moves or sizes the button, then puts the label at labelOffset with its own size.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    void placeLabel();
    void onLabelReleased(wxMouseEvent& event);
};
