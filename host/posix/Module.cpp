#include "host/Module.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace host {

namespace {

Result readExecutableLink(const std::string& link, std::string& path) {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == ENOENT) return Result::error(kErrorInvalidParameter, link);
            return Result::fromErrno(errno, link);
        }
        if (size_t(n) < buf.size()) {
            path.assign(buf.data(), size_t(n));
            return Result::success();
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

Result modulePath(std::string& path) {
    return readExecutableLink("/proc/self/exe", path);
}

Result processModulePath(uint32_t processId, std::string& path) {
    if (processId == 0) return Result::error(kErrorInvalidParameter, "process 0");
    return readExecutableLink("/proc/" + std::to_string(processId) + "/exe", path);
}

}  // namespace host
