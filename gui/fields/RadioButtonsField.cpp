/*
 * Shows a list of choices as radio buttons and keeps the index of the selected one in a variable.
 * createControls reads the style, makes the label and one button per choice, applies the enable
 * conditions and then selects the stored choice. A click reaches onControlEvent, which finds the
 * button by its window id, writes its index and reports the change. loadValue and storeValue move
 * the index between the variable and the buttons. The first buttonCount entries of buttons and
 * buttonEnabled belong together by index, and the other methods rely on createControls having
 * filled them.
 */
#include "gui/fields/RadioButtonsField.h"

#include <algorithm>
#include <cstring>

#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/CustomRadioButton.h"
#include "gui/controls/NativeRadioButton.h"
#include "gui/controls/SpecialRadioButton.h"
#include "gui/controls/StaticText.h"
#include "gui/fields/ToggleFieldParts.h"
#include "model/Installer.h"
#include "model/dialogs/UIConfiguration.h"
#include "model/theme/ColourTheme.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/TextSplitting.h"

namespace {

// The skinned button's least height, and the three radii of its drawing, before
// scaling.
constexpr int32_t kSkinnedButtonHeight = 37;
constexpr int32_t kHighlightRadius = 17;
constexpr int32_t kCircleRadius = 11;
constexpr int32_t kDotRadius = 6;

// The pieces are copied into std::string, so they stay valid after the splitter's own array is
// gone.
std::vector<std::string> splitPieces(const char* text, char separator, int32_t flags) {
    GrowableArray<String> pieces;
    static_cast<void>(splitString(text, separator, pieces, flags));
    std::vector<std::string> out;
    for (const String& piece : pieces)
        out.emplace_back(piece.text());
    return out;
}

}  // namespace

// Empty pieces are kept because a choice is stored by its index: "A;;B;" gives A, an empty piece
// and B, so B has index 2.
std::vector<std::string> splitChoices(const char* text) {
    std::vector<std::string> pieces = splitPieces(text, ';', kSplitKeepEmpty);
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // A trailing separator ends the list: it opens no piece.
    if (length > 0 && text[length - 1] == ';' && !pieces.empty()) pieces.pop_back();
    return pieces;
}

void RadioButtonsField::readStyle() {
    // Case does not matter and unknown words are skipped. If both orientations are named the later
    // one wins, and a flag whose word is absent keeps its present value.
    for (const std::string& token : splitPieces(desc.styleText.text(), ';', 0)) {
        if (equalsIgnoringCase(token.c_str(), "horizontal")) {
            horizontal = true;
        } else if (equalsIgnoringCase(token.c_str(), "vertical")) {
            horizontal = false;
        } else if (equalsIgnoringCase(token.c_str(), "allow_empty")) {
            allowEmpty = true;
        }
    }
}

bool RadioButtonsField::skinned() const {
    if (frame == nullptr || frame->installer == nullptr) return false;
    const UIConfiguration* configuration = frame->installer->GetUIConfiguration();
    // Without an installer or a configuration the buttons are not owner-drawn.
    return configuration != nullptr && configuration->radioButtonVersion == 1;
}

// How the buttons of the field are made: owner-drawn (skinned), themed or the toolkit's own.
struct RadioButtonsField::ButtonLook {
    // The font is looked up only for owner-drawn buttons, whose size is measured with it; the
    // other kinds carry an empty wxFont that must not be used for measuring.
    ButtonLook(const DialogFieldDesc& desc, wxWindow* page, bool skinned, bool themed)
        : ownerDrawn(skinned), withTheme(themed), words(desc, page),
          font(skinned ? toggleFieldFont(desc, page) : wxFont()) {}
    bool ownerDrawn;
    bool withTheme;
    ToggleWords words;
    wxFont font;
};

