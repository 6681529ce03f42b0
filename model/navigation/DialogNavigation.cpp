// The wizard's position and its moves: start, set a dialog or sub-dialog, shift forward and
// back by accepted steps, confirm the exit, and test the current page's condition object. The
// position changes only in SetDialog and SetSubDialog; everything else goes through them.
//
// A confirmed exit (Ctrl+C at a prompt of the page being shown, or the end of the console's
// input) stops every move before it enters another page, and keeps the page just shown from
// starting its operation: a cancelled run never begins to change the machine.
//
// The current records are always read through GetDialog, so a position over no dialog (an empty
// Dialogs element leaves (0, -1)) reads as a record without flags or condition object instead
// of a record out of range.
#include <climits>

#include "model/Installer.h"
#include "model/InstallerUI.h"

namespace {

bool hasSubDialogs(const DialogDesc* dialog) { return dialog != nullptr && dialog->subDialogs.count() > 0; }

bool flagged(const DialogDesc* dialog, int32_t flag) {
    return dialog != nullptr && (dialog->specialFlags & flag) != 0;
}

}  // namespace

// A Condition text that evaluates to 0 skips its dialog; a malformed one (-1) does not.
bool Installer::dialogConditionHolds(const DialogDesc* dialog) {
    return dialog != nullptr && EvaluateCondition(dialog->condition) != 0;
}

DialogDesc* Installer::currentSubDialogRecord() {
    DialogDesc* dialog = GetDialog(currentDialog_, -1);
    if (!hasSubDialogs(dialog) || currentSubDialog_ < 0) return nullptr;
    return GetDialog(currentDialog_, currentSubDialog_);
}

bool Installer::currentPageIsFinish() {
    DialogDesc* dialog = GetDialog(currentDialog_, -1);
    return flagged(dialog, kSpecialFinish) ||
           (hasSubDialogs(dialog) && flagged(currentSubDialogRecord(), kSpecialFinish));
}

int32_t Installer::StartDialogs(InstallerUI* ui) {
    currentDialog_ = 0;
    currentSubDialog_ = -1;
    (void)SetDialog(0, ui);
    if (exitConfirmed_ != 0) return 0;
    if (hasSubDialogs(GetDialog(0, -1))) {
        currentSubDialog_ = 0;
        (void)SetSubDialog(0, 0, ui);
    }
    return 0;
}

void Installer::retainControlsOfCurrentPage(InstallerUI* ui) {
    const DialogDesc* leaving = GetDialog(currentDialog_, currentSubDialog_);
    if (leaving == nullptr) return;
    for (const String& name : leaving->retainList) ui->retainControl(name.c_str());
}

int32_t Installer::SetDialog(int32_t dialog, InstallerUI* ui) {
    if (ui == nullptr || dialog < 0 || dialog >= GetDialogCount()) return -1;
    retainControlsOfCurrentPage(ui);
    ui->commitFields(currentDialog_);
    ui->clearTasks();
    ui->destroySubDialog();
    EvaluateTriggers(ui, kTriggerOnLeave, currentDialog_, currentSubDialog_);
    currentDialog_ = dialog;
    currentSubDialog_ = -1;
    EvaluateTriggers(ui, kTriggerOnEnter, dialog, -1);
    ui->finishDialog(dialog);
    ui->showDialog(dialog);
    if (exitConfirmed_ != 0) return 0;
    return enterSpecialDialog(dialog, -1, ui, GetDialog(dialog, -1));
}

int32_t Installer::SetSubDialog(int32_t dialog, int32_t sub, InstallerUI* ui) {
    if (ui == nullptr || dialog < 0 || dialog >= GetDialogCount() || sub < 0) return -1;
    retainControlsOfCurrentPage(ui);
    ui->commitSubDialogFields(currentDialog_, currentSubDialog_);
    EvaluateTriggers(ui, kTriggerOnLeave, currentDialog_, currentSubDialog_);
    currentDialog_ = dialog;
    currentSubDialog_ = sub;
    EvaluateTriggers(ui, kTriggerOnEnter, dialog, sub);
    (void)SetTaskState(ui, dialog, sub, 1);
    ui->finishSubDialog(dialog, sub);
    ui->showSubDialog(dialog, sub);
    if (exitConfirmed_ != 0) return 0;
    return enterSpecialDialog(dialog, sub, ui, GetDialog(dialog, sub));
}

void Installer::ShiftDialog(InstallerUI* ui, int32_t steps) {
    if (steps >= 1) {
        (void)ShiftDialogNext(ui, steps);
    } else if (steps <= -1) {
        (void)ShiftDialogBack(ui, steps == INT32_MIN ? INT32_MAX : -steps);
    }
}

