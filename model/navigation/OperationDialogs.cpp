// The operations of the operation dialogs that run one engine operation each: the removal of
// earlier installations ("Uninstall"), the installation or uninstallation ("CopyProgress"), the
// revert of an installation just made ("RevertInstallation") and the product's uninstall entry
// ("RegisterApplication", "UnregisterApplication"). Each gives its result: 0 when it succeeded.
#include <cstdio>
#include <cstring>

#include "model/ControlVariable.h"
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/MessageList.h"
#include "support/strings/String.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

// The room of the product's full name that the uninstall entry is named by.
constexpr int32_t kEntryNameRoom = 1024;

}  // namespace

int32_t Installer::removeLegacyApplicationsOf(InstallerUI* ui) {
    // The installation run removes them too when no dialog did: the removal runs once.
    if (legacyUninstalled_ != 0) return 0;
    int32_t result = 0;
    try {
        result = uninstallLegacyApplications(ui);
    } catch (const GenericError& failure) {
        const char* text = failure.getText();
        // Unless the message list writes it there itself.
        const bool echoed = messageList_ != nullptr && messageList_->echoes();
        if (debugLog_ != nullptr && !echoed) debugLog_->Printf("%s", text);
        ui->appendLog(text, true);
        if (messageList_ != nullptr) (void)messageList_->add(text);
        result = 1;
    }
    if (result != 0) setControlVariable(kControlUninstallError, "1");
    return result;
}

int32_t Installer::copyProgressOf(InstallerUI* ui) {
    normalizeDirectoryVariables();
    return openActionLog_ != nullptr ? uninstall(ui, nullptr) : install(ui);
}

int32_t Installer::revertInstallationOf(InstallerUI* ui) {
    if (debugLog_ != nullptr) debugLog_->Printf("Reverting installation!");
    char backupPath[kPathSize] = {};
    char logPath[kPathSize] = {};
    const bool hasBackup = GetInstallBackupFile(backupPath, kPathSize) == 0;
    const bool hasLog = GetInstallLogFile(logPath, kPathSize) == 0 && logPath[0] != '\0';
    int32_t outcome = 1;
    if (openActionLog_ == nullptr && hasLog && pathExists(logPath)) {
        // The uninstallation reads a copy: the log stays whole whatever the replay does.
        char copy[kPathSize] = {};
        if (GetTempFileName(copy, kPathSize) != 0) copy[0] = '\0';
        // Back out of uninstall mode and the copy gone on every way out, an exception included.
        struct Revert {
            Installer& engine;
            const char* copy;
            ~Revert() {
                if (engine.openActionLog_ != nullptr) std::fclose(engine.openActionLog_);
                engine.openActionLog_ = nullptr;
                if (copy[0] != '\0') (void)InstallerFileUtils::removeFile(copy);
            }
        } revert{*this, copy};
        if (copy[0] == '\0' || !copyFile(logPath, copy)) {
            reportFailure("ERROR: Unable to copy the installation log file for temporary use (%s)!", logPath);
        } else {
            openActionLog_ = InstallerFileUtils::openFile(copy, "rb");
            if (openActionLog_ != nullptr) {
                if (debugLog_ != nullptr) debugLog_->Printf("Uninstalling current installation (Revert)");
                outcome = uninstall(ui, hasBackup && backupPath[0] != '\0' ? backupPath : nullptr);
            }
        }
    }
    return outcome | revertUninstall(ui);
}

int32_t Installer::registerApplicationOf() {
    if (openActionLog_ != nullptr) {
        if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Tried to register application during uninstallation");
        return 1;
    }
    ScopedErrorChain error;
    registerApplication(error.out());
    if (!error) return 0;
    const String text = errorChainToText(error.get());
    const char* shown = text.c_str() != nullptr && text.c_str()[0] != '\0' ? text.c_str() : "<Unknown>";
    if (debugLog_ != nullptr) debugLog_->Printf("ERROR: RegisterApplication failed: %s", shown);
    return 1;
}

int32_t Installer::unregisterApplicationOf() {
    if (openActionLog_ == nullptr) return 0;
    char name[kEntryNameRoom] = {};
    if (GetFullName(name, kEntryNameRoom) != 0) return 1;
    // The entry runs the uninstall command that finishes the removal; the run has failed already.
    if (removalIncomplete_) {
        if (debugLog_ != nullptr) debugLog_->Printf("The uninstall entry of %s stays: the removal is incomplete", name);
        return 0;
    }
    // A name that fills its room may have been cut, and the entry of the cut name may be
    // another product's.
    if (std::strlen(name) >= static_cast<size_t>(kEntryNameRoom - 2)) {
        reportFailure("ERROR: The product's full name is too long to find its uninstall entry (%.64s...)", name);
        return 1;
    }
    return unregisterApplication(name) ? 0 : 1;
}
