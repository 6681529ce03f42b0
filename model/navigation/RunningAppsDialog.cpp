// The "RunningApps" dialog: the programs that must not run while the installation goes on. Its
// children run in document order: TerminateApp stops a program at once, TerminateSequence runs
// the actions of a RunFiles tag, and TestApp fills the one running-programs condition of the
// process, which every RunningApps dialog shares and which keeps the navigation blocked until
// the programs end.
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
        const char* text = tag->text != nullptr ? tag->text : "";
        const bool test = equalsIgnoringCase(name, "TestApp");
        const bool terminate = equalsIgnoringCase(name, "TerminateApp");
        const bool sequence = equalsIgnoringCase(name, "TerminateSequence") && text[0] != '\0';
        if (!test && !terminate && !sequence) continue;
        const char* applies = description_.GetAttribute(child, "Condition");
        if (applies != nullptr && EvaluateCondition(applies) == 0) continue;
        if (sequence) {
            (void)RunFiles(ui, text);
            continue;
        }
        // A directory cut to fit would widen the match to the programs of a folder above it.
        char directory[kPathSize] = {};
        if (const char* expression = description_.GetAttribute(child, "Directory")) {
            if (ExpandString(expression, directory, kPathSize, 0) > kPathSize) {
                reportFailure("ERROR: The Directory of %s \"%s\" is longer than %d characters; it is passed over", name,
                              text, kPathSize - 1);
                continue;
            }
        }
        const char* where = directory[0] != '\0' ? directory : nullptr;
        if (terminate) {
            const char* service = description_.GetAttribute(child, "Service");
            const int32_t mode = service != nullptr && equalsIgnoringCase(service, "true")
                                     ? kStopAsService
                                     : kStopAtOnce;
            (void)stopApp(text, mode, where);
            continue;
        }
        RunningAppEntry entry;
        entry.application.assign(text);
        if (where != nullptr) entry.directory.assign(where);
        (void)condition->entries.append(entry);
    }

    const bool anyRunning = condition->check(this, ui) == 0;
    if (anyRunning) {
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
