#include "operations/RunningExecutable.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/File.h"
#include "host/PathMapping.h"
#include "host/Time.h"
#include "model/Installer.h"
#include "model/InstallerUI.h"

namespace {

// The wait between two looks at a program asked to stop.
constexpr int32_t kWaitStep = 50;

}  // namespace

bool waitForRunningExecutable(Installer& installer, InstallerUI* ui, const char* path, int32_t milliseconds) {
    if (path == nullptr || std::strstr(path, ".exe") == nullptr) return false;
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (host::isSeparator(*p)) name = p + 1;
    }
    // A path without a directory lies in the working directory; a program elsewhere is never
    // taken for it.
    const std::string directory = name > path ? std::string(path, static_cast<size_t>(name - path)) : std::string(".");
    if (installer.isAppRunning(name, directory.c_str()) &&
        (installer.stopApp(name, 0, directory.c_str()) || installer.stopApp(name, 1, directory.c_str()))) {
        const int32_t step = milliseconds >= 1000 ? kWaitStep : std::max(1, milliseconds / 20);
        int32_t slept = 0;
        do {
            host::sleepMilliseconds(static_cast<uint32_t>(step));
            slept += step;
            if (ui != nullptr) ui->processEvents();
        } while (slept <= milliseconds && installer.isAppRunning(name, directory.c_str()));
    }
    return host::deleteFile(path).ok();
}
