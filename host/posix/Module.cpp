#include "host/Module.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace host {

Result modulePath(std::string& path) {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return Result::fromErrno(errno, "/proc/self/exe");
        if (size_t(n) < buf.size()) {
            path.assign(buf.data(), size_t(n));
            return Result::success();
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace host
