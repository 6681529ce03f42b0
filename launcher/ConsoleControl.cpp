#include "launcher/ConsoleControl.h"

#include "host/Console.h"
#include "host/Sync.h"
#include "model/Installer.h"
#include "support/containers/Ownership.h"

namespace {

// Guards the two pointers and every use of them by the handler.
host::CriticalSection& controlLock() {
    static host::CriticalSection lock;
    return lock;
}

Installer* controlledInstaller = nullptr;
InstallerUI* controlledFrontEnd = nullptr;

}  // namespace

void setControlledInstaller(Installer* installer) {
    ScopedCriticalSection guard(&controlLock());
    controlledInstaller = installer;
}

void setControlledFrontEnd(InstallerUI* frontEnd) {
    ScopedCriticalSection guard(&controlLock());
    controlledFrontEnd = frontEnd;
}

void clearControlledObjects() {
    ScopedCriticalSection guard(&controlLock());
    controlledInstaller = nullptr;
    controlledFrontEnd = nullptr;
}

int32_t consoleCtrlHandler(uint32_t controlType) {
    switch (controlType) {
        case host::kCtrlCEvent:
        case host::kCtrlCloseEvent:
        case host::kCtrlLogoffEvent:
        case host::kCtrlShutdownEvent: {
            ScopedCriticalSection guard(&controlLock());
            if (controlledInstaller != nullptr) controlledInstaller->ConfirmExit(controlledFrontEnd);
            return kControlHandled;
        }
        default:
            return kControlNotHandled;
    }
}

host::Result registerConsoleControlHandler() {
    return host::setConsoleControlHandler([](uint32_t event) {
        bool handled = consoleCtrlHandler(event) == kControlHandled;
        // Windows ends the process once the handlers of these events have returned, whatever
        // they answered; the host does so when the answer is false.
        if (event == host::kCtrlCloseEvent || event == host::kCtrlLogoffEvent || event == host::kCtrlShutdownEvent)
            return false;
        return handled;
    });
}
