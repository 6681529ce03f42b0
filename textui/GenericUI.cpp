/*
 * Gives the front ends their shared behaviour: page operations that do nothing, the bookkeeping of
 * the exit code, and the choice of who answers the questions. selectInputProvider decides between
 * a person at the console and unattended answers and keeps the result in inputProvider_. A code
 * stored through setExitCode while run's procedure works takes precedence over what the procedure
 * returns.
 */
#include "textui/GenericUI.h"

#include <cstring>
#include <new>

#include "model/InstallExchangeInfo.h"
#include "textui/Automated.h"
#include "textui/User.h"

GenericUI::GenericUI(int32_t uninstallMode, int32_t ignoreErrors)
    : uninstallMode_(uninstallMode), ignoreErrors_(ignoreErrors) {}

GenericUI::~GenericUI() = default;

// The result is the caller's own pointer or a constant, never a copy. A given title wins even when
// the flags ask for none, and an unknown kind gives null.
const char* GenericUI::messageTitle(const char* title, int32_t kind, int32_t flags) {
    if (title != nullptr && title[0] != '\0') return title;
    if ((flags & kMessageUntitled) != 0) return nullptr;
    switch (kind) {
        case kMessageInformation: return kInformationTitle;
        case kMessageWarning: return kWarningTitle;
        case kMessageError: return kErrorTitle;
        default: return nullptr;
    }
}

int32_t GenericUI::showDialog(int32_t) { return 0; }
int32_t GenericUI::showSubDialog(int32_t, int32_t) { return 0; }
int32_t GenericUI::updateNavigation(int32_t, int32_t) { return 0; }
int32_t GenericUI::refreshDialog(int32_t, int32_t, int32_t, bool) { return 0; }
int32_t GenericUI::refreshFields() { return 0; }
int32_t GenericUI::refreshControls() { return 0; }
void GenericUI::showControls(int32_t, int32_t, bool) {}
int32_t GenericUI::finishDialog(int32_t) { return 0; }
int32_t GenericUI::finishSubDialog(int32_t, int32_t) { return 0; }
int32_t GenericUI::commitFields(int32_t) { return 0; }
int32_t GenericUI::commitSubDialogFields(int32_t, int32_t) { return 0; }
int32_t GenericUI::clearTasks() { return 0; }
int32_t GenericUI::destroySubDialog() { return 0; }
int32_t GenericUI::retainControl(const char*) { return 0; }
int32_t GenericUI::enableButtons(bool) { return 0; }
void GenericUI::processEvents() {}
int32_t GenericUI::setProgress(int32_t) { return 0; }
int32_t GenericUI::setStatusText(const char*) { return 0; }
int32_t GenericUI::pumpEvents() { return 0; }
void GenericUI::clearLog() {}
int32_t GenericUI::setTaskState(const char*, const char*, int32_t) { return 0; }
void GenericUI::windowCommand(int32_t) {}

int32_t GenericUI::getIgnoreErrors() { return ignoreErrors_; }
const char* GenericUI::getName() { return "GenericUI"; }

// The separate mark lets 0 count as a stored code: after setExitCode(0), a procedure result of 5
// still ends the run with 0.
void GenericUI::setExitCode(int32_t code) {
    exitCode_ = code;
    exitCodeSet_ = 1;
}

void GenericUI::storeCancelledExitCode() {
    if (exitCodeSet_ == 0) setExitCode(InstallExchangeInfo::kCancelledRun);
}

int32_t GenericUI::selectInputProvider(const char* name) {
    if (name == nullptr) name = "";
    const bool uninstall = std::strcmp(name, kUninstall) == 0;
    const bool automatic = std::strcmp(name, kAutoInstall) == 0;
    const bool automaticUninstall = std::strcmp(name, kAutoUninstall) == 0;
    // The reserved names are compared exactly, so "Uninstall" with a capital letter is taken as
    // the path of an answer file.
    const bool answerFile = name[0] != '\0' && !uninstall && !automatic && !automaticUninstall;
    if (name[0] == '\0' || uninstall) {
        inputProvider_.reset(new (std::nothrow) User(uninstall, *console_));
    } else {
        // Only a real path is passed on; both reserved names give null, and the flag tells them
        // apart.
        inputProvider_.reset(new (std::nothrow) Automated(answerFile ? name : nullptr, automaticUninstall));
    }
    if (inputProvider_ == nullptr) return -1;
    if (inputProvider_->open()) return 0;
    // Only a rejected answer file falls back to the user. Any other provider that does not open
    // stays in inputProvider_, although the result is 1.
    if (!answerFile) return 1;
    // The messages of the failed check stay on the console, and the user answers instead.
    inputProvider_.reset(new (std::nothrow) User(false, *console_));
    if (inputProvider_ == nullptr) return -1;
    return inputProvider_->open() ? 0 : 1;
}

int32_t GenericUI::run(RunProcedure procedure, InstallerRunContext* context) {
    int32_t result = procedure != nullptr ? procedure(context) : -1;
    // A missing procedure counts as -1, but a code stored earlier replaces that too.
    return resultOrExitCode(result);
}

void GenericUI::startInitialization(InstallerRunContext*, PFileConsole*) {}
