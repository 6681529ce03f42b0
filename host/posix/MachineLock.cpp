#include "host/MachineLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "host/Environment.h"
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

constexpr uint32_t kWaitForever = UINT32_MAX;
// How often a bounded wait looks at the lock again.
constexpr uint32_t kLookInterval = 20;

Result waitForLock(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return Result::fromErrno(errno);
    }
    return Result::success();
}

// For tests: OSTRA_HOST_LOCK_WAIT_MS, when set to a number, in place of every bounded wait.
uint32_t boundedWait(uint32_t milliseconds) {
#ifdef OSTRA_TEST_HOOKS
    if (const std::optional<std::string> text = getEnv("OSTRA_HOST_LOCK_WAIT_MS"); text && !text->empty()) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text->c_str(), &end, 10);
        if (end != nullptr && *end == '\0' && value < kWaitForever) return static_cast<uint32_t>(value);
    }
#endif
    return milliseconds;
}

// flock has no time limit of its own: the lock is tried again until the time is up.
Result waitForLock(int fd, uint32_t milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Result::success();
        if (errno != EWOULDBLOCK && errno != EINTR) return Result::fromErrno(errno);
        if (std::chrono::steady_clock::now() >= deadline) return Result::error(kErrorTimeout);
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookInterval));
    }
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

Result MachineLock::acquire(std::string_view name) { return acquire(name, kWaitForever); }

Result MachineLock::acquire(std::string_view name, uint32_t waitMilliseconds) {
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
        const Result waited = waitMilliseconds == kWaitForever ? waitForLock(fd) : waitForLock(fd, boundedWait(waitMilliseconds));
        if (!waited.ok()) {
            (void)::close(fd);
            return waited.code == kErrorTimeout ? Result::error(kErrorTimeout, path) : waited;
        }
    }
    fd_ = fd;
    return Result::success();
}

}  // namespace host
