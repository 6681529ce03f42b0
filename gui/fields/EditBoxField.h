// The fields that take a free text into their variable: a label on the left and a one-line
// native text input on the right. The variable follows every change of the text, as typed; on
// commit an edit box trims white space at both ends, a password field keeps the text whole and
// hides its characters. Both are valid only with a value that is not empty.
#pragma once

#include <cstdint>
#include <string>

#include "gui/fields/DialogField.h"

class wxCommandEvent;
class wxFocusEvent;
class wxStaticText;
class wxTextCtrl;

class EditBoxField : public DialogField {
public:
    // The buffers of the variable: at creation, and on every later read.
    static constexpr int32_t kCreationValueSize = 512;
    static constexpr int32_t kValueSize = 1560;

    EditBoxField(int32_t spacing, int32_t index, bool trim) : DialogField(spacing, index), trimValue(trim) {}

    // The field registers no control: nothing to do.
    void onControlEvent(int32_t controlId) override;
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    void loadValue() override;
    void storeValue() override;
    void layout(int32_t& y) override;
    bool validate() override;
    void show(bool shown) override;

    // Makes the text input (with the toolkit's text style given) and the label at x and the
    // running y, with the variable's value as stored (cut to what the first buffer holds).
    void createEditBox(int32_t x, int32_t& y, int32_t& nextId, bool show, long style);

    // True while onTextChanged writes the variable: loadValue then leaves the text alone.
    bool updatingVariable = false;
    wxStaticText* label = nullptr;
    wxWindow* focusWindow() override;

    wxTextCtrl* text = nullptr;
    bool trimValue;

private:
    void onTextChanged(wxCommandEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    // The text's value in UTF-8, trimmed when the field trims.
    std::string committedValue() const;
};

// An edit box whose input hides the characters typed and whose value is never trimmed.
class PasswordField : public EditBoxField {
public:
    PasswordField(int32_t spacing, int32_t index) : EditBoxField(spacing, index, false) {}

    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
};
