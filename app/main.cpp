// The executable: hands the launcher the back end and the two front ends it chooses from.
#include "app/EngineFactories.h"
#include "gui/WxGUI.h"
#include "launcher/CommonMain.h"
#include "launcher/ProgramEntry.h"

namespace {

InstallerFrontEnd* makeGraphical(int32_t uninstallMode) {
    return new WxGUI(uninstallMode);
}

}  // namespace

int main(int argc, char** argv) {
    const RunFactories factories = {makeInstaller, makeConsole, makeGraphical};
    return programMain(argc, argv, factories);
}
