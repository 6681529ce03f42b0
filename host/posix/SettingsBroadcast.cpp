/*
 * Records a setting change as one line appended to broadcast.log under the machine root: local
 * time, a tab, the parameter.
 */
#include "host/SettingsBroadcast.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/PathMapping.h"
#include "host/Time.h"
#include "host/posix/ChangeHook.h"
#include "host/posix/Descriptor.h"

namespace host {

Result broadcastSettingChange(std::string_view parameter) {
    // The explicit length 3 keeps the zero byte in the set. A line break in the parameter would
    // split one record into two.
    if (parameter.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return Result::error(kErrorInvalidParameter, "settings broadcast parameter");
    LocalTime now;
    if (!localTime(now)) return Result::error(kErrorInvalidFunction, "the local time");
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d\t", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    std::string line = stamp;
    line.append(parameter);
    line += '\n';

    std::string root = machineRoot();
    std::string log = root + "/broadcast.log";
    beforeChange("broadcast", log);
    Descriptor fd(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    // Only a missing root directory is made, one level deep, before a single second try; if mkdir
    // fails, its errno is the one reported.
    if (fd.get() < 0 && errno == ENOENT && ::mkdir(root.c_str(), 0755) == 0)
        fd.reset(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0) return Result::fromErrno(errno, log);
    size_t written = 0;
    return writeAll(fd.get(), line.data(), line.size(), written, log);
}

}  // namespace host
