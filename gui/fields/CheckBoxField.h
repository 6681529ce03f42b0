// The field of one check box whose label is the field's label and whose state
// is its variable, written "1" when ticked and "0" when clear. A click writes
// the variable at once. The box is owner-drawn when the UI configuration asks
// for the skinned check box, native otherwise.
#pragma once

#include <cstdint>

#include "gui/fields/DialogField.h"

class wxSettableControl;

class CheckBoxField : public DialogField {
public:
    // The buffers of the variable: at creation and on a click, and on a reload.
    static constexpr int32_t kShortValueSize = 5;
    static constexpr int32_t kValueSize = 16;

    CheckBoxField(int32_t spacing, int32_t index) : DialogField(spacing, index) {}

    void onControlEvent(int32_t controlId) override;
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    void loadValue() override;
    void storeValue() override;
    void layout(int32_t& y) override;
    // A check box always holds an acceptable value.
    bool validate() override { return true; }
    void show(bool shown) override;

    // The box; its window is also mainControl.
    wxSettableControl* checkBox = nullptr;
};
