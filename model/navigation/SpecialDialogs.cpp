// Entering a dialog whose name is one of the reserved operation names runs that operation: the
// installation and the uninstallation, their reverts, the registration of the uninstall entry,
// the cleanup log, the checks for running programs and other products, the end of the
// installation and the final summary. An operation that fails records it in the run's error
// state, which keeps it until that same dialog runs its operation again with success; the
// dialogs go on, and the front ends choose the final page and the run's result from it.
#include <cstring>

#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"

namespace {

enum class Operation {
    kUninstall,
    kCopyProgress,
    kRevertInstallation,
    kRevertUninstallation,
    kRegisterApplication,
    kUnregisterApplication,
    kCleanupDetails,
    kInstallationCleanup,
    kPreUninstall,
    kPostInstall,
    kRunningApps,
    kExternalUninstall,
    kFinish,
    kBadFinish,
    kEmbeddedInstall,
    kNone,
};

// Compared exactly, with case, in this order: a dialog named "copyprogress" is an ordinary
// dialog.
constexpr const char* kOperationNames[] = {
    "Uninstall",           "CopyProgress",          "RevertInstallation", "RevertUninstallation",
    "RegisterApplication", "UnregisterApplication", "CleanupDetails",     "InstallationCleanup",
    "PreUninstall",        "PostInstall",           "RunningApps",        "ExternalUninstall",
    "Finish",              "BadFinish",             "EmbeddedInstall",
};
static_assert(sizeof kOperationNames / sizeof kOperationNames[0] == static_cast<size_t>(Operation::kNone));

Operation operationNamed(const char* name) {
    for (size_t i = 0; i < sizeof kOperationNames / sizeof kOperationNames[0]; ++i) {
        if (std::strcmp(name, kOperationNames[i]) == 0) return static_cast<Operation>(i);
    }
    return Operation::kNone;
}

}  // namespace

template <class Work>
int32_t Installer::runOperation(InstallerUI* ui, int32_t dialog, int32_t sub, bool& controlsDecided, Work work) {
    if (!controlsDecided) ui->showControls(dialog, sub, true);
    controlsDecided = true;
    (void)SetState(kStateOperation);
    ui->updateNavigation(dialog, sub);
    const int32_t result = work();
    (void)SetState(kStateReady);
    ui->updateNavigation(dialog, sub);
    return result;
}

void Installer::recordOperation(int32_t dialog, int32_t sub, int32_t result) {
    const bool failedBefore = HasErrors() != 0;
    // The dialog's earlier failure goes; the ones after it move up.
    int32_t kept = 0;
    for (int32_t i = 0; i < operationFailures_.count(); ++i) {
        const OperationFailure failure = operationFailures_[i];
        if (failure.dialog != dialog || failure.sub != sub) operationFailures_[kept++] = failure;
    }
    (void)operationFailures_.setCount(kept);
    // Exhausted memory keeps the failure in the flag of the run as a whole.
    if (result != 0 && !operationFailures_.append(OperationFailure{dialog, sub, result})) errors_ = result;
    const bool failed = HasErrors() != 0;
    if (failed == failedBefore) return;
    setControlVariable(openActionLog_ != nullptr ? kControlUninstallError : kControlInstallError, failed ? "1" : "0");
}

int32_t Installer::installEmbeddedOf(InstallerUI* ui, const DialogDesc& record) {
    normalizeDirectoryVariables();
    const char* alias = record.installerAlias.c_str();
    if (alias == nullptr || alias[0] == '\0') {
        if (debugLog_ != nullptr) debugLog_->Alert("A \"EmbeddedInstall\" dialog without specified \"InstallerAlias\" attribute");
        return -1;
    }
    ScopedErrorChain error;
    installEmbedded(error.out(), alias, ui);
    if (!error) return 0;
    if (debugLog_ != nullptr) debugLog_->Printf("%s", errorChainToText(error.get()).c_str());
    return error.code();
}

