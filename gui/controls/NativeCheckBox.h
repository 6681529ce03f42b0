// The toolkit's own check box behind the fields' interface, used when the page has no themed
// check boxes. It is made with the toolkit's own constructor (a page's field names it "check").
#pragma once

#include <wx/checkbox.h>

#include "gui/controls/SettableControl.h"

class wxNativeCheckBox : public wxCheckBox, public wxSettableControl {
public:
    using wxCheckBox::wxCheckBox;

    void setValue(bool value) override;
    bool getValue() override;
    wxWindow* getWindow() override;
};
