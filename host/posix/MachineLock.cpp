#include "host/MachineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"
#include "host/posix/NativeDirectories.h"

#ifdef OSTRA_TEST_HOOKS
#include "host/posix/Hook.h"
#endif

namespace host {

namespace {

bool isLockName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

#ifdef OSTRA_TEST_HOOKS
using WaitHook = ReplaceableHook<MachineLockWaitHook>;
#endif

void aboutToWait(std::string_view name) {
#ifdef OSTRA_TEST_HOOKS
    if (MachineLockWaitHook hook = WaitHook::instance().get()) hook(name);
#else
    (void)name;
#endif
}

int openLockFile(const std::string& directory, const std::string& path) {
    // A link planted at the name is never followed: the lock file is opened, never written.
    constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    beforeChange("lock", path);
    int fd = ::open(path.c_str(), kFlags, 0644);
    if (fd < 0 && errno == ENOENT && makeDirectories(directory, 0755).ok()) fd = ::open(path.c_str(), kFlags, 0644);
    return fd;
}

}  // namespace

#ifdef OSTRA_TEST_HOOKS
MachineLockWaitHook setMachineLockWaitHook(MachineLockWaitHook hook) {
    return WaitHook::instance().replace(std::move(hook));
}
#endif

MachineLock::~MachineLock() { release(); }

void MachineLock::release() {
    if (fd_ < 0) return;
    // Closing the only descriptor of the open file releases its lock.
    (void)::close(fd_);
    fd_ = -1;
}

Result MachineLock::acquire(std::string_view name) {
    release();
    if (!isLockName(name)) return Result::error(kErrorInvalidName, name);
    const std::string directory = machineRoot() + "/locks";
    const std::string path = directory + "/" + std::string(name) + ".lock";
    const int fd = openLockFile(directory, path);
    if (fd < 0) return Result::fromErrno(errno, path);
    // flock belongs to the open file, so two MachineLocks of one process exclude each other as
    // two processes do.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int err = errno;
            (void)::close(fd);
            return Result::fromErrno(err, path);
        }
        aboutToWait(name);
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            (void)::close(fd);
            return Result::fromErrno(err, path);
        }
    }
    fd_ = fd;
    return Result::success();
}

}  // namespace host