int32_t Installer::enterSpecialDialog(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record) {
    if (ui == nullptr || record == nullptr) return 0;
    if (debugLog_ != nullptr) debugLog_->Printf("Setting dialog \"%s\" (%d, %d)", record->name.c_str(), dialog, sub);
    setControlVariable(kControlDlgCondition, "0");

    // Once shown (or deliberately left hidden) by an operation, the controls are decided and
    // not shown again at the end.
    bool controlsDecided = false;
    const bool busy = (record->specialFlags & kSpecialBusy) != 0;
    if (busy) {
        (void)SetState(kStateBusy);
        ui->updateNavigation(dialog, sub);
        ui->showControls(dialog, sub, true);
        EvaluateTriggers(ui, kTriggerOnSpecialDialog, dialog, sub);
        controlsDecided = true;
    }
    const bool postInstalled = runSpecialOperation(dialog, sub, ui, record, controlsDecided);

    if (!controlsDecided) ui->showControls(dialog, sub, true);
    if (busy && GetState() == kStateBusy) {
        (void)SetState(kStateReady);
        ui->updateNavigation(dialog, sub);
    }
    if ((record->specialFlags & kSpecialAutoNext) == 0) return postInstalled ? 1 : 0;
    const char* autoCondition = record->autoCondition.c_str();
    if (autoCondition == nullptr || autoCondition[0] == '\0') return 1;
    return EvaluateCondition(autoCondition) != 0 ? 1 : 0;
}

bool Installer::runSpecialOperation(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record,
                                    bool& controlsDecided) {
    auto showControls = [&]() {
        if (!controlsDecided) ui->showControls(dialog, sub, true);
        controlsDecided = true;
    };

    bool postInstalled = false;
    switch (operationNamed(record->name)) {
        case Operation::kUninstall: {
            // The removal runs once per installer: entered again, the page runs nothing, and
            // what the removal gave still counts.
            const bool removedBefore = legacyUninstalled_ != 0;
            const int32_t result =
                runOperation(ui, dialog, sub, controlsDecided, [&]() { return removeLegacyApplicationsOf(ui); });
            if (!removedBefore) recordOperation(dialog, sub, result);
            break;
        }
        case Operation::kCopyProgress:
            recordOperation(dialog, sub,
                            runOperation(ui, dialog, sub, controlsDecided, [&]() { return copyProgressOf(ui); }));
            break;
        case Operation::kRevertInstallation: {
            // The revert puts back what was there before: an installation that failed is still
            // a failed run, however well the revert went.
            const bool failedBefore = HasErrors() != 0 || installError_ != 0;
            recordOperation(dialog, sub, runOperation(ui, dialog, sub, controlsDecided, [&]() {
                                const int32_t outcome = revertInstallationOf(ui);
                                return outcome != 0 ? outcome : failedBefore ? 1 : 0;
                            }));
            break;
        }
        case Operation::kRevertUninstallation:
            recordOperation(dialog, sub,
                            runOperation(ui, dialog, sub, controlsDecided, [&]() { return revertUninstall(ui); }));
            break;
        case Operation::kRegisterApplication:
            controlsDecided = true;
            recordOperation(dialog, sub, registerApplicationOf());
            break;
        case Operation::kUnregisterApplication:
            controlsDecided = true;
            recordOperation(dialog, sub, unregisterApplicationOf());
            break;
        case Operation::kCleanupDetails:
            showCleanupLog(ui);
            showControls();
            break;
        case Operation::kInstallationCleanup:
            recordOperation(dialog, sub,
                            runOperation(ui, dialog, sub, controlsDecided, [&]() { return processCleanupLog(ui); }));
            break;
        case Operation::kPreUninstall:
            showControls();
            recordOperation(dialog, sub, prepareUninstall(ui, nullptr));
            break;
        case Operation::kPostInstall:
            postInstalled = postInstall(ui) == 0;
            break;
        case Operation::kRunningApps:
            runRunningAppsDialog(dialog, sub, ui, record, controlsDecided);
            break;
        case Operation::kExternalUninstall:
            runExternalUninstallDialog(dialog, sub, ui, record, controlsDecided);
            break;
        case Operation::kFinish:
        case Operation::kBadFinish:
            showControls();
            if (messageList_ != nullptr && messageList_->count() > 0) {
                char title[64];
                (void)formatToBuffer(title, sizeof(title), "%s errors summary:",
                                     openActionLog_ != nullptr ? "Uninstallation" : "Installation");
                messageList_->printTo(ui, title);
            }
            break;
        case Operation::kEmbeddedInstall:
            recordOperation(dialog, sub, runOperation(ui, dialog, sub, controlsDecided,
                                                      [&]() { return installEmbeddedOf(ui, *record); }));
            break;
        case Operation::kNone:
            break;
    }
    return postInstalled;
}