void RadioButtonsField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    if (frame == nullptr) return;
    readStyle();
    setVisibleFlag(show);
    const ButtonLook look(desc, frame->contentPanel, skinned(), themed());
    const std::vector<std::string> choices = splitChoices(desc.content);
    // Only the first buttons fit the field; the other pieces are not shown.
    buttonCount = std::min<int32_t>(static_cast<int32_t>(choices.size()), kMaxButtons);
    std::vector<std::string> tooltips;
    // Tooltips are matched to choices by index, so an empty piece leaves its button without one
    // and a short list leaves the last buttons without.
    if (desc.description[0] != '\0') {
        tooltips = splitChoices(desc.description);
        hasChoiceTooltips = true;
    }
    const int32_t labelHeight = makeLabel(x, y, nextId, show, look.withTheme);

    const int32_t width = desc.style.w;
    int32_t xStart = x;
    int32_t step = 0;
    // Vertical buttons start below the label and share one x, as step stays 0. Horizontal ones sit
    // on the label's line in the right two thirds: width 300 and three buttons give a start of x +
    // 100 and a step of 66. Checking buttonCount first also avoids a division by zero.
    int32_t buttonY = y + spacing + labelHeight + spacing;
    if (horizontal && buttonCount > 0) {
        xStart = x + width / 3;
        step = ((2 * width) / 3) / buttonCount;
        buttonY = y + spacing;
    }
    if (!look.ownerDrawn && allowEmpty && buttonCount > 0) {
        // It has to be created before the visible buttons: wxRB_GROUP opens a group, and the radio
        // buttons made after it without that flag join it. Its id comes from wxID_ANY, so it uses
        // up none of the nextId sequence.
        clearButton = new wxNativeRadioButton(frame->contentPanel, wxID_ANY, wxEmptyString, wxPoint(x, buttonY),
                                              wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "radioButton");
        clearButton->Hide();
        windows.own(clearButton, FieldWindows::kRetire, FieldWindows::kOwnedOnly);
    }
    for (int32_t j = 0; j < buttonCount; ++j) {
        const int32_t buttonX = xStart + j * step + (look.ownerDrawn ? 0 : spacing);
        const wxString tip = hasChoiceTooltips && static_cast<size_t>(j) < tooltips.size()
                                 ? wxString::FromUTF8(tooltips[static_cast<size_t>(j)].c_str())
                                 : wxString();
        wxWindow* window = makeButton(j, look, wxString::FromUTF8(choices[static_cast<size_t>(j)].c_str()), tip,
                                      wxPoint(buttonX, buttonY), nextId, show);
        // The real window height is used, since a button's size is known only once it has been
        // made.
        if (!horizontal) buttonY += window->GetSize().GetHeight() + spacing;
    }
    // A horizontal row is as high as its label, while a vertical one ends below its last button.
    // With spacing 5, a label of 15 and two buttons of 20, the field's height is 25 or 80.
    const int32_t rowEnd = horizontal ? y + spacing + labelHeight : buttonY;

    // The conditions come after the buttons exist, since they enable the windows, and before the
    // selection, which skips disabled buttons.
    applyEnableConditions();
    chooseStoredButton();
    height = rowEnd + spacing - y;
    if (show) y += height;
}

int32_t RadioButtonsField::makeLabel(int32_t x, int32_t y, int32_t& nextId, bool show, bool withTheme) {
    Installer* installer = frame->installer;
    label = createStaticText(withTheme, frame->contentPanel, nextId, wxString::FromUTF8(desc.label),
                             wxPoint(x, y + spacing), wxDefaultSize, 0,
                             installer != nullptr ? installer->GetThemeColour(ColourTheme::kInactiveText) : 0);
    label->Show(show);
    // y is taken by value here: the caller places the buttons from the returned height.
    if (desc.tooltip.text()[0] != '\0') label->SetToolTip(wxString::FromUTF8(desc.tooltip.text()));
    if (withTheme) applyColour(label, DialogFieldDesc::kLabelColour, true);
    ++nextId;
    windows.own(label);
    return label->GetSize().GetHeight();
}

