/*
 * Ties a variable to a one-line text input. createEditBox fills the input from the variable; from
 * then on each change is written straight back as typed, and storeValue later writes the committed
 * value, trimmed if the field trims. loadValue goes the other way and stands back while a typed
 * change is being written. The password field shares this whole path and differs in its input
 * style and in not trimming.
 */
#include "gui/fields/EditBoxField.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/MainFrame.h"
#include "gui/controls/StaticText.h"
#include "model/Installer.h"
#include "model/theme/ColourTheme.h"
#include "support/strings/TextEditing.h"


void EditBoxField::onControlEvent(int32_t) {}

void EditBoxField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    createEditBox(x, y, nextId, show, 0);
}

void PasswordField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    createEditBox(x, y, nextId, show, wxTE_PASSWORD);
}

void EditBoxField::createEditBox(int32_t x, int32_t& y, int32_t& nextId, bool show, long style) {
    if (frame == nullptr || frame->installer == nullptr) return;
    Installer* installer = frame->installer;
    // Shown as stored: cut to the buffer, neither trimmed nor read as a path.
    char value[kCreationValueSize];
    if (!readVariable(value, kCreationValueSize)) value[0] = '\0';

    setVisibleFlag(show);
    const int32_t width = desc.style.w;
    // With x 0, width 400 and spacing 8, the label takes 160, the input starts at 168 and is 240 -
    // 16 = 224 wide, so it ends at 392, one spacing short of the field's edge.
    const int32_t labelWidth = 2 * width / 5;
    const int32_t textX = x + labelWidth + spacing;
    const int32_t textWidth = 3 * width / 5 - 2 * spacing;
    text = new wxTextCtrl(frame->contentPanel, nextId, wxString::FromUTF8(value), wxPoint(textX, y),
                          wxSize(textWidth, -1), style, wxDefaultValidator, "text");
    // Bound after construction, so the initial value cannot reach onTextChanged, and before nextId
    // advances, since the handlers are bound to the input's id.
    text->Bind(wxEVT_TEXT, &EditBoxField::onTextChanged, this, nextId);
    text->Bind(wxEVT_SET_FOCUS, &EditBoxField::onSetFocus, this, nextId);
    text->Bind(wxEVT_KILL_FOCUS, &EditBoxField::onKillFocus, this, nextId);
    text->Show(show);
    ++nextId;

    const bool withTheme = installer->HasColourTheme();
    // Made after the input because its vertical offset is taken from it.
    label = createStaticText(withTheme, frame->contentPanel, nextId, wxString::FromUTF8(desc.label),
                             wxPoint(x, y + labelOffsetOn(text)), wxSize(labelWidth, -1), 0,
                             installer->GetThemeColour(ColourTheme::kInactiveText));
    const wxString tip = tooltipText();
    if (!tip.empty()) label->SetToolTip(tip);
    label->Show(show);
    ++nextId;
    windows.own(label);
    windows.own(text);

    if (withTheme) {
        applyColour(text, DialogFieldDesc::kInputForegroundColour, true);
        applyColour(text, DialogFieldDesc::kInputBackgroundColour, false);
        applyColour(label, DialogFieldDesc::kLabelColour, true);
        // validate passes a field that is not visible, so one created hidden does not start in the
        // invalid colours.
        if (!validate()) applyInputColours(text, false);
    }
    height = rowHeight(text->GetSize().GetHeight(), label->GetSize().GetHeight());
    if (show) y += height;
}

std::string EditBoxField::committedValue() const {
    std::string value(text->GetValue().ToUTF8().data());
    if (!trimValue || value.empty()) return value;
    static_cast<void>(trimWhitespace(&value[0]));
    // The trim works inside the string's buffer, so the size must follow the new terminator: "  ab
    // " goes from 5 bytes to 2. Otherwise text of blanks alone would keep its size and count as
    // not empty in validate.
    value.resize(std::char_traits<char>::length(value.c_str()));
    return value;
}

void EditBoxField::onTextChanged(wxCommandEvent&) {
    if (frame == nullptr || frame->installer == nullptr || !isVisible() || text == nullptr) return;
    updatingVariable = true;
    // As typed: the commit trims.
    writeTypedValue(text->GetValue().ToUTF8().data());
    updatingVariable = false;
}

void EditBoxField::onSetFocus(wxFocusEvent& event) {
    // Skipped so that the native input still handles the focus change itself.
    event.Skip();
    if (frame != nullptr) frame->textInputFocused = 1;
}

void EditBoxField::onKillFocus(wxFocusEvent& event) {
    event.Skip();
    if (frame != nullptr) frame->textInputFocused = 0;
}

wxWindow* EditBoxField::focusWindow() { return text; }

void EditBoxField::show(bool shown) {
    setVisibleFlag(shown);
    windows.showAll(shown);
}

void EditBoxField::loadValue() {
    if (frame == nullptr || frame->installer == nullptr || !isVisible() || updatingVariable || text == nullptr) return;
    char value[kValueSize];
    // A failed read keeps the text already shown.
    if (!readVariable(value, kValueSize)) return;
    // ChangeValue sends no text event: the variable is not written back.
    text->ChangeValue(wxString::FromUTF8(value));
}

void EditBoxField::storeValue() {
    if (frame == nullptr || frame->installer == nullptr || !isVisible() || text == nullptr) return;
    // Text the user has not edited is not stored, so a value cut to the creation buffer does not
    // overwrite the longer variable. Discarding the edits makes a second store without new typing
    // do nothing.
    if (!text->IsModified()) return;
    const std::string value = committedValue();
    text->DiscardEdits();
    frame->installer->SetVariable(desc.variable, value.c_str());
}

bool EditBoxField::validate() {
    // A hidden or disabled field counts as valid, so its empty value cannot fail the check.
    if (!isVisible() || !isEnabled() || text == nullptr) return true;
    return !committedValue().empty();
}

void EditBoxField::layout(int32_t& y) {
    if (text == nullptr || label == nullptr) return;
    int32_t rowY = y;
    if (!layoutRow(y, rowY)) {
        text->Hide();
        label->Hide();
        return;
    }
    text->Move(text->GetPosition().x, rowY);
    label->Move(label->GetPosition().x, rowY + labelOffsetOn(text));
    text->Show();
    label->Show();
    if (themed()) applyInputColours(text, validate());
    y += height;
}
