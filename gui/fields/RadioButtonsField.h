// The field of mutually exclusive choices: a label and one radio button per
// piece of the Content (split at ";"), its variable the index of the chosen
// piece in decimal ("0", "1",
// ...), empty pieces counted as the console front end counts them. Description
// gives one tooltip per choice, EnableCondition one condition per choice (split
// at "|"); Style names the orientation ("horizontal", "vertical") and whether
// no choice may be made ("allow_empty").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "gui/fields/DialogField.h"

class wxSettableControl;
class wxStaticText;
class wxWindow;

class RadioButtonsField : public DialogField {
public:
    static constexpr int32_t kMaxButtons = 20;
    static constexpr int32_t kValueSize = 16;

    // Reads the orientation and allow_empty from the record's Style, once desc is
    // set.
    RadioButtonsField(int32_t spacing, int32_t index) : DialogField(spacing, index) {}

    void onControlEvent(int32_t controlId) override;
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    // The buttons go once the event being handled (perhaps a button's own click) is done.
    void destroyControls() override;
    // The label with the field; each button also by its own enable condition.
    void setEnabled(bool enable) override;
    void loadValue() override;
    void storeValue() override;
    void layout(int32_t& y) override;
    bool validate() override { return true; }
    void show(bool shown) override;
    // The selected button, else the first one enabled.
    wxWindow* focusWindow() override;

    // Evaluates the per-choice enable conditions and enables the buttons (and the
    // label) by them.
    void applyEnableConditions();
    // The Style keywords into horizontal and allowEmpty.
    void readStyle();

    wxStaticText* label = nullptr;
    wxSettableControl* buttons[kMaxButtons] = {};
    bool hasChoiceTooltips = false;
    bool buttonEnabled[kMaxButtons] = {};
    int32_t buttonCount = 0;
    bool horizontal = false;
    bool allowEmpty = false;
    // GTK keeps one button of a group selected: a group that must show no choice
    // gets a hidden first member, which is selected to clear the visible ones. It
    // is never counted or read.
    wxWindow* clearButton = nullptr;

private:
    struct ButtonLook;

    // The steps of createControls: the label (its height), button j at its place with its
    // tooltip (its window), and the choice of the stored value, else the first enabled button
    // unless the field may stay empty.
    int32_t makeLabel(int32_t x, int32_t y, int32_t& nextId, bool show, bool withTheme);
    wxWindow* makeButton(int32_t j, const ButtonLook& look, const wxString& text, const wxString& tip, wxPoint at,
                         int32_t& nextId, bool show);
    void chooseStoredButton();
    // The index of the button whose window has the id, searching from the last;
    // -1 for none.
    int32_t buttonOf(int32_t controlId) const;
    void clearAll();
    bool skinned() const;
};

// The pieces of the text between the separators: an empty piece before the
// first separator or between two counts, a trailing separator adds none.
std::vector<std::string> splitChoices(const char* text);
