// The "RunningApps" dialog: the programs that must not run while the installation goes on. Its
// TestApp children fill the one running-programs condition of the process, which every
// RunningApps dialog shares and which keeps the navigation blocked until the programs end.
// Stopping programs (TerminateApp) and running actions (TerminateSequence) are not in this build.
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "model/dialogs/RunningAppsCondition.h"
#include "support/containers/CountedPtr.h"
#include "support/strings/CString.h"

namespace {

// Created at the first entry of a RunningApps dialog and released at process exit.
CountedPtr<DlgCondition>& sharedRunningAppsCondition() {
    static CountedPtr<DlgCondition> shared;
    return shared;
}

}  // namespace

void Installer::runRunningAppsDialog(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record,
                                     bool& controlsDecided) {
    CountedPtr<DlgCondition>& shared = sharedRunningAppsCondition();
    if (!shared) shared = CountedPtr<DlgCondition>(new RunningAppsCondition());
    auto* condition = static_cast<RunningAppsCondition*>(shared.get());
    (void)condition->entries.setCount(0);

    GrowableArray<int32_t> children;
    if (record->tagIndex >= 0) (void)description_.GetChildren(record->tagIndex, children);
    for (int32_t child : children) {
        const PXMLTag* tag = description_.GetTag(child);
        const char* name = tag->name;
        const bool test = equalsIgnoringCase(name, "TestApp");
        const bool terminate = equalsIgnoringCase(name, "TerminateApp");
        const bool sequence = equalsIgnoringCase(name, "TerminateSequence") && tag->text != nullptr && tag->text[0];
        if (!test && !terminate && !sequence) continue;
        const char* applies = description_.GetAttribute(child, "Condition");
        if (applies != nullptr && EvaluateCondition(applies) == 0) continue;
        if (!test) {
            failOperationNotInBuild(ui, terminate ? "RunningApps/TerminateApp" : "RunningApps/TerminateSequence");
            return;
        }
        RunningAppEntry entry;
        entry.application.assign(tag->text != nullptr ? tag->text : "");
        if (const char* directory = description_.GetAttribute(child, "Directory")) {
            char expanded[kPathSize];
            (void)ExpandString(directory, expanded, sizeof expanded, 0);
            entry.directory.assign(expanded);
        }
        (void)condition->entries.append(entry);
    }

    const bool held = condition->check(this, ui) == 0;
    if (held) {
        if (ui->isGraphical() == 0)
            condition->report(ui, "The installation can not continue, because the processes listed above are running.");
        if (debugLog_ != nullptr) debugLog_->Printf("Running applications found");
        if (!controlsDecided) ui->showControls(dialog, sub, true);
        (void)SetState(kStateCheckFailed);
        ui->updateNavigation(dialog, sub);
    }
    controlsDecided = true;
    // The front end keeps testing this dialog's condition until the programs have ended.
    record->conditionObject = shared;
}
