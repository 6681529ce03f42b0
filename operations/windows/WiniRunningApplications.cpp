// The programs of the machine that run the installation's executables: whether one runs, and
// stopping it (RunningApplications.h).
#include <string>
#include <vector>

#include "host/Process.h"
#include "host/Security.h"
#include "operations/windows/RunningApplications.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"

bool Wini::isAppRunning(const char* executable, const char* directory) {
    return ::isAppRunning(executable, directory, debugLog_);
}

bool Wini::stopApp(const char* executable, int32_t mode, const char* directory) {
    if (executable == nullptr) return false;
    // Every process, however many: one left out could be the one to stop.
    std::vector<host::ProcessInfo> processes;
    if (!host::listProcesses(processes).ok()) return false;
    return stopApp(processes, executable, mode, directory);
}

bool Wini::stopApp(const std::vector<host::ProcessInfo>& processes, const char* executable, int32_t mode,
                   const char* directory) {
    if (executable == nullptr || processes.empty()) return false;
    const StopRequest askToStop = [this](const std::string& program) {
        ScopedErrorChain error;
        requestStop(error.out(), program.c_str());
        if (error) debugLine("WARNING: Wini::stopApp(..): \"%s\" -stop: %s", program.c_str(), chainLine(error.get()).c_str());
    };
    // Failures are ignored: the search then sees fewer processes.
    (void)host::setDebugPrivilege(true);
    const bool stopped = ::stopApp(processes, executable, mode == kStopAsService, directory, debugLog_, askToStop);
    (void)host::setDebugPrivilege(false);
    return stopped;
}
