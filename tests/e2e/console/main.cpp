// The installer without its graphical front end, for the end-to-end runs of the engine that never
// show a window (the unattended runs of the sections' product and their kill-at-every-change
// sweeps). It is the executable of app/ in all but the front end it is handed for a graphical
// run: none, so such a run ends with the launcher's error for a missing front end. Without the
// toolkit it loads a tenth of the libraries, and under the sanitizers a run starts and ends in
// half the time, which the sweeps pay thousands of times.
#include "app/EngineFactories.h"
#include "launcher/CommonMain.h"
#include "launcher/ProgramEntry.h"

namespace {

InstallerFrontEnd* makeNoGraphical(int32_t) { return nullptr; }

}  // namespace

int main(int argc, char** argv) {
    const RunFactories factories = {makeInstaller, makeConsole, makeNoGraphical};
    return programMain(argc, argv, factories);
}
