// The toolkit's own radio button behind the fields' interface, used when the installer has no
// colour theme. It is made with the toolkit's own constructor (a page's field names it
// "radioButton").
//
// GTK keeps one button of a group selected at all times: setValue(false) changes nothing, and a
// button is cleared only by selecting another of its group.
#pragma once

#include <wx/radiobut.h>

#include "gui/controls/SettableControl.h"

class wxNativeRadioButton : public wxRadioButton, public wxSettableControl {
public:
    using wxRadioButton::wxRadioButton;

    void setValue(bool value) override;
    bool getValue() override;
    wxWindow* getWindow() override;
};
