// The install-parameter field: a read-only row showing a variable the way its kind reads (a
// path, yes or no, the chosen one of the Description's choices, the Description itself, or the
// text as it is), cut to the value column with the whole as tooltip.
#pragma once

#include <cstdint>

#include <wx/string.h>

#include "gui/fields/DialogField.h"

class wxStaticText;
class wxWindow;

class InstallParameterField : public DialogField {
public:
    static constexpr int32_t kValueSize = 512;

    // subType: the kind that Content names (kFieldDirectory, kFieldCheckBox, kFieldRadioButtons,
    // kFieldInfo, kFieldEditBox), anything else shows an error text.
    InstallParameterField(int32_t spacing, int32_t index, int32_t subType)
        : DialogField(spacing, index), subType(subType) {}

    void onControlEvent(int32_t controlId) override;
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    void loadValue() override;
    void storeValue() override;
    void layout(int32_t& y) override;
    bool validate() override;
    void show(bool shown) override;

    // The raw variable text into value, shownValue and the tooltips.
    void readParameter(const char* raw);
    // The text with its variables expanded and every separator a backslash as the control's
    // tooltip; nothing when the expansion gives nothing.
    void setExpandedToolTip(const char* text, wxWindow* control);
    // shownValue: value, cut to the value column when it is wider; whether it was cut.
    bool fitValueText();

    wxStaticText* label = nullptr;
    wxStaticText* valueText = nullptr;
    char value[kValueSize] = {};
    wxString shownValue;
    wxString choiceTooltip;
    bool shortened = false;
    int32_t subType;

private:
    void applyStateColours();
};
