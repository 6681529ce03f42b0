// Running another application's registered uninstaller: a foreign one as a program with
// arguments of its own, waited for like any program run, or one of this system, waited for
// through the two named events it sets when it begins and when its run has ended.
#include <atomic>
#include <cstring>
#include <string>

#include "host/Event.h"
#include "host/Process.h"
#include "model/UninstallerEventNames.h"
#include "operations/windows/UninstallEntries.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"

namespace {

// The room of the product's full name (read into more, so that a name that would be cut is seen
// whole).
constexpr int32_t kFullNameRoom = 4096;
// A foreign uninstaller: run as a program with the given arguments, polled as an asynchronous run.
constexpr int32_t kForeignUninstaller = 2;
constexpr int32_t kPollMilliseconds = 100;
constexpr uint32_t kStartWaitMilliseconds = 60000;
constexpr uint32_t kEndWaitMilliseconds = 300000;
constexpr const char* kConsoleOption = " -gui=0";

#ifdef OSTRA_TEST_HOOKS
std::atomic<uint32_t> startWaitSeam{0};
std::atomic<uint32_t> endWaitSeam{0};
#endif

uint32_t startWait() {
#ifdef OSTRA_TEST_HOOKS
    if (const uint32_t seam = startWaitSeam.load()) return seam;
#endif
    return kStartWaitMilliseconds;
}

uint32_t endWait() {
#ifdef OSTRA_TEST_HOOKS
    if (const uint32_t seam = endWaitSeam.load()) return seam;
#endif
    return kEndWaitMilliseconds;
}

// The two events, made unset for this wait and taken away again when it is over. A name left by
// an earlier run is removed first: here an event outlives its processes, and a set of it that
// nobody took would end this wait before the uninstaller had done anything.
class UninstallerEvents {
public:
    host::Result open() {
        for (const char* name : {kUninstallerStartEvent, kUninstallerEndEvent}) (void)host::removeNamedEvent(name);
        host::Result r = started_.open(kUninstallerStartEvent);
        if (r.ok()) r = ended_.open(kUninstallerEndEvent);
        return r;
    }
    ~UninstallerEvents() {
        started_.close();
        ended_.close();
        for (const char* name : {kUninstallerStartEvent, kUninstallerEndEvent}) (void)host::removeNamedEvent(name);
    }
    host::NamedEvent& started() { return started_; }
    host::NamedEvent& ended() { return ended_; }

private:
    host::NamedEvent started_;
    host::NamedEvent ended_;
};

}  // namespace

#ifdef OSTRA_TEST_HOOKS
void Wini::setUninstallerWaitSeams(uint32_t startMilliseconds, uint32_t endMilliseconds) {
    startWaitSeam.store(startMilliseconds);
    endWaitSeam.store(endMilliseconds);
}
#endif

bool Wini::runExternalUninstaller(const char* name, int32_t flags, InstallerUI* ui, const char* arguments) {
    char fullName[kFullNameRoom];
    if (name == nullptr) {
        if (GetFullName(fullName, sizeof fullName) != 0 || fullName[0] == '\0') return false;
        // A cut name would be another application's entry.
        if (std::strlen(fullName) > kLongestUninstallEntryName) {
            debugLine("ERROR: The application name is too long to find its uninstall entry (%.64s...)", fullName);
            return false;
        }
        name = fullName;
    }
    char command[kUninstallStringSize];
    if (!readUninstallString(name, command, sizeof command, flags & kUninstallEntry32BitView)) {
        debugLine("ERROR: Could not obtain uninstall string for uninstalling application: \"%s\"", name);
        return false;
    }

    if ((flags & kForeignUninstaller) != 0) {
        // The uninstall string is a whole command line of its own (a program, often quoted, and
        // its arguments): it is split as one, never quoted as a program name.
        ScopedErrorChain error;
        runProgram(error.out(), command, arguments, kRunAsynchronous | kRunWait | kRunUnquoted, nullptr, ui,
                   kPollMilliseconds, nullptr, nullptr);
        if (!error) return true;
        debugLine("ERROR: The uninstaller of \"%s\" failed: %s", name, chainLine(error.get()).c_str());
        return false;
    }

    std::string commandLine = command;
    if (guiSetting() == 0) commandLine += kConsoleOption;
    UninstallerEvents events;
    const host::Result opened = events.open();
    if (!opened.ok()) {
        // Without the events the uninstaller's end could not be waited for.
        debugLine("ERROR: Could not make the uninstaller's events for \"%s\": %s", name, opened.message.c_str());
        return false;
    }
    host::Process process;
    const host::Result started = host::startProcess(commandLine, host::ProcessOptions(), process);
    if (!started.ok()) {
        debugLine("ERROR: Could not start the uninstaller of \"%s\": %s", name, started.message.c_str());
        return false;
    }
    // The uninstaller hands its work to a copy of itself, which sets the events: the started
    // process's own end says nothing.
    if (!events.started().wait(startWait()).ok()) {
        debugLine("WARNING: The uninstaller of \"%s\" did not begin within %u ms", name, startWait());
        return true;
    }
    if (!events.ended().wait(endWait()).ok()) {
        debugLine("WARNING: The uninstaller of \"%s\" did not end within %u ms", name, endWait());
    }
    return true;
}
