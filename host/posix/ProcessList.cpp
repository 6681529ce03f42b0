#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/Module.h"
#include "host/PathMapping.h"
#include "host/Process.h"
#include "host/posix/Descriptor.h"

namespace host {

namespace {

// The start of a small file of /proc; nothing when it cannot be read (the process has gone).
bool readProcFile(const std::string& path, std::string& text) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd.get(), buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (n < 0) return false;
    text.assign(buffer, size_t(n));
    return true;
}

std::string lastComponent(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The system keeps the first 15 bytes of the program's file name for every process, which
// anyone may read. When it may have been cut there, the name the program was started by
// (its first argument) gives the rest, if it begins the same.
bool nameOfUnreadable(const std::string& directory, std::string& name) {
    std::string comm;
    if (!readProcFile(directory + "/comm", comm)) return false;
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    name = comm;
    constexpr size_t kKeptBytes = 15;
    std::string commandLine;
    if (comm.size() == kKeptBytes && readProcFile(directory + "/cmdline", commandLine)) {
        std::string started = lastComponent(commandLine.substr(0, commandLine.find('\0')));
        if (started.size() > comm.size() && started.compare(0, comm.size(), comm) == 0) name = started;
    }
    return true;
}

}  // namespace

Result listProcesses(std::vector<ProcessInfo>& processes, size_t maxCount) {
    processes.clear();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return Result::fromErrno(errno, "/proc");
    std::vector<uint32_t> ids;
    while (struct dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (*name < '1' || *name > '9') continue;
        uint64_t id = 0;
        const char* c = name;
        while (*c >= '0' && *c <= '9' && id <= 0xFFFFFFFFu) id = id * 10 + uint64_t(*c++ - '0');
        if (*c == '\0' && id <= 0xFFFFFFFFu) ids.push_back(uint32_t(id));
    }
    ::closedir(proc);
    std::sort(ids.begin(), ids.end());

    for (uint32_t id : ids) {
        if (processes.size() >= maxCount) break;
        ProcessInfo info;
        info.id = id;
        std::string native;
        if (processModulePath(id, native).ok()) {
            info.pathReadable = true;
            info.path = enginePathOf(native);
            info.baseName = lastComponent(info.path);
        } else if (!nameOfUnreadable("/proc/" + std::to_string(id), info.baseName)) {
            continue;
        }
        processes.push_back(std::move(info));
    }
    return Result::success();
}

}  // namespace host
