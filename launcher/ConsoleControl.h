// The console control handler: Ctrl+C, a closed terminal and the end of the session ask the
// run's installer to confirm the exit, through its front end, while the main thread goes on.
//
// The handler runs on a thread of its own (host/Console.h). It reaches the run's objects only
// through the two process-wide pointers below, under a lock that clearing them takes too, so
// the objects are never destroyed while a call of the handler uses them.
#pragma once

#include <cstdint>

#include "host/Result.h"

class Installer;
class InstallerUI;

// The Windows answers of a control handler.
constexpr int32_t kControlHandled = 1;
constexpr int32_t kControlNotHandled = 0;

// The run's installer and front end as the handler sees them; either may be null.
void setControlledInstaller(Installer* installer);
void setControlledFrontEnd(InstallerUI* frontEnd);
// Clears both, after a call of the handler in progress has returned.
void clearControlledObjects();

// For the interrupt, close, logoff and shutdown events: asks the installer, when there is one,
// to confirm the exit through the front end (which may be null), and answers handled. Any
// other event (Ctrl+Break among them) is not handled, so the system's default applies.
int32_t consoleCtrlHandler(uint32_t controlType);

// Registers consoleCtrlHandler for the process. The close and shutdown events then end the
// process after the handler has run, as Windows ends a process after them; an interrupt is
// handled and the run goes on.
host::Result registerConsoleControlHandler();
