#include "gui/WxGUI.h"

#include "host/MessageBox.h"

WxGUI::WxGUI(int32_t uninstallMode) : GenericUI(uninstallMode, 0) {}

int32_t WxGUI::run(RunProcedure procedure, InstallerRunContext* context) {
    int32_t result = procedure != nullptr ? procedure(context) : -1;
    if (exitCodeSet_ != 0) return exitCode_;
    if (result == 0) showMessage(kNotAvailable, nullptr, kMessageError, 0);
    return -1;
}

void WxGUI::startInitialization(InstallerRunContext*, PFileConsole*) {}

int32_t WxGUI::startDialogs() {
    showMessage(kNotAvailable, nullptr, kMessageError, 0);
    return -1;
}

void WxGUI::endDialogs() {}
bool WxGUI::confirmCancel() { return false; }
int32_t WxGUI::appendLog(const char*, bool) { return 0; }
int32_t WxGUI::messageBox(const char*, int32_t) { return 0; }
int32_t WxGUI::isGraphical() { return 1; }
const char* WxGUI::getName() { return "WxGUI"; }

void WxGUI::showMessage(const char* text, const char* title, int32_t kind, int32_t flags) {
    if (text == nullptr || text[0] == '\0') return;
    title = messageTitle(title, kind, flags);
    host::messageBox(title != nullptr ? title : "", text);
}