wxWindow* RadioButtonsField::makeButton(int32_t j, const ButtonLook& look, const wxString& text, const wxString& tip,
                                        wxPoint at, int32_t& nextId, bool show) {
    // Exactly one control opens the group: the hidden clear button if there is one, otherwise
    // button 0.
    const long style = j == 0 && clearButton == nullptr ? wxRB_GROUP : 0;
    wxSettableControl* button = nullptr;
    if (look.ownerDrawn) {
        wxSize size(desc.style.w, desc.style.h);
        // One unset dimension is enough for both to be measured. At scale 1 a text 60 wide and 20
        // high gives a height of 37 and a width of 60 + 41 = 101. The bitwise or makes the height
        // odd, so 38 would become 39.
        if (size.x == -1 || size.y == -1) {
            const wxSize textSize = measureText(frame->contentPanel, look.font, text);
            const int32_t buttonHeight = std::max(guiScaled(kSkinnedButtonHeight), textSize.GetHeight()) | 1;
            size = wxSize(textSize.GetWidth() + static_cast<int32_t>((buttonHeight + 4) * guiScale), buttonHeight);
        }
        button = new wxSpecialRadioButton(frame->contentPanel, nextId, text, at, size, look.words.normalPair,
                                          look.words.hoverPair, style, 0, &look.font, look.words.highlight,
                                          look.words.mark, kHighlightRadius, kCircleRadius, kDotRadius);
    } else if (look.withTheme) {
        const uint32_t labelWord = desc.style.colours[DialogFieldDesc::kLabelColour];
        button = new wxCustomRadioButton(frame, frame->contentPanel, nextId, text, at, wxDefaultSize, style,
                                         labelWord == kUnsetColour ? wxNullColour : opaqueColour(labelWord),
                                         frame->installer->GetThemeColour(ColourTheme::kInactiveText));
    } else {
        button = new wxNativeRadioButton(frame->contentPanel, nextId, text, at, wxDefaultSize, style,
                                         wxDefaultValidator, "radioButton");
    }
    buttons[j] = button;
    wxWindow* window = button->getWindow();
    // Shown and raised with the field; enabled by its own condition too.
    windows.ownWindow(window, FieldWindows::kRetire, FieldWindows::kShownWithField);
    window->Show(show);
    if (look.withTheme) {
        // The label colour goes on as one call and the background as another, and only when
        // themed, so other buttons keep the look they were made with.
        applyColour(window, DialogFieldDesc::kLabelColour, true);
        applyColour(window, kBackgroundColour, false);
    }
    // The id registered here must be the one the button was created with, so nextId advances only
    // afterwards.
    registerControl(wxEVT_RADIOBUTTON, nextId);
    ++nextId;
    if (!tip.empty()) {
        // The themed button takes its tooltip through its own method; the other kinds use the
        // window's.
        auto* custom = dynamic_cast<wxCustomRadioButton*>(button);
        if (custom != nullptr) {
            custom->setToolTip(tip);
        } else {
            window->SetToolTip(tip);
        }
    }
    // Enabled is the starting state, which applyEnableConditions leaves alone for a button that
    // has no condition.
    buttonEnabled[j] = true;
    return window;
}

void RadioButtonsField::chooseStoredButton() {
    Installer* installer = frame->installer;
    char value[kValueSize];
    int32_t stored = -1;
    const bool readable = installer != nullptr && installer->GetVariable(desc.variable, value, kValueSize) != -1;
    if (!readable) value[0] = '\0';
    // The order matters: the range is checked before stored indexes buttonEnabled. Text that is no
    // number, an index past the last button and a disabled choice all count as unusable.
    const bool usable =
        readable && parseInteger(stored, value) == 1 && stored >= 0 && stored < buttonCount && buttonEnabled[stored];
    if (usable) {
        buttons[stored]->setValue(true);
    } else if (!allowEmpty) {
        int32_t first = 0;
        // The fallback goes through onControlEvent so that the variable follows the selection.
        // With three enabled buttons and a stored "7", button 0 is selected and the variable
        // becomes "0".
        while (first < buttonCount && !buttonEnabled[first])
            ++first;
        if (first < buttonCount) buttons[first]->setValue(true);
        // With no button enabled the id matches none: nothing is chosen.
        onControlEvent(first < buttonCount ? buttons[first]->getWindow()->GetId() : wxID_NONE);
    } else {
        clearAll();
    }
}

void RadioButtonsField::clearAll() {
    for (int32_t j = 0; j < buttonCount; ++j)
        buttons[j]->setValue(false);
    // Owner-drawn fields have no clear button; the cast of a null pointer gives null and the step
    // is skipped.
    auto* clear = dynamic_cast<wxRadioButton*>(clearButton);
    if (clear != nullptr) clear->SetValue(true);
}

void RadioButtonsField::applyEnableConditions() {
    // With no condition text, the enabled states stay as they are.
    if (frame == nullptr || frame->installer == nullptr || desc.enable[0] == '\0') return;
    const std::vector<std::string> pieces = splitPieces(desc.enable, '|', 0);
    // Conditions are matched by position and capped at the array's size. Two conditions for three
    // buttons leave the third button's state unchanged.
    const size_t count = std::min(pieces.size(), static_cast<size_t>(kMaxButtons));
    for (size_t j = 0; j < count; ++j)
        buttonEnabled[j] = frame->installer->EvaluateCondition(pieces[j].c_str()) != 0;
    bool any = false;
    for (int32_t j = 0; j < buttonCount; ++j) {
        buttons[j]->getWindow()->Enable(buttonEnabled[j]);
        any = any || buttonEnabled[j];
    }
    // The label is greyed only when no button at all can be chosen.
    if (label != nullptr) label->Enable(any);
}

int32_t RadioButtonsField::buttonOf(int32_t controlId) const {
    for (int32_t j = buttonCount - 1; j >= 0; --j) {
        if (buttons[j] != nullptr && buttons[j]->getWindow()->GetId() == controlId) return j;
    }
    return -1;
}

