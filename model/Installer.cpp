#include "model/Installer.h"

#include <new>

#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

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

DialogDesc* Installer::GetExitConfirmationDialog() {
    return hasExitConfirmation_ != 0 ? &exitConfirmationDialog_ : nullptr;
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

// Until the code they stand on exists, these engine bodies fail without touching anything:
// the file operations (modifyFile, undoFileModification, copyFile).
bool Installer::modifyFile(const char*, const char*, int32_t, char*, int32_t, InstallerUI*) { return false; }
bool Installer::undoFileModification(const char*, InstallerUI*) { return false; }
bool Installer::copyFile(const char*, const char*) { return false; }
