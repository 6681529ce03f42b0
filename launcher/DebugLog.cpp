// The debug level and the debug log: a file in the temporary directory, named from level 2 with
// the time of day and from level 3 with its seconds as well. Each run makes a log of its own: a
// name already taken (by an earlier run, a run at the same time, or anything else) gets "-2",
// "-3" ... before its extension, and the file is created where nothing stands, so that no run
// writes over another's log.
#include <algorithm>
#include <string>

#include "host/PathMapping.h"
#include "host/Result.h"
#include "host/Time.h"
#include "launcher/CommandLineArguments.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PFileStream.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/String.h"
#include "support/tutils/console/ConsolePrint.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/process/ParamList.h"
#include "support/tutils/process/ProcessEnvironment.h"

namespace {

constexpr int32_t kTimeOfDayLevel = 2;
constexpr int32_t kSecondsLevel = 3;
// The names a run tries, the plain one first; a temporary directory that holds them all gets no
// log from this run.
constexpr int32_t kLogNames = 1000;
constexpr const char* kLogExtension = ".log";

// The level that OSTRA_INSTALLER_DEBUG asks for: "true" in any case is 1, anything else is read
// leniently as a number (unset and text give 0).
int32_t environmentLevel() {
    String value;
    getEnvironmentVariableUtf8(value, "OSTRA_INSTALLER_DEBUG");
    if (equalsIgnoringCase(value.c_str(), "true")) return 1;
    return parseIntLoose(value.c_str());
}

// installer_debug[_year_month_day_hour_minute[_second]], the name without its extension.
void logFileStem(char* name, int32_t size, int32_t level) {
    host::LocalTime now;
    // A clock that cannot be read gives a name of zeros rather than no log at all.
    if (!host::localTime(now)) now = host::LocalTime();
    if (level >= kSecondsLevel) {
        formatToBuffer(name, size, "installer_debug_%d_%02d_%02d_%02d_%02d_%02d", now.year, now.month, now.day,
                       now.hour, now.minute, now.second);
    } else if (level >= kTimeOfDayLevel) {
        formatToBuffer(name, size, "installer_debug_%d_%02d_%02d_%02d_%02d", now.year, now.month, now.day, now.hour,
                       now.minute);
    } else {
        copyBounded(name, "installer_debug", size);
    }
}

// The path of the attempt-th name in the directory: the stem, then "-attempt" from the second
// on, then the extension. False when it does not fit (a cut path would name another file).
bool logPath(char* path, int32_t size, const char* directory, const char* stem, int32_t attempt) {
    char name[96];
    if (attempt == 1) {
        formatToBuffer(name, sizeof name, "%s%s", stem, kLogExtension);
    } else {
        formatToBuffer(name, sizeof name, "%s-%d%s", stem, attempt, kLogExtension);
    }
    copyBounded(path, directory, size);
    return appendPathComponent(path, name, size);
}

// Creates the log at the first free name, as the caller's own file: the name is well known and
// the temporary directory shared, so the file is made new, never opened through a link or over
// someone else's file (at level 2 it holds every variable). The path tried last, for the report.
bool createLog(PFileConsole& console, const char* directory, int32_t level, char* path, int32_t size) {
    char stem[64];
    logFileStem(stem, sizeof stem, level);
    for (int32_t attempt = 1; attempt <= kLogNames; ++attempt) {
        if (!logPath(path, size, directory, stem, attempt)) return false;
        ScopedErrorChain opened;
        console.Open(opened.out(), path, PFileStream::kPrivate | PFileStream::kCreateNew);
        if (!opened && console.IsOpen()) return true;
        // Only a name that something holds already is passed over; any other failure would
        // meet the next name too.
        if (!opened || getErrorCode(opened.get()) != host::kErrorFileExists) return false;
    }
    return false;
}

void openDebugLog(PFileConsole& console, int32_t level) {
    char path[InstallerFileUtils::kPathBufferSize];
    if (InstallerFileUtils::getTempDir(path, sizeof path) != 0) {
        tutils_cprintf(false, "ERROR: Failed to obtain temp directory for Installer debug log");
        return;
    }
    char log[InstallerFileUtils::kPathBufferSize];
    const bool created = createLog(console, path, level, log, sizeof log);
    // The user looks for the file on this system: its own name for it, not the engine's.
    const std::string native = host::nativePath(log);
    if (!created) {
        tutils_cprintf(false, "ERROR: Failed to create installer debug log file:\n\t%s\n", native.c_str());
        return;
    }
    tutils_cprintf(false, "Installer debug log file:\n\t%s\n", native.c_str());
}

}  // namespace

void CommandLineArguments::initDebug(ErrorChain** error, const ParamList& arguments, PFileConsole& console) {
    ErrorChain::release(error);
    int32_t level = 0;
    int32_t index = arguments.find("debug", -1);
    if (index >= 0) {
        level = 1;
        const ParamInfo& parameter = *arguments.at(index);
        if (parameter.value()[0] != '\0' && parameter.getInt(level) == 0) {
            makeError(error, "CommandLineArguments::initDebug", index + 1,
                      "Invalid value set to argument -debug parameter");
        }
    }
    debug = initDebugLog(console, level);
}

int32_t CommandLineArguments::initDebugLog(PFileConsole& console, int32_t level) {
    level = std::max(level, environmentLevel());
    if (level > 0) openDebugLog(console, level);
    return std::clamp(level, 0, kMaxDebugLevel);
}
