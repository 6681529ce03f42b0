// What a front end reads of the dialog model: sizes, counts and the elements of a dialog or of
// one of its sub-dialogs, the task list, and the navigation's flags. Out of range gives the
// neutral answer of each accessor, never a record of another dialog.
#include "model/Installer.h"

namespace {

// A pointer to the element inside the list, or null for an index outside 0 to count - 1. It refers
// to the model's own record, so what a caller writes through it changes the model.
template <class Element>
Element* elementAt(GrowableArray<Element>& list, int32_t index) {
    return index >= 0 && index < list.count() ? &list[index] : nullptr;
}

}  // namespace

// The -1 passed as the sub-dialog asks for the dialog itself. As a result, -1 means that there is
// no such dialog.
int32_t Installer::GetDialogWidth(int32_t dialog) {
    const DialogDesc* found = GetDialog(dialog, -1);
    return found != nullptr ? found->width : -1;
}

int32_t Installer::GetDialogHeight(int32_t dialog) {
    const DialogDesc* found = GetDialog(dialog, -1);
    return found != nullptr ? found->height : -1;
}

// A missing dialog counts as having none, so a loop up to this count simply does not run.
int32_t Installer::GetSubDialogCount(int32_t dialog) {
    const DialogDesc* found = GetDialog(dialog, -1);
    return found != nullptr ? found->subDialogs.count() : 0;
}

// sub picks whose controls are counted: a sub-dialog's, or the dialog's own with -1. GetControl
// must be given the same pair for its indexes to match this count.
int32_t Installer::GetControlCount(int32_t dialog, int32_t sub) {
    const DialogDesc* found = GetDialog(dialog, sub);
    return found != nullptr ? found->controls.count() : 0;
}

int32_t Installer::GetButtonCount(int32_t dialog, int32_t sub) {
    const DialogDesc* found = GetDialog(dialog, sub);
    return found != nullptr ? found->buttons.count() : 0;
}

int32_t Installer::GetFieldCount(int32_t dialog, int32_t sub) {
    const DialogDesc* found = GetDialog(dialog, sub);
    return found != nullptr ? found->fields.count() : 0;
}

DialogControlDesc* Installer::GetControl(int32_t dialog, int32_t index, int32_t sub) {
    DialogDesc* found = GetDialog(dialog, sub);
    return found != nullptr ? elementAt(found->controls, index) : nullptr;
}

DialogButtonDesc* Installer::GetButton(int32_t dialog, int32_t index, int32_t sub) {
    DialogDesc* found = GetDialog(dialog, sub);
    return found != nullptr ? elementAt(found->buttons, index) : nullptr;
}

DialogFieldDesc* Installer::GetField(int32_t dialog, int32_t index, int32_t sub) {
    DialogDesc* found = GetDialog(dialog, sub);
    return found != nullptr ? elementAt(found->fields, index) : nullptr;
}

// Unlike the other counts, this one tells a missing dialog (-1) from a dialog without tasks (0),
// so a caller must not use it as a size unchecked.
int32_t Installer::GetTaskCount(int32_t dialog) {
    const DialogDesc* found = GetDialog(dialog, -1);
    return found != nullptr ? found->tasks.count() : -1;
}

DialogTaskDesc* Installer::GetTask(int32_t dialog, int32_t index) {
    DialogDesc* found = GetDialog(dialog, -1);
    return found != nullptr ? elementAt(found->tasks, index) : nullptr;
}

int32_t Installer::IsExitConfirmed() { return exitConfirmed_; }
int32_t Installer::IsFinished() { return finished_; }
// The most recent operation failure decides: after failures with results 5 and then 7 this gives
// 7. Only when no failure is recorded does errors_ count.
int32_t Installer::HasErrors() {
    const int32_t count = operationFailures_.count();
    return count > 0 ? operationFailures_[count - 1].result : errors_;
}