void RadioButtonsField::onControlEvent(int32_t controlId) {
    if (frame == nullptr) return;
    const int32_t found = buttonOf(controlId);
    char newValue[kValueSize] = {};
    // An id that matches no button leaves newValue empty, which below either ends the call or, if
    // the field may not stay empty, clears the variable.
    if (found >= 0) static_cast<void>(intToString(found, newValue, 10, kValueSize));
    if (found >= 0 && skinned()) {
        // Owner-drawn buttons do not group themselves.
        for (int32_t j = 0; j < buttonCount; ++j)
            buttons[j]->setValue(j == found);
    }
    if (newValue[0] == '\0' && allowEmpty) return;
    if (frame->installer == nullptr) return;
    char stored[kValueSize];
    if (!readVariable(stored, kValueSize)) return;
    // Selecting the choice that is already stored writes nothing and reports no change.
    if (equalsIgnoringCase(stored, newValue)) return;
    frame->installer->SetVariable(desc.variable, newValue);
    reportChange(0, found >= 0 ? buttons[found]->getWindow() : nullptr);
}

void RadioButtonsField::storeValue() {
    if (frame == nullptr || frame->installer == nullptr || !isVisible()) return;
    // The variable keeps its value when no button is selected.
    for (int32_t j = buttonCount - 1; j >= 0; --j) {
        if (!buttons[j]->getValue()) continue;
        char value[kValueSize];
        frame->installer->SetVariable(desc.variable, intToString(j, value, 10, kValueSize));
        return;
    }
}

void RadioButtonsField::loadValue() {
    if (frame == nullptr || frame->installer == nullptr || !isVisible()) return;
    // The conditions are evaluated again first, since the selection below depends on their current
    // results.
    applyEnableConditions();
    char value[kValueSize];
    if (!readVariable(value, kValueSize)) value[0] = '\0';
    int32_t stored = -1;
    // An unusable index leaves the buttons as they are. This also returns when there are no
    // buttons, so the modulo below never divides by zero.
    if (parseInteger(stored, value) != 1 || stored < 0 || stored >= buttonCount) return;
    // A disabled choice gives way to the next enabled one, going round once.
    int32_t pick = stored;
    // With three buttons, stored 2 and buttons 2 and 0 disabled, pick goes 2, 0, 1. If all are
    // disabled it comes back to 2 and nothing is selected. The variable itself is not changed
    // here.
    while (!buttonEnabled[pick]) {
        pick = (pick + 1) % buttonCount;
        if (pick == stored) return;
    }
    buttons[pick]->setValue(true);
}

void RadioButtonsField::layout(int32_t& y) {
    int32_t rowY = y;
    // A field without a place is also marked as not visible, which makes loadValue and storeValue
    // skip it.
    if (!layoutRow(y, rowY)) {
        show(false);
        setVisibleFlag(false);
        return;
    }
    if (label != nullptr) {
        label->Move(label->GetPosition().x, rowY + spacing);
        label->Show();
    }
    const int32_t labelHeight = label != nullptr ? label->GetSize().GetHeight() : 0;
    // These offsets repeat those of createControls, whose height is added to y at the end, so the
    // two have to change together. Only y positions are set; each window keeps its x.
    int32_t nextY = rowY + 2 * spacing + labelHeight;
    for (int32_t j = 0; j < buttonCount; ++j) {
        wxWindow* window = buttons[j]->getWindow();
        if (horizontal) {
            window->Move(window->GetPosition().x, rowY + spacing);
        } else {
            window->Move(window->GetPosition().x, nextY);
            nextY += window->GetSize().GetHeight() + spacing;
        }
        window->Show();
    }
    y += height;
}

void RadioButtonsField::setEnabled(bool enable) {
    DialogField::setEnabled(enable);
    // Enabling the field must not enable a choice whose own condition failed, so both have to
    // hold.
    for (int32_t j = 0; j < buttonCount; ++j)
        buttons[j]->getWindow()->Enable(enable && buttonEnabled[j]);
}

wxWindow* RadioButtonsField::focusWindow() {
    wxWindow* first = nullptr;
    for (int32_t j = 0; j < buttonCount; ++j) {
        // A selected button that is disabled is passed over; with no enabled button the result is
        // null.
        if (buttons[j] == nullptr || !buttonEnabled[j]) continue;
        if (buttons[j]->getValue()) return buttons[j]->getWindow();
        if (first == nullptr) first = buttons[j]->getWindow();
    }
    return first;
}

void RadioButtonsField::show(bool shown) {
    setVisibleFlag(shown);
    windows.showAll(shown);
}

void RadioButtonsField::destroyControls() {
    DialogField::destroyControls();
    for (int32_t j = 0; j < buttonCount; ++j)
        buttons[j] = nullptr;
    // With the count at 0, loops over the buttons visit nothing until createControls runs again.
    buttonCount = 0;
}
