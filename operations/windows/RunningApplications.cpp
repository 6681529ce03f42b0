#include "operations/windows/RunningApplications.h"

#include <cstring>
#include <string>

#include "host/Security.h"
#include "support/console/PConsole.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

namespace {

// The path as the comparison sees it: separators made backslashes, blanks around them gone,
// lower-cased.
std::string comparable(const std::string& path) {
    std::string text = path;
    normalizePathInPlace(text.data());
    lowerCaseInPlace(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Whether the module path lies in the directory, both comparable: the directory without its
// closing separators, then one backslash, begins the path.
bool liesIn(const std::string& modulePath, const std::string& directory) {
    std::string prefix = directory;
    while (prefix.size() > 1 && prefix.back() == '\\') prefix.pop_back();
    if (prefix.back() != '\\') prefix += '\\';
    return modulePath.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool runsApp(const host::ProcessInfo& process, const char* executableName, const char* directory,
             PConsole* debugLog, bool unreadableMatches) {
    if (executableName == nullptr || !equalsIgnoringCase(process.baseName.c_str(), executableName)) return false;
    // No directory, or one that normalises to nothing (which every path would contain).
    const std::string searched = comparable(directory != nullptr ? directory : "");
    if (searched.empty()) return true;
    if (!process.pathReadable) {
        if (debugLog != nullptr)
            debugLog->Printf(
                "ERROR: Wini::isAppRunning(..) could not obtain the full file name of the running module: \"%s\"",
                executableName);
        return unreadableMatches;
    }
    const std::string modulePath = comparable(process.path);
    if (liesIn(modulePath, searched)) return true;
    if (debugLog != nullptr)
        debugLog->Printf("App \"%s\" running in separate dir: \"%s\" - searched: \"%s\"", executableName,
                         modulePath.c_str(), searched.c_str());
    return false;
}

bool isAppRunning(const std::vector<host::ProcessInfo>& processes, const char* executableName,
                  const char* directory, PConsole* debugLog) {
    if (executableName == nullptr) return false;
    for (const host::ProcessInfo& process : processes)
        if (runsApp(process, executableName, directory, debugLog, false)) return true;
    return false;
}

bool isAppRunning(const char* executableName, const char* directory, PConsole* debugLog) {
    if (executableName == nullptr) return false;
    std::vector<host::ProcessInfo> processes;
    if (!host::listProcesses(processes).ok()) return false;
    // Failures are ignored: the search then sees fewer processes.
    (void)host::setDebugPrivilege(true);
    const bool running = isAppRunning(processes, executableName, directory, debugLog);
    (void)host::setDebugPrivilege(false);
    return running;
}

bool stopApp(const std::vector<host::ProcessInfo>& processes, const char* executableName, bool askFirst,
             const char* directory, PConsole* debugLog, const StopRequest& requestStop) {
    if (executableName == nullptr) return false;
    const bool directoryGiven = !comparable(directory != nullptr ? directory : "").empty();
    for (const host::ProcessInfo& process : processes) {
        if (!runsApp(process, executableName, directory, debugLog, true)) continue;
        // Held open from here on, so that the end goes to this process even when its id is
        // taken by another once it has gone.
        host::Process opened;
        if (!host::openProcess(process.id, opened).ok()) continue;
        if (askFirst) {
            if (!directoryGiven) {
                if (debugLog != nullptr)
                    debugLog->Printf("Wini::stopApp(..): \"%s\" (process %u) is not run with \"-stop\", because no "
                                     "directory was given; it is ended",
                                     executableName, process.id);
            } else if (!process.pathReadable) {
                if (debugLog != nullptr)
                    debugLog->Printf("Wini::stopApp(..): \"%s\" (process %u) is not run with \"-stop\", because the "
                                     "path of its program is unknown; it is ended",
                                     executableName, process.id);
            } else {
                if (requestStop) requestStop(process.path);
                // It did what it was asked.
                if (opened.wait(0).ok()) return true;
            }
        }
        if (opened.terminate(0).ok()) return true;
    }
    return false;
}
