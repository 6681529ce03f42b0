// A front end as the launcher drives it: besides what the engine asks of it (InstallerUI), the
// run entry, the choice of the console's input provider, the start of the graphical
// initialisation and the installer it drives. The console and graphical front ends implement
// it (GenericUI); the launcher holds the front end of a run only as a pointer to this class.
#pragma once

#include <cstdint>

#include "model/InstallerUI.h"

class Installer;
class PFileConsole;
// The launcher's record of the run (the argument list, the options, the log console, the
// installer and the front end), handed through run to the run procedure.
struct InstallerRunContext;

class InstallerFrontEnd : public InstallerUI {
public:
    // The launcher's run procedure; its result is the run's unless an exit code was stored.
    using RunProcedure = int32_t (*)(InstallerRunContext* context);

    // Picks the console's input provider by name ("autoInstall", "autoUninstall", "uninstall",
    // the empty name, or the path of an answer file); 0 when it is ready to answer.
    virtual int32_t selectInputProvider(const char* name) = 0;
    // Runs the procedure with the context, once; the exit code stored through setExitCode
    // when one was stored, else the procedure's result.
    virtual int32_t run(RunProcedure procedure, InstallerRunContext* context) = 0;
    // Starts the initialisation of the installer behind the graphical front end's splash
    // screen; the console front end does nothing.
    virtual void startInitialization(InstallerRunContext* context, PFileConsole* log) = 0;
    // The installer the front end drives (not owned); stored right after both are made.
    virtual void setInstaller(Installer* installer) = 0;
    virtual Installer* getInstaller() = 0;
};
