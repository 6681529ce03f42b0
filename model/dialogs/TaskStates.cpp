// The states of a dialog's task list as the front end shows them: the stored state of each task
// with the label that goes with it, and a task whose EnableCondition fails shown disabled.
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/strings/CString.h"

namespace {

// The label of a shown state; CurrentLabel stands in for an empty one.
const char* labelOf(const DialogTaskDesc& task, int32_t shown) {
    const char* label;
    switch (shown) {
        case DialogTaskDesc::kStateAhead:
        case DialogTaskDesc::kStateDisabled: label = task.unreachedLabel; break;
        case DialogTaskDesc::kStateCurrent: label = task.currentLabel; break;
        case DialogTaskDesc::kStateDone:
        case DialogTaskDesc::kStateDoneWithErrors: label = task.finishLabel; break;
        default: return "";
    }
    return label[0] != '\0' ? label : task.currentLabel;
}

}  // namespace

int32_t Installer::SetTaskState(InstallerUI* ui, int32_t dialog, int32_t task, int32_t state) {
    if (ui == nullptr || dialog < 0 || dialog >= dialogs_.count()) return -1;
    GrowableArray<DialogTaskDesc>& tasks = dialogs_[dialog].tasks;
    if (task < 0 || task >= tasks.count()) return 0;
    DialogTaskDesc& entry = tasks[task];
    // Disabled is how a task is shown, never what it is.
    if (state != DialogTaskDesc::kStateDisabled) entry.state = state;
    int32_t shown = state;
    if (state == DialogTaskDesc::kStateAhead && EvaluateCondition(entry.enableCondition) == 0)
        shown = DialogTaskDesc::kStateDisabled;
    char label[DialogTaskDesc::kTextSize];
    copyBounded(label, labelOf(entry, shown), sizeof label);
    ui->setTaskState(entry.name, label, shown);
    return 0;
}

int32_t Installer::UpdateTasks(InstallerUI* ui) {
    if (currentDialog_ < 0 || currentDialog_ >= dialogs_.count()) return 0;
    const int32_t count = dialogs_[currentDialog_].tasks.count();
    // The tasks up to the current one are done or current: only those ahead can be disabled.
    for (int32_t task = currentSubDialog_ < 0 ? 0 : currentSubDialog_ + 1; task < count; ++task) {
        const DialogTaskDesc& entry = dialogs_[currentDialog_].tasks[task];
        if (entry.enableCondition[0] == '\0') continue;
        const bool enabled = EvaluateCondition(entry.enableCondition) != 0;
        SetTaskState(ui, currentDialog_, task, enabled ? entry.state : DialogTaskDesc::kStateDisabled);
    }
    return 0;
}
