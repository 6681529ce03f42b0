#include "host/Module.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/posix/PathLookup.h"

namespace host {

namespace {

// A program whose file was deleted or replaced while it runs (an uninstaller that removes
// itself, an executable updated in place) is named by the system with " (deleted)" after its
// path; the program still is the one of that path, as a Windows machine reports it.
void dropDeletedMark(std::string& path) {
    static const std::string kMark = " (deleted)";
    if (path.size() <= kMark.size() || path.compare(path.size() - kMark.size(), kMark.size(), kMark) != 0) return;
    if (::access(path.c_str(), F_OK) == 0) return;  // a file that is really named so
    path.resize(path.size() - kMark.size());
}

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
            dropDeletedMark(path);
            return Result::success();
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

Result modulePath(std::string& path) {
    return readExecutableLink("/proc/self/exe", path);
}

const std::string& runningProgramPath() {
    static const std::string* path = [] {
        auto* read = new std::string;
        if (!modulePath(*read).ok()) read->clear();
        return read;
    }();
    return *path;
}

Result processModulePath(uint32_t processId, std::string& path) {
    if (processId == 0) return Result::error(kErrorInvalidParameter, "process 0");
    return readExecutableLink("/proc/" + std::to_string(processId) + "/exe", path);
}

}  // namespace host
