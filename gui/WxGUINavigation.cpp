// The graphical front end keeping the page on screen in step with the engine: the refresh after
// a change of variables, the conditions of the controls and buttons, and the buttons' states by
// the run state.
//
// A condition that cannot be evaluated (-1) counts as holding: only 0 hides or disables.
#include <wx/window.h>

#include <cstdint>

#include "gui/MainFrame.h"
#include "gui/PageProbe.h"
#include "gui/WxGUI.h"
#include "model/Installer.h"
#include "model/dialogs/DialogTriggerDesc.h"

// Runs the steps in a fixed order: triggers, fields, validation, tasks, controls, buttons,
// navigation. The flags choose among the field, task, control and button steps; triggers,
// validation and navigation run even with flags 0. Returns -1 when the engine or the window is
// missing, or when the window goes on the way.
int32_t WxGUI::refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) {
    if (installer_ == nullptr || mainFrame_ == nullptr) return -1;
    const int32_t state = installer_->GetState();
    // An invalid field or failed check from the last refresh must not stick, so the state starts
    // from ready and the steps below set it again. A running operation or busy state is kept.
    if (state != Installer::kStateOperation && state != Installer::kStateBusy) installer_->SetState(Installer::kStateReady);
    installer_->EvaluateTriggers(this, kTriggerOnFieldChange, dialog, sub);
    // The triggers may have pumped the toolkit's events, which may have taken the window.
    MainFrame* frame = mainFrame_.get();
    if (frame == nullptr) return -1;

    if ((flags & kUpdateFields) != 0) {
        // Values are stored before refreshFields loads them again; the other way round, the load
        // would replace what the user has just typed.
        if (sub < 0) {
            commitFields(dialog);
        } else {
            commitSubDialogFields(dialog, sub);
        }
        layoutFields(sub < 0 ? frame->dialogFields : frame->subDialogFields);
        refreshFields(dialog, sub);
    }
    // Both lists are validated before the test, because || would skip the second call once the
    // first list is invalid.
    const bool dialogInvalid = frame->validateFields(frame->dialogFields);
    const bool subDialogInvalid = frame->validateFields(frame->subDialogFields);
    if (dialogInvalid || subDialogInvalid) installer_->SetState(Installer::kStateFieldInvalid);

    if ((flags & kUpdateTasks) != 0) installer_->UpdateTasks(this);
    // UpdateTasks is handed this front end, so the window is fetched and tested again before its
    // use.
    frame = mainFrame_.get();
    if (frame == nullptr) return -1;
    if ((flags & kUpdateControls) != 0) refreshControls(dialog, sub);
    if ((flags & kUpdateButtons) != 0) applyConditions();
    // Comes after validation because it reads the state set there: an invalid field ends in
    // enableButtons(false).
    updateNavigation(dialog, sub);
    if (restoreFocus) frame->focusDefault(false);
    if (flags != 0) {
        frame->Refresh();
        frame->Update();
        pageProbe::pageTouched();
    }
    return 0;
}

// Stores nothing itself, so typed values must be committed first. A sub-dialog's refresh reloads
// the dialog's fields too.
int32_t WxGUI::refreshFields(int32_t, int32_t sub) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    auto reload = [this](GrowableArray<DialogField*>& fields) {
        for (DialogField* field : fields) {
            field->loadValue();
            // A radio-buttons field applies its enable condition to each of its buttons itself.
            if (field->desc.enable[0] != '\0' && field->desc.type != kFieldRadioButtons)
                field->setEnabled(installer_->EvaluateCondition(field->desc.enable) != 0);
        }
    };
    reload(frame->dialogFields);
    if (sub >= 0) reload(frame->subDialogFields);
    return 0;
}

int32_t WxGUI::refreshControls(int32_t, int32_t) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    for (GrowableArray<ControlEntry>* list : {&frame->dialogControls, &frame->subDialogControls}) {
        for (ControlEntry& entry : *list) {
            // A control without a condition keeps the visibility it has.
            if (entry.condition[0] == '\0') continue;
            if (installer_->EvaluateCondition(entry.condition) != 0) {
                // This may make a picture's window on the live entry. While the exit-confirmation
                // page is shown, that entry is a copy, and returnFromExitConfirmationDialog
                // carries the window back to exitControls.
                wxWindow* window = frame->windowToShow(entry);
                if (window != nullptr) window->Show();
            } else if (entry.window != nullptr) {
                entry.window->Hide();
            }
        }
    }
    return 0;
}

void WxGUI::showControls(int32_t, int32_t sub, bool show) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return;
    for (ControlEntry& entry : sub < 0 ? frame->dialogControls : frame->subDialogControls) {
        // With show false the condition is not evaluated and the control is hidden; with show true
        // a condition giving 0 still hides it.
        const bool visible = show && (entry.condition[0] == '\0' || installer_->EvaluateCondition(entry.condition) != 0);
        wxWindow* window = visible ? frame->windowToShow(entry) : entry.window;
        if (window != nullptr) window->Show(visible);
    }
    frame->focusDefault(false);
    frame->Refresh();
    frame->Update();
    pageProbe::pageTouched();
}

void WxGUI::applyConditions() {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return;
    for (GrowableArray<ButtonEntry>* list : {&frame->dialogButtons, &frame->subDialogButtons}) {
        for (const ButtonEntry& button : *list) {
            if (button.window == nullptr) continue;
            if (button.condition[0] != '\0') button.window->Show(installer_->EvaluateCondition(button.condition) != 0);
            if (button.enableCondition[0] != '\0')
                button.window->Enable(installer_->EvaluateCondition(button.enableCondition) != 0);
        }
    }
}

// Turns the engine's state into enabled or disabled buttons. A dialog check of 0 overrides the
// state: ready becomes kStateCheckFailed, and the buttons are disabled.
int32_t WxGUI::updateNavigation(int32_t, int32_t) {
    if (installer_ == nullptr) return -1;
    int32_t state = installer_->GetState();
    if (installer_->CheckDialogCondition(this) == 0) {
        state = Installer::kStateCheckFailed;
        installer_->SetState(state);
    }
    pageProbe::navigationUpdated(*this);
    switch (state) {
        case Installer::kStateReady:
            return enableButtons(true);
        case Installer::kStateOperation:
        case Installer::kStateCheckFailed:
        case Installer::kStateFieldInvalid:
        case Installer::kStateBusy:
            return enableButtons(false);
        // Other states leave the buttons as they are.
        default:
            return 0;
    }
}

int32_t WxGUI::enableButtons(bool enable) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    for (GrowableArray<ButtonEntry>* list : {&frame->dialogButtons, &frame->subDialogButtons}) {
        for (const ButtonEntry& button : *list) {
            if (button.window == nullptr) continue;
            if ((button.flags & DialogButtonDesc::kDisableable) != 0) button.window->Enable(enable);
            // Runs after the flag, so the button's own condition decides: with enable false, a
            // disableable button whose condition gives 1 ends up enabled.
            if (button.enableCondition[0] != '\0')
                button.window->Enable(installer_->EvaluateCondition(button.enableCondition) != 0);
        }
    }
    return 0;
}
