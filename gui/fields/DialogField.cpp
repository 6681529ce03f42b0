/*
 * Gives the field classes their shared behaviour: window state, colours, row geometry and the
 * traffic with the installer's variable. A typed value goes through writeTypedValue, which
 * compares it with the stored one, sets the variable and hands over to reportChange to refresh the
 * dependent parts of the page. Layouts start with layoutRow, whose visible flag other operations
 * then test. Most helpers tolerate a missing frame or installer, so a field not yet attached to a
 * page does nothing or falls back to a default.
 */
#include "gui/fields/DialogField.h"

#include <algorithm>
#include <cstring>

#include <wx/window.h>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/ColourBlend.h"
#include "model/Installer.h"

namespace {

// What GetVariable answers for a variable of an embedded installer, whose value it copied.
constexpr int32_t kEmbeddedVariable = -3;
// The buffer that the value before a typed change is read into.
constexpr int32_t kStoredValueSize = 1560;

}  // namespace

void DialogField::destroyControls() {
    if (mainControl != nullptr) mainControl->Destroy();
    // Cleared so that a second call, or a later setEnabled or raise, does not touch the destroyed
    // window.
    mainControl = nullptr;
    windows.destroyAll();
}

wxWindow* DialogField::focusWindow() { return mainControl; }

void DialogField::setEnabled(bool enable) {
    flags = static_cast<uint8_t>(enable ? flags | kEnabled : flags & ~kEnabled);
    if (mainControl != nullptr) mainControl->Enable(enable);
    windows.enableAll(enable);
}

void DialogField::raise() {
    if ((flags & kVisible) == 0) return;
    if (mainControl != nullptr) mainControl->Raise();
    windows.raiseAll();
}

void DialogField::setVisibleFlag(bool shown) {
    flags = static_cast<uint8_t>(shown ? flags | kVisible : flags & ~kVisible);
}

wxString DialogField::tooltipText() const {
    if (desc.tooltip.text()[0] != '\0') return wxString::FromUTF8(desc.tooltip.text());
    return wxString::FromUTF8(desc.description);
}

void DialogField::applyColour(wxWindow* window, int32_t colourIndex, bool foreground) const {
    // An index outside the record's colours is ignored like a null window, which lets callers pass
    // a control they may not have made.
    if (window == nullptr || colourIndex < 0 || colourIndex >= ElementStyle::kColourCount) return;
    const uint32_t word = desc.style.colours[colourIndex];
    if (word == kUnsetColour) return;
    if (foreground) {
        window->SetForegroundColour(opaqueColour(word));
    } else {
        window->SetBackgroundColour(opaqueColour(word));
    }
}

void DialogField::applyInputColours(wxWindow* input, bool valid) const {
    applyColour(input,
                valid ? DialogFieldDesc::kInputBackgroundColour : DialogFieldDesc::kInvalidBackgroundColour, false);
    applyColour(input,
                valid ? DialogFieldDesc::kInputForegroundColour : DialogFieldDesc::kInvalidForegroundColour, true);
}

bool DialogField::themed() const {
    return frame != nullptr && frame->installer != nullptr && frame->installer->HasColourTheme();
}

int32_t DialogField::rowHeight(int32_t inputHeight, int32_t labelHeight) const {
    // Multiplied before the integer division: spacing 8 adds 12, spacing 5 adds 7. With an input
    // of 24 and a label of 17, spacing 8 gives 36.
    return std::max(inputHeight, labelHeight) + spacing * 3 / 2;
}

int32_t DialogField::labelOffsetOn(const wxWindow* input) const {
    const int32_t inputHeight = input != nullptr ? input->GetSize().GetHeight() : 0;
    const int32_t lineHeight = frame != nullptr ? frame->lineHeight : 0;
    // An input 25 high with a line of 15 puts the label 5 lower; an input lower than the line
    // gives 0, never a negative offset.
    return std::max(inputHeight - lineHeight, 0) / 2;
}

bool DialogField::layoutRow(int32_t y, int32_t& rowY) {
    rowY = y;
    const bool shown =
        frame == nullptr || frame->installer == nullptr || frame->installer->EvaluateCondition(desc.condition) != 0;
    // Stored before the early return, because DirectoryField's loadValue, storeValue and validate
    // skip a field whose flag is clear: a hidden empty path does not count as invalid.
    setVisibleFlag(shown);
    if (!shown) return false;
    if (desc.style.y > 0 && frame != nullptr) {
        int pageWidth = 0;
        int pageHeight = 0;
        frame->getPageSize(&pageWidth, &pageHeight);
        rowY = pagePosition(desc.style.y, desc.style.verticalAlignment == kAlignBottom, pageHeight);
    }
    return true;
}

void DialogField::reportChange(int32_t extraFlags, wxWindow* used) {
    if (frame == nullptr || frame->installer == nullptr || frame->frontEnd == nullptr) return;
    Installer* installer = frame->installer;
    const int32_t dialog = installer->GetCurrentDialog();
    const int32_t sub = installer->GetCurrentSubDialog();
    const int32_t deps = installer->GetVariableDependencies(desc.variable, dialog, sub) | extraFlags;
    // Left before rememberedFocus is touched, so a change that nothing depends on does not alter
    // the remembered control.
    if (deps == 0) return;
    if (used != nullptr) frame->rememberedFocus = used;
    frame->frontEnd->refreshDialog(dialog, sub, deps, used != nullptr);
}

void DialogField::writeTypedValue(const char* value) {
    if (frame == nullptr || frame->installer == nullptr) return;
    char stored[kStoredValueSize];
    bool emptinessChanged = false;
    // Read before SetVariable replaces the old value. Going from empty to "C" sets
    // emptinessChanged, "C" to "CD" does not; a failed read leaves it false.
    if (readVariable(stored, kStoredValueSize)) {
        emptinessChanged = std::strcmp(value, stored) != 0 && (value[0] == '\0' || stored[0] == '\0');
    }
    frame->installer->SetVariable(desc.variable, value);
    // DirectoryField keeps updatingVariable set across this call, so a loadValue reached from the
    // refresh returns without rewriting the input being typed in.
    reportChange(emptinessChanged ? InstallExchangeInfo::kDependsFields : 0, nullptr);
}

bool DialogField::readVariable(char* buffer, int32_t size) const {
    // Needs a size of at least 1; the buffer is a valid empty string even when there is no
    // installer to ask.
    buffer[0] = '\0';
    if (frame == nullptr || frame->installer == nullptr) return false;
    const int32_t result = frame->installer->GetVariable(desc.variable, buffer, size);
    return result >= 0 || result == kEmbeddedVariable;
}

void DialogField::registerControl(const wxEventTypeTag<wxCommandEvent>& type, int32_t controlId) {
    if (frame == nullptr) return;
    // Removes the binding an earlier page left for this id; on first use there is none, and the
    // result is ignored.
    static_cast<void>(frame->Unbind(type, &MainFrame::onFieldControl, frame, controlId));
    frame->Bind(type, &MainFrame::onFieldControl, frame, controlId);
    static_cast<void>(frame->fieldControlTable.append(FieldControlEntry{controlId, this}));
}
