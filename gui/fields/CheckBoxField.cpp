/*
 * Ties a check box on a page to an installer variable holding "1" or "0". createControls makes
 * either the drawn or the native box and registers its click event; from then on the other methods
 * reach it through the same checkBox interface. A click goes through onControlEvent, which writes
 * the variable and reports the change, while storeValue and loadValue copy the value out and in
 * without reporting and only while the field is visible. The height worked out at creation is what
 * layout later reserves for the row.
 */
#include "gui/fields/CheckBoxField.h"

#include <algorithm>
#include <cstring>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/font.h>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/controls/NativeCheckBox.h"
#include "gui/controls/SpecialCheckBox.h"
#include "gui/controls/StaticText.h"
#include "gui/fields/ToggleFieldParts.h"
#include "model/Installer.h"
#include "model/dialogs/UIConfiguration.h"
#include "support/strings/CString.h"

namespace {

// The skinned box is at least this high (before scaling), with this gap between
// box and label.
constexpr int32_t kSkinnedBoxHeight = 36;
constexpr int32_t kSkinnedLabelGap = 6;

}  // namespace

void CheckBoxField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    if (frame == nullptr) return;
    setVisibleFlag(show);
    Installer* installer = frame->installer;
    // -1 leaves that dimension to the toolkit. Only the native box uses these two; the drawn one
    // is sized from its text.
    const int32_t width = desc.style.w >= 1 ? desc.style.w : -1;
    const int32_t boxHeight = desc.style.h >= 1 ? desc.style.h : -1;
    const wxString text = wxString::FromUTF8(desc.label);
    const UIConfiguration* configuration = installer != nullptr ? installer->GetUIConfiguration() : nullptr;
    if (configuration != nullptr && configuration->checkBoxVersion == 1) {
        const wxFont font = toggleFieldFont(desc, frame->contentPanel);
        const wxSize textSize = measureText(frame->contentPanel, font, text);
        // At a scale of 1, text 100 wide and 20 high gives a height of max(36, 22) = 36 and a
        // width of 36 + 100 + 6 = 142, the first 36 being the square for the box.
        const int32_t skinnedHeight = std::max(guiScaled(kSkinnedBoxHeight), textSize.GetHeight() + 2);
        const int32_t skinnedWidth = skinnedHeight + textSize.GetWidth() + guiScaled(kSkinnedLabelGap);
        const ToggleWords words(desc, frame->contentPanel);
        checkBox = new wxSpecialCheckBox(frame->contentPanel, nextId, text, wxPoint(x, y),
                                         wxSize(skinnedWidth, skinnedHeight), words.normalPair, words.hoverPair,
                                         wxTAB_TRAVERSAL, 0, &font, words.highlight, words.mark);
    } else {
        checkBox = new wxNativeCheckBox(frame->contentPanel, nextId, text, wxPoint(x, y), wxSize(width, boxHeight), 0,
                                        wxDefaultValidator, "check");
    }
    wxWindow* window = checkBox->getWindow();
    const wxString tip = tooltipText();
    if (!tip.empty()) window->SetToolTip(tip);
    window->Show(show);
    if (themed()) {
        applyColour(window, DialogFieldDesc::kLabelColour, true);
        applyColour(window, kBackgroundColour, false);
    }
    mainControl = window;

    char value[kShortValueSize];
    // Only a first character of '1' ticks the new box; an empty or unreadable value leaves it
    // clear here, unlike in loadValue.
    if (readVariable(value, kShortValueSize) && value[0] == '1') checkBox->setValue(true);

    // Taken from the window itself, because the requested size may have been -1. A spacing of 10
    // and a box 36 high make 15 + 36 = 51.
    height = spacing * 3 / 2 + window->GetSize().GetHeight();
    // A hidden field takes no room in the column.
    if (show) y += height;
    // Must use the id the control was created with, so the increment comes after it.
    registerControl(wxEVT_CHECKBOX, nextId);
    ++nextId;
}

void CheckBoxField::onControlEvent(int32_t) {
    if (frame == nullptr || frame->installer == nullptr || checkBox == nullptr) return;
    const char* newValue = checkBox->getValue() ? "1" : "0";
    char stored[kShortValueSize];
    // A click never writes a variable that cannot be read.
    if (!readVariable(stored, kShortValueSize)) return;
    // An unchanged value is neither written nor reported; a stored value other than "0" or "1"
    // differs from both and is replaced.
    if (equalsIgnoringCase(stored, newValue)) return;
    // Written before reportChange, so that whatever the report sets off finds the new value.
    frame->installer->SetVariable(desc.variable, newValue);
    reportChange(0, checkBox->getWindow());
}

void CheckBoxField::storeValue() {
    // A hidden field leaves its variable as it is.
    if (frame == nullptr || frame->installer == nullptr || !isVisible() || checkBox == nullptr) return;
    frame->installer->SetVariable(desc.variable, checkBox->getValue() ? "1" : "0");
}

void CheckBoxField::loadValue() {
    if (frame == nullptr || frame->installer == nullptr || !isVisible() || checkBox == nullptr) return;
    char value[kValueSize];
    // Gives strcmp a terminated string even when the read has failed.
    if (!readVariable(value, kValueSize)) value[0] = '\0';
    // Only an exact "0" clears the box: anything else, empty or unreadable
    // included, ticks it.
    checkBox->setValue(std::strcmp(value, "0") != 0);
}

void CheckBoxField::layout(int32_t& y) {
    if (checkBox == nullptr) return;
    wxWindow* window = checkBox->getWindow();
    int32_t rowY = y;
    // On failure the box is hidden and its height is not added, so the following fields close up.
    if (!layoutRow(y, rowY)) {
        window->Hide();
        return;
    }
    const wxRect box = window->GetRect();
    // Only the vertical position changes; the left edge and the size stay as created.
    window->SetSize(box.x, rowY, box.width, box.height);
    window->Show();
    y += height;
}

void CheckBoxField::show(bool shown) {
    // The flag is set even before the control exists, and the following fields do not move until
    // layout runs.
    setVisibleFlag(shown);
    if (checkBox != nullptr) checkBox->getWindow()->Show(shown);
}
