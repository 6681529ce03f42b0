#include "textui/GenericUI.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "textui/Automated.h"

GenericUI::GenericUI(int32_t uninstallMode, int32_t ignoreErrors)
    : uninstallMode_(uninstallMode), ignoreErrors_(ignoreErrors) {}

GenericUI::~GenericUI() = default;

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

void GenericUI::setExitCode(int32_t code) {
    exitCode_ = code;
    exitCodeSet_ = 1;
}

int32_t GenericUI::selectInputProvider(const char* name) {
    inputProvider_.reset();
    if (name == nullptr) name = "";
    if (name[0] == '\0' || std::strcmp(name, kUninstall) == 0) {
        // A positive code would be taken for an orderly stop and returned silently, so the
        // launcher's failure line would never be shown.
        std::printf("The interactive console installer is not available in this build. Run with -auto or "
                    "-configFile=<file>.\n");
        std::fflush(stdout);
        return -1;
    }
    const bool automatic = std::strcmp(name, kAutoInstall) == 0;
    const bool automaticUninstall = std::strcmp(name, kAutoUninstall) == 0;
    std::unique_ptr<InputProvider> provider(new (std::nothrow) Automated(
        automatic || automaticUninstall ? nullptr : name, automaticUninstall));
    if (provider == nullptr || !provider->open()) return -1;
    inputProvider_ = std::move(provider);
    return 0;
}

int32_t GenericUI::run(RunProcedure procedure, InstallerRunContext* context) {
    int32_t result = procedure != nullptr ? procedure(context) : -1;
    return resultOrExitCode(result);
}

void GenericUI::startInitialization(InstallerRunContext*, PFileConsole*) {}
