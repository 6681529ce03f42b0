// The task list of a dialog with sub-dialogs: one task per child of its TaskList element, or,
// without one, per child of its SubDialogs element.
#include "model/Installer.h"

int32_t Installer::readTaskList(DialogDesc& dialog) {
    if ((dialog.specialFlags & kSpecialHasSubDialogs) == 0) return -1;
    int32_t list = -1;
    if (description_.GetTag(dialog.tagIndex) != nullptr) {
        list = description_.FindChild(dialog.tagIndex, "TaskList", -1);
        if (list < 0) list = description_.FindChild(dialog.tagIndex, "SubDialogs", -1);
    }
    if (list < 0) {
        if (debugLog_ != nullptr)
            debugLog_->Printf("ERROR: Could NOT find <TaskList> nor <SubDialogs> tag! (parent: %s)", dialog.name.c_str());
        return -1;
    }
    GrowableArray<int32_t> children;
    static_cast<void>(description_.GetChildren(list, children));
    for (int32_t child : children) {
        auto attribute = [this, child](const char* name) { return description_.GetAttribute(child, name); };
        DialogTaskDesc task;
        task.set(description_.GetTag(child)->name, attribute("CurrentLabel"), attribute("FinishLabel"),
                 attribute("UnreachedLabel"), attribute("ShowCondition"), attribute("EnableCondition"));
        static_cast<void>(dialog.tasks.append(task));
    }
    return 0;
}