int32_t Installer::ShiftDialogNext(InstallerUI* ui, int32_t steps) {
    if (ui == nullptr) return -1;
    if (exitConfirmed_ != 0) return 0;
    if (currentPageIsFinish()) {
        finished_ = 1;
        return 0;
    }
    // The page being left must let the user go, unless its dialog takes its check lightly; a
    // failed check enters the page once more (which may refresh what it checks) and asks again.
    DialogDesc* dialog = GetDialog(currentDialog_, -1);
    if (dialog != nullptr && dialog->conditionObject && dialog->conditionObject->check(this, ui) == 0 &&
        !flagged(dialog, kSpecialWeakCondition)) {
        (void)SetDialog(currentDialog_, ui);
        if (exitConfirmed_ != 0) return 0;
        dialog = GetDialog(currentDialog_, -1);
        if (dialog != nullptr && dialog->conditionObject && dialog->conditionObject->check(this, ui) == 0) return -1;
    }
    DialogDesc* sub = currentSubDialogRecord();
    if (sub != nullptr && sub->conditionObject && sub->conditionObject->check(this, ui) == 0 &&
        !flagged(sub, kSpecialWeakCondition)) {
        if (exitConfirmed_ != 0) return 0;
        (void)SetSubDialog(currentDialog_, currentSubDialog_, ui);
        if (exitConfirmed_ != 0) return 0;
        sub = currentSubDialogRecord();
        if (sub != nullptr && sub->conditionObject && sub->conditionObject->check(this, ui) == 0) return -1;
    }

    int32_t candidate = currentDialog_;
    int32_t candidateSub = currentSubDialog_;
    while (steps > 0) {
        if (finished_ != 0 || exitConfirmed_ != 0) return 0;
        DialogDesc* target = GetDialog(candidate, -1);
        if (candidate >= GetDialogCount() || (hasSubDialogs(target) && candidateSub >= target->subDialogs.count())) {
            if (debugLog_ != nullptr)
                debugLog_->Printf("ERROR: Bad dialog next shifting. Current dialogs: (%d, %d) - Next dialogs: (%d, %d)",
                                  currentDialog_, currentSubDialog_, candidate, candidateSub);
            errors_ = 1;
            finished_ = 1;
            return 0;
        }
        if (currentPageIsFinish()) {
            finished_ = 1;
            return 0;
        }
        if (hasSubDialogs(target) && candidateSub < target->subDialogs.count() - 1) {
            ++candidateSub;
            if (!dialogConditionHolds(GetDialog(candidate, candidateSub))) continue;
            (void)SetTaskState(ui, currentDialog_, currentSubDialog_, HasErrors() != 0 ? 3 : 2);
            steps += SetSubDialog(candidate, candidateSub, ui);
        } else {
            ++candidate;
            candidateSub = 0;
            target = GetDialog(candidate, -1);
            // Past the last dialog the next pass reports the shift as bad.
            if (target == nullptr || !dialogConditionHolds(target)) continue;
            steps += SetDialog(candidate, ui);
            if (exitConfirmed_ != 0) return 0;
            if (hasSubDialogs(target)) steps += SetSubDialog(candidate, 0, ui);
        }
        // A page whose condition object is satisfied does not take a step; one that is not
        // keeps the user there.
        target = GetDialog(candidate, -1);
        if (target != nullptr && target->conditionObject) {
            if (target->conditionObject->check(this, ui) == 0) return 0;
            ++steps;
        }
        if (hasSubDialogs(target)) {
            DialogDesc* targetSub = GetDialog(candidate, candidateSub);
            if (targetSub != nullptr && targetSub->conditionObject) {
                if (targetSub->conditionObject->check(this, ui) == 0) return 0;
                ++steps;
            }
        }
        --steps;
    }
    return 0;
}

int32_t Installer::ShiftDialogBack(InstallerUI* ui, int32_t steps) {
    if (ui == nullptr) return -1;
    int32_t dialog = currentDialog_;
    int32_t sub = currentSubDialog_;
    while (steps > 0) {
        DialogDesc* record = GetDialog(dialog, -1);
        if (dialog < 0 || (hasSubDialogs(record) && sub < 0)) {
            if (debugLog_ != nullptr)
                debugLog_->Printf("ERROR: Bad dialog back shifting. Current dialog: %d, current subdialog: %d",
                                  currentDialog_, currentSubDialog_);
            errors_ = 1;
            finished_ = 1;
            return 0;
        }
        if (hasSubDialogs(record) && sub > 0) {
            (void)SetTaskState(ui, dialog, sub, 0);
            --sub;
            if (dialogConditionHolds(GetDialog(dialog, sub)) && --steps == 0) {
                (void)SetSubDialog(dialog, sub, ui);
                return 0;
            }
            continue;
        }
        --dialog;
        record = GetDialog(dialog, -1);
        // Before the first dialog the next pass reports the shift as bad.
        if (record == nullptr) continue;
        sub = record->subDialogs.count() - 1;
        bool accepted = dialogConditionHolds(record) &&
                        (!hasSubDialogs(record) || dialogConditionHolds(GetDialog(dialog, sub)));
        if (accepted && --steps == 0) {
            (void)SetDialog(dialog, ui);
            if (hasSubDialogs(record)) (void)SetSubDialog(dialog, sub, ui);
            return 0;
        }
    }
    return 0;
}

int32_t Installer::ConfirmExit(InstallerUI* ui) {
    if (ui == nullptr) return -1;
    if (ui->confirmCancel()) exitConfirmed_ = 1;
    return 0;
}

int32_t Installer::CheckDialogCondition(InstallerUI* ui) {
    DialogDesc* dialog = GetDialog(currentDialog_, -1);
    if (dialog == nullptr) return 0;
    DialogDesc* page = dialog;
    if (hasSubDialogs(dialog)) {
        page = GetDialog(currentDialog_, currentSubDialog_);
        if (currentSubDialog_ < 0 || page == nullptr) return 0;
    }
    if (!page->conditionObject) return 2;
    bool passed = page->conditionObject->check(this, ui) != 0;
    setControlVariable(kControlDlgCondition, passed ? "1" : "0");
    return passed ? 1 : 0;
}

void Installer::setControlVariable(int32_t which, const char* value) {
    if (which < 0 || which >= kControlVariableCount || controlVariableNames_[which][0] == '\0') return;
    (void)SetVariable(controlVariableNames_[which], value);
}
