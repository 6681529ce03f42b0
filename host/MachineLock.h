// Locks that every process of one machine root shares: what two installers running at the same
// time must not do together (read, merge and write back a file that both change) is done under
// one of these. The lock is a file under <machine root>/locks/, outside the emulated drives, so
// nothing an installation lists or removes can touch it; the system releases it when its holder
// ends, however it ends, so a killed holder never leaves it taken.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/Result.h"

#ifdef OSTRA_TEST_HOOKS
#include <functional>
#endif

namespace host {

class MachineLock {
public:
    MachineLock() = default;
    // Releases the lock when it is held.
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    // Takes the lock of that name alone, waiting for as long as another holder (a process or
    // another MachineLock of this one) has it. The name is a file name of letters, digits, '.',
    // '-' and '_' that does not begin with '.' (kErrorInvalidName otherwise). A lock already held
    // by this object is released first. The lock's file and its folder are made when missing.
    Result acquire(std::string_view name);
    // The same, waiting at most that long for another holder: kErrorTimeout when it still holds
    // the lock then (nothing is held). In a build with test hooks, OSTRA_HOST_LOCK_WAIT_MS set to
    // a number of milliseconds stands for the wait.
    Result acquire(std::string_view name, uint32_t waitMilliseconds);
    // Lets the next waiter have it; nothing when it is not held.
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

#ifdef OSTRA_TEST_HOOKS
// For tests: a hook called with the lock's name when acquire finds the lock taken and is about
// to wait for it, so a test can let the holder go on only once the other party waits. An empty
// hook removes it; returns the hook it replaces.
using MachineLockWaitHook = std::function<void(std::string_view name)>;
MachineLockWaitHook setMachineLockWaitHook(MachineLockWaitHook hook);
#endif

}  // namespace host
