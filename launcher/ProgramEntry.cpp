#include "launcher/ProgramEntry.h"

#include <string>

#include "host/Console.h"
#include "host/ConsoleInput.h"
#include "host/MessageBox.h"
#include "launcher/CommonMain.h"
#include "launcher/ConsoleControl.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/process/ParamList.h"
#include "support/tutils/process/ProcessorCheck.h"

namespace {

constexpr int32_t kCpuMessageSize = 1024;
constexpr int32_t kArgumentStep = 100;

}  // namespace

int32_t programMain(int argc, const char* const* argv, const RunFactories& factories) {
    // Before any file is opened: a program started with a standard stream closed would give
    // that descriptor to its first file, and read the debug log as answers or write into it.
    host::openClosedStandardStreams();
    char cpuMessage[kCpuMessageSize] = {};
    if (int32_t check = checkCpuInstructionSets(cpuMessage, kCpuMessageSize); check != 0) {
        // Nothing else has run: no handler, no log.
        if (argc > 1) {
            showFatalError(cpuMessage, 0);
        } else {
            showFatalError(cpuMessage, kFatalErrorBox);
        }
        return check;
    }

    registerConsoleControlHandler();
    InstallerFileUtils::setProgramPath(argc > 0 ? argv[0] : "");
    GrowableArray<String> texts(kArgumentStep);
    bool complete = true;
    for (int i = 1; i < argc && complete; ++i) complete = texts.append(String(argv[i]));

    int32_t result;
    ParamList arguments;
    if (!complete || arguments.parseArguments(texts) != 0) {
        showFatalError("ERROR: Command line couldn't be parsed. Exiting!", 0);
        result = -1;
    } else {
        result = commonMain(arguments, factories);
    }
    arguments.clear();
    texts.clear();
    // The run's objects are gone: the signals get their own behaviour back.
    host::setConsoleControlHandler(nullptr);
    return result;
}
