#include "model/Installer.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "host/File.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"

Installer::Installer() {
    diskSpaceEvaluator_.setInstaller(this);
    // The reservations spare the first readings their growth; without them the lists grow
    // when they are filled.
    if (fileSets_.setCount(kReservedFileSets, true)) (void)fileSets_.setCount(0);
    if (files_.setCount(kReservedFiles, true)) (void)files_.setCount(0);
    messageList_ = new (std::nothrow) MessageList();
    if (messageList_ == nullptr) throw std::bad_alloc();
    ownsMessageList_ = true;
    conditionBuffer_ = allocateHeapBlock<char>(kConditionBufferSize);
    if (conditionBuffer_ == nullptr) {
        // The destructor does not run for an object that was never made.
        delete messageList_;
        throw std::bad_alloc();
    }
    conditionBuffer_[0] = '\0';
    conditionBufferSize_ = kConditionBufferSize;
}

Installer::~Installer() {
    if (ownsMessageList_) delete messageList_;
    for (Installer* embedded : embeddedInstallers_) delete embedded;
}

void Installer::beginProductRun(ErrorChain** error, InstallerUI*, const char*) { ErrorChain::release(error); }

void Installer::endProductRun(bool) {}

void Installer::setMessageList(MessageList* list) {
    if (list == messageList_) return;
    if (ownsMessageList_) delete messageList_;
    messageList_ = list;
    ownsMessageList_ = false;
}

void Installer::setDebugLog(PFileConsole* log, int32_t level) {
    debugLog_ = log;
    debugLevel_ = level;
}

void Installer::reportFailure(const char* format, ...) {
    char line[MessageList::kEntrySize];
    va_list args;
    va_start(args, format);
    (void)formatToBufferV(line, sizeof line, format, args);
    va_end(args);
    const bool echoed = messageList_ != nullptr && messageList_->echoes();
    if (debugLog_ != nullptr && !echoed) debugLog_->Printf("%s", line);
    if (messageList_ != nullptr) (void)messageList_->add(line);
}

void Installer::reportUnavailable(const char* operation) {
    ++unavailableReports_;
    reportFailure("ERROR: %s is not available in this build", operation);
}

void Installer::reportUnavailable(ErrorChain** error, const char* operation) {
    reportUnavailable(operation);
    makeError(error, operation, -1, "ERROR: %s is not available in this build", operation);
}

void Installer::throwUnavailable(const char* operation) {
    reportUnavailable(operation);
    throw InstallerError("ERROR: %s is not available in this build", operation);
}

DialogDesc* Installer::GetExitConfirmationDialog() {
    return hasExitConfirmation_ != 0 ? &exitConfirmationDialog_ : nullptr;
}

DialogDesc* Installer::GetDialog(int32_t dialog, int32_t sub) {
    if (dialog < 0 || dialog >= dialogs_.count()) return nullptr;
    DialogDesc& found = dialogs_[dialog];
    if (sub < 0) return &found;
    return sub < found.subDialogs.count() ? &found.subDialogs[sub] : nullptr;
}

int32_t Installer::GetDialogCount() { return dialogs_.count(); }
int32_t Installer::GetCurrentDialog() { return currentDialog_; }
int32_t Installer::GetCurrentSubDialog() { return currentSubDialog_; }
DiskSpaceEvaluator* Installer::GetDiskSpaceEvaluator() { return &diskSpaceEvaluator_; }

int32_t Installer::SetState(int32_t state) {
    runState_ = state;
    return 0;
}

int32_t Installer::GetState() { return runState_; }
bool Installer::HasColourTheme() { return skin_ != 0; }

uint32_t Installer::GetThemeColour(int32_t index) { return theme_.colour(index); }

int32_t Installer::uninstallOtherApplication(InstallerUI*, const char*, const char*, bool) { return -1; }
bool Installer::hasUninstallEntry(const char*, int32_t) { return false; }
int32_t Installer::findApplicationsByPublisher(GrowableArray<String>*, const char*, const char*, int32_t) { return 0; }
bool Installer::runExternalUninstaller(const char*, int32_t, InstallerUI*, const char*) { return true; }
void Installer::registerApplication(ErrorChain** error) { ErrorChain::release(error); }
bool Installer::unregisterApplication(const char*) { return true; }
void Installer::afterFileInstalled(const char*, const InstallFileDesc&) {}
int32_t Installer::getActionLogPath(const char*, char*, int32_t) { return 0; }

// The copy is written beside the destination and renamed over it only once it is whole, so a
// copy that fails half-way (a full disk, a source that cannot be read to its end) leaves the
// destination as it was instead of destroyed. It is not flushed to the disk: a killed process
// still leaves the old file or the new one whole, and every copy this engine makes (a log read
// by an uninstallation, a file set aside for a revert, the uninstaller's own executable for its
// child) is written without waiting for the disk, as the installation's files are.
bool Installer::copyFile(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) return false;
    return host::copyFileContents(from, to, host::kReplaceUnflushed).ok();
}

void Installer::checkActionLog(ErrorChain** error, const char*) { ErrorChain::release(error); }

int32_t Installer::loadActionLogVariables() {
    reportUnavailable("Installer::loadActionLogVariables");
    return -1;
}

void Installer::loadPreviousInstallationVariables(const char*) {
    throwUnavailable("Installer::loadPreviousInstallationVariables");
}
