// The installer without its graphical front end, for the end-to-end runs of the engine that never
// show a window (the unattended runs of the sections' product and their kill-at-every-change
// sweeps). It is the executable of app/ in all but the front end it is handed for a graphical
// run: none, so such a run ends with the launcher's error for a missing front end. Without the
// toolkit it loads a tenth of the libraries, and under the sanitizers a run starts and ends in
// half the time, which the sweeps pay thousands of times.
#include "launcher/CommonMain.h"
#include "launcher/ProgramEntry.h"
#include "operations/windows/Wini.h"
#include "textui/ConsoleUI.h"

namespace {

Installer* makeInstaller(int32_t debugLevel, int32_t gui, int32_t ignoreErrors) {
    return new Wini(debugLevel, gui, ignoreErrors);
}

InstallerFrontEnd* makeConsole(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet) {
    return new ConsoleUI(uninstallMode, ignoreErrors, quiet);
}

InstallerFrontEnd* makeNoGraphical(int32_t) { return nullptr; }

}  // namespace

int main(int argc, char** argv) {
    const RunFactories factories = {makeInstaller, makeConsole, makeNoGraphical};
    return programMain(argc, argv, factories);
}
