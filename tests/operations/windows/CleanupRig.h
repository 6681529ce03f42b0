// The shared cleanup log as the tests of its update and its dialogs see it: a system-change rig
// (a throwaway machine root, the back end over a description, a recording front end) with the
// log's place in it, its contents read and written straight on the disk, and the debug log's
// warnings and errors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"

#include "operations/windows/SystemChangeRig.h"

namespace ostra_test {

class CleanupRig : public SystemChangeRig {
public:
    static constexpr const char* kMakerFolder = "C:\\Program Files\\Common Files\\OstraGroup";
    static constexpr const char* kLogPath = "C:\\Program Files\\Common Files\\OstraGroup\\ostra_installs_cleanup.log";

    // The native path of the log, or of the log in the other maker's folder.
    std::string logFile(const char* folder = "OstraGroup") const {
        return native(std::string("Program Files\\Common Files\\") + folder + "\\ostra_installs_cleanup.log");
    }
    void writeLog(const std::string& text, const char* folder = "OstraGroup") const {
        writeNativeFile(logFile(folder), text);
    }
    std::optional<std::string> readLog(const char* folder = "OstraGroup") const {
        return readNativeFile(logFile(folder));
    }

    // The lines of the debug log that begin with "ERROR" or "WARNING".
    std::vector<std::string> reported() const {
        std::vector<std::string> lines;
        for (const std::string& line : wini_.log.lines()) {
            if (line.rfind("ERROR", 0) == 0 || line.rfind("WARNING", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
};

}  // namespace ostra_test
