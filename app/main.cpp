// The executable: hands the launcher the back end and the two front ends it chooses from.
#include "gui/WxGUI.h"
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

InstallerFrontEnd* makeGraphical(int32_t uninstallMode) {
    return new WxGUI(uninstallMode);
}

}  // namespace

int main(int argc, char** argv) {
    const RunFactories factories = {makeInstaller, makeConsole, makeGraphical};
    return programMain(argc, argv, factories);
}
