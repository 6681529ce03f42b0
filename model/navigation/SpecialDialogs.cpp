// Entering a dialog whose name is one of the reserved operation names runs that operation. This
// build has the operations that need nothing of the installation itself: the final summary of
// "Finish" and "BadFinish", the running-programs check of "RunningApps", "PostInstall" and
// "EmbeddedInstall" (whose installation fails until installations exist). Every other
// operation is not in this build, and its dialog ends the walk as a failure: going on would
// show the final page of an installation that did nothing.
#include <cstring>

#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"

namespace {

// Compared exactly, with case: a dialog named "copyprogress" is an ordinary dialog.
constexpr const char* kOperationsNotInBuild[] = {
    "Uninstall",          "CopyProgress",        "RevertInstallation", "RevertUninstallation",
    "RegisterApplication", "UnregisterApplication", "CleanupDetails",   "InstallationCleanup",
    "PreUninstall",       "ExternalUninstall",
};

bool isOperationNotInBuild(const char* name) {
    for (const char* operation : kOperationsNotInBuild) {
        if (std::strcmp(name, operation) == 0) return true;
    }
    return false;
}

}  // namespace

void Installer::failOperationNotInBuild(InstallerUI* ui, const char* operation) {
    if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Operation dialog \"%s\" is not in this build", operation);
    char message[512];
    (void)formatToBuffer(message, sizeof(message), "The operation \"%s\" is not in this build.", operation);
    ui->showMessage(message, nullptr, InstallerUI::kMessageError, 0);
    errors_ = 1;
    ui->setExitCode(-1);
    finished_ = 1;
}

template <class Operation>
void Installer::runOperation(InstallerUI* ui, int32_t dialog, int32_t sub, bool& controlsDecided,
                             Operation operation) {
    if (!controlsDecided) ui->showControls(dialog, sub, true);
    controlsDecided = true;
    (void)SetState(kStateOperation);
    ui->updateNavigation(dialog, sub);
    errors_ = operation();
    (void)SetState(kStateReady);
    ui->updateNavigation(dialog, sub);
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
    if (debugLog_ != nullptr) debugLog_->Printf("Setting dialog \"%s\" (%d, %d)", record->name, dialog, sub);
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

    const char* name = record->name;
    bool postInstalled = false;
    if (std::strcmp(name, "Finish") == 0 || std::strcmp(name, "BadFinish") == 0) {
        if (!controlsDecided) ui->showControls(dialog, sub, true);
        controlsDecided = true;
        if (messageList_ != nullptr && messageList_->count() > 0) {
            char title[64];
            (void)formatToBuffer(title, sizeof(title), "%s errors summary:",
                                 openActionLog_ != nullptr ? "Uninstallation" : "Installation");
            messageList_->printTo(ui, title);
        }
    } else if (std::strcmp(name, "RunningApps") == 0) {
        runRunningAppsDialog(dialog, sub, ui, record, controlsDecided);
    } else if (std::strcmp(name, "PostInstall") == 0) {
        postInstalled = postInstall(ui) == 0;
    } else if (std::strcmp(name, "EmbeddedInstall") == 0) {
        runOperation(ui, dialog, sub, controlsDecided, [&]() { return installEmbeddedOf(ui, *record); });
    } else if (isOperationNotInBuild(name)) {
        failOperationNotInBuild(ui, name);
    }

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
