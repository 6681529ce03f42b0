#include "host/MachineLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ChildTest.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/Process.h"
#include "host/Sync.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::ScopedMachineRoot;

constexpr const char* kRoleVariable = "OSTRA_MACHINE_LOCK_TEST_ROLE";
constexpr const char* kHeldEvent = "MachineLockTestHeld";

// The wait hook for one scope: sets the event when an acquire is about to wait, and counts.
class WaitSeen {
public:
    WaitSeen()
        : previous_(host::setMachineLockWaitHook([this](std::string_view) {
              waits.fetch_add(1);
              event.set();
          })) {}
    ~WaitSeen() { host::setMachineLockWaitHook(previous_); }

    host::Event event{host::EventReset::Manual};
    std::atomic<int> waits{0};

private:
    host::MachineLockWaitHook previous_;
};

struct RemovedAtEnd {
    std::string name;
    ~RemovedAtEnd() { host::removeNamedEvent(name); }
};

TEST(HostMachineLock, ANameIsAPlainFileNameAndItsFileLiesUnderTheRootsLocks) {
    ScopedMachineRoot root;
    host::MachineLock lock;
    for (const char* name : {"", ".hidden", "a/b", "..", "a b", "C:\\x", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lock.acquire(name).code, host::kErrorInvalidName);
        EXPECT_FALSE(lock.held());
    }
    EXPECT_FALSE(fs::exists(root.path() + "/locks"));
    ASSERT_TRUE(lock.acquire("ostra_installs-cleanup.1").ok());
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(fs::is_regular_file(root.path() + "/locks/ostra_installs-cleanup.1.lock"));
    // Held again by its holder, it is let go and taken anew, never waited for.
    WaitSeen seen;
    ASSERT_TRUE(lock.acquire("ostra_installs-cleanup.1").ok());
    lock.release();
    EXPECT_FALSE(lock.held());
    lock.release();
    EXPECT_EQ(seen.waits.load(), 0);
}

// Two holders of one process exclude each other as two processes do; another name is free.
TEST(HostMachineLock, ASecondHolderWaitsUntilTheFirstLetsGo) {
    ScopedMachineRoot root;
    WaitSeen seen;
    auto first = std::make_unique<host::MachineLock>();
    ASSERT_TRUE(first->acquire("shared").ok());
    host::MachineLock other;
    ASSERT_TRUE(other.acquire("other").ok());
    EXPECT_EQ(seen.waits.load(), 0);

    std::atomic<bool> held{false};
    std::thread second([&] {
        host::MachineLock lock;
        EXPECT_TRUE(lock.acquire("shared").ok());
        held = true;
    });
    ASSERT_EQ(seen.event.wait(120000), host::WaitResult::Signalled);
    EXPECT_FALSE(held.load());
    first.reset();  // its end lets go of it
    second.join();
    EXPECT_TRUE(held.load());
    EXPECT_EQ(seen.waits.load(), 1);
}

// A bounded wait gives up while the holder keeps the lock, and takes it once it is free.
TEST(HostMachineLock, ABoundedWaitGivesUpWhileTheHolderKeepsIt) {
    ScopedMachineRoot root;
    ostra_test::ScopedEnvironment unset("OSTRA_HOST_LOCK_WAIT_MS", nullptr);
    auto first = std::make_unique<host::MachineLock>();
    ASSERT_TRUE(first->acquire("product-x").ok());
    host::MachineLock second;
    const host::Result given = second.acquire("product-x", 50);
    EXPECT_EQ(given.code, host::kErrorTimeout) << given.message;
    EXPECT_FALSE(second.held());
    {
        // The tests' own wait stands for the caller's.
        ostra_test::ScopedEnvironment shorter("OSTRA_HOST_LOCK_WAIT_MS", "0");
        EXPECT_EQ(second.acquire("product-x", 600000).code, host::kErrorTimeout);
    }
    first.reset();
    EXPECT_TRUE(second.acquire("product-x", 50).ok());
    EXPECT_TRUE(second.held());
}

TEST(HostMachineLockChild, DISABLED_HoldsTheLockUntilItIsKilled) {
    ASSERT_TRUE(host::getEnv(kRoleVariable).has_value());
    host::MachineLock lock;
    ASSERT_TRUE(lock.acquire("shared").ok());
    host::NamedEvent held;
    ASSERT_TRUE(held.open(kHeldEvent, host::NamedEventOpen::OpenExisting).ok());
    ASSERT_TRUE(held.set().ok());
    host::NamedEvent never;
    ASSERT_TRUE(never.open("MachineLockTestNever").ok());
    (void)never.wait(600000);
}

// The lock of another process is waited for, and a holder that is killed lets go of it.
TEST(HostMachineLock, AProcessThatHoldsItIsWaitedForAndItsEndLetsGo) {
    ScopedMachineRoot root;
    RemovedAtEnd removedHeld{kHeldEvent};
    RemovedAtEnd removedNever{"MachineLockTestNever"};
    host::NamedEvent held;
    ASSERT_TRUE(held.open(kHeldEvent).ok());
    ostra_test::ScopedEnvironment setRole(kRoleVariable, "hold");
    host::Process child;
    const std::vector<std::string> arguments =
        ostra_test::childTestArguments("HostMachineLockChild.DISABLED_HoldsTheLockUntilItIsKilled");
    ASSERT_TRUE(host::startProcess(arguments, {}, child).ok());
    ASSERT_TRUE(held.wait(120000).ok());

    WaitSeen seen;
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        host::MachineLock lock;
        EXPECT_TRUE(lock.acquire("shared").ok());
        acquired = true;
    });
    ASSERT_EQ(seen.event.wait(120000), host::WaitResult::Signalled);
    EXPECT_FALSE(acquired.load());
    ASSERT_TRUE(child.terminate(9).ok());
    waiter.join();
    EXPECT_TRUE(acquired.load());
    (void)child.wait();
}

}  // namespace
