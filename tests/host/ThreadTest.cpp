#include "host/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "common/ThreadInfo.h"
#include "host/Sync.h"
#include "host/Time.h"

namespace {

using ostra_test::niceOf;
using ostra_test::statusLine;
using ostra_test::taskFile;

// Keeps a started thread waiting until the test lets it go.
struct ParkedThread {
    host::Thread thread;
    host::Event release{host::EventReset::Manual};
    std::atomic<uint32_t> idInside{0};

    ParkedThread(size_t stackSize = 0) {
        host::Result r = thread.start(
            [this] {
                idInside = host::currentThreadId();
                release.wait();
            },
            stackSize);
        EXPECT_TRUE(r.ok()) << r.message;
    }
    ~ParkedThread() {
        release.set();
        if (thread.joinable()) thread.join();
    }
};

TEST(HostThread, StartsWithItsIdKnownAndJoins) {
    ParkedThread parked;
    ASSERT_TRUE(parked.thread.joinable());
    uint32_t id = parked.thread.id();
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, host::currentThreadId());
    EXPECT_EQ(parked.thread.start([] {}).code, host::kErrorBusy);  // one thread per object

    parked.release.set();
    ASSERT_TRUE(parked.thread.join().ok());
    EXPECT_EQ(parked.idInside.load(), id);
    EXPECT_FALSE(parked.thread.joinable());
    EXPECT_EQ(parked.thread.id(), 0u);
    EXPECT_EQ(parked.thread.join().code, host::kErrorInvalidHandle);
}

TEST(HostThread, StackSizeIsTheOneAskedFor) {
    // 24 MiB of locals would overrun the default 8 MiB stack; with 32 MiB they fit.
    constexpr size_t kUsed = 24u << 20;
    std::atomic<int> sum{-1};
    host::Thread big;
    ASSERT_TRUE(big.start(
                       [&sum] {
                           volatile char buffer[kUsed];
                           std::memset(const_cast<char*>(buffer), 1, kUsed);
                           sum = buffer[0] + buffer[kUsed - 1];
                       },
                       32u << 20)
                    .ok());
    ASSERT_TRUE(big.join().ok());
    EXPECT_EQ(sum.load(), 2);

    // A size below what the system allows is raised to its minimum, never refused.
    std::atomic<bool> ran{false};
    host::Thread tiny;
    ASSERT_TRUE(tiny.start([&ran] { ran = true; }, 1).ok());
    ASSERT_TRUE(tiny.join().ok());
    EXPECT_TRUE(ran.load());
}

TEST(HostThread, DetachedThreadRunsOnAfterItsObjectIsGone) {
    auto done = std::make_shared<host::Event>(host::EventReset::Manual);
    auto go = std::make_shared<host::Event>(host::EventReset::Manual);
    {
        host::Thread t;
        ASSERT_TRUE(t.start([done, go] {
                         go->wait();
                         done->set();
                     }).ok());
    }  // destroyed while the thread waits: detached, not stopped
    go->set();
    EXPECT_EQ(done->wait(5000), host::WaitResult::Signalled);
}

TEST(HostThread, PriorityAndAffinityReachTheThread) {
    ParkedThread parked;
    uint32_t id = parked.thread.id();
    int startNice = niceOf(id);

    ASSERT_TRUE(parked.thread.setPriority(host::ThreadPriority::BelowNormal).ok());
    EXPECT_EQ(niceOf(id), startNice < 19 ? startNice + 1 : 19);
    host::Result back = parked.thread.setPriority(host::ThreadPriority::Normal);
    if (back.ok())
        EXPECT_EQ(niceOf(id), startNice);
    else
        EXPECT_EQ(back.code, host::kErrorPrivilegeNotHeld);  // an unprivileged user cannot raise it again

    uint64_t allowed = 0;
    ASSERT_TRUE(host::processAffinityMask(allowed).ok());
    ASSERT_NE(allowed, 0u);
    int cpu = __builtin_ctzll(allowed);
    ASSERT_TRUE(parked.thread.setAffinity(uint64_t(1) << cpu).ok());
    EXPECT_EQ(statusLine(id, "Cpus_allowed_list"), std::to_string(cpu));
    EXPECT_EQ(parked.thread.setAffinity(0).code, host::kErrorInvalidParameter);

    EXPECT_GE(host::numberOfProcessors(), 1u);
    EXPECT_LE(uint32_t(__builtin_popcountll(allowed)), host::numberOfProcessors());

    // The processors to split work over are those of the process's mask, whatever the system has.
    EXPECT_EQ(host::allowedProcessorCount(), __builtin_popcountll(allowed));
}

TEST(HostThread, AThreadThatEndedIsNeverAddressedByItsOldId) {
    // The kernel may give the id of an ended thread to somebody else at once.
    host::Thread t;
    ASSERT_TRUE(t.start([] {}).ok());
    host::Result r;
    uint64_t deadline = host::monotonicMilliseconds() + 5000;
    do {
        r = t.setAffinity(1);
        if (r.code == host::kErrorInvalidHandle) break;
        host::sleepMilliseconds(1);
    } while (host::monotonicMilliseconds() < deadline);
    EXPECT_EQ(r.code, host::kErrorInvalidHandle);
    EXPECT_EQ(t.setPriority(host::ThreadPriority::BelowNormal).code, host::kErrorInvalidHandle);
    EXPECT_TRUE(t.join().ok());
}

TEST(HostThread, NamesAreCutToFifteenBytesOnACharacterBoundary) {
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Worker", "Worker"},
        {"FullInstallerInitializationProcedure", "FullInstallerIn"},
        {"abcdefghijklmn\xc3\xa9xyz", "abcdefghijklmn"},  // the two bytes of "é" would straddle the cut
        {"abcdefghijklm\xc3\xa9xyz", "abcdefghijklm\xc3\xa9"},
    };
    for (const Case& c : cases) {
        std::string shown;
        host::Thread t;
        ASSERT_TRUE(t.start([&] {
                         ASSERT_TRUE(host::setCurrentThreadName(c.name).ok());
                         shown = taskFile(host::currentThreadId(), "comm");
                     }).ok());
        ASSERT_TRUE(t.join().ok());
        EXPECT_EQ(shown, std::string(c.shown) + "\n") << c.name;
    }
}

TEST(HostThreadLocalSlot, EachSlotHoldsOneValuePerThread) {
    host::ThreadLocalSlot a, b;
    ASSERT_TRUE(a.allocate().ok());
    ASSERT_TRUE(b.allocate().ok());
    int mainValue = 0, workerValue = 0;
    ASSERT_TRUE(a.set(&mainValue).ok());
    EXPECT_EQ(b.get(), nullptr);  // another slot, another value

    void* seenBefore = &seenBefore;
    void* seenAfter = nullptr;
    host::Thread t;
    ASSERT_TRUE(t.start([&] {
                     seenBefore = a.get();
                     a.set(&workerValue);
                     seenAfter = a.get();
                 }).ok());
    ASSERT_TRUE(t.join().ok());
    EXPECT_EQ(seenBefore, nullptr);  // a new thread starts empty
    EXPECT_EQ(seenAfter, &workerValue);
    EXPECT_EQ(a.get(), &mainValue);  // the worker's set did not reach this thread

    a.release();
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(a.set(&mainValue).code, host::kErrorInvalidHandle);
    ASSERT_TRUE(a.allocate().ok());
    EXPECT_EQ(a.get(), nullptr);  // a new slot never shows an old slot's value
}

TEST(HostProcessorTopology, GroupsAndNumaAreMissing) {
    host::ProcessorTopology t = host::lookupProcessorTopology();
    EXPECT_EQ(t.highestNumaNode, nullptr);
    EXPECT_EQ(t.numaNodeProcessorMask, nullptr);
    EXPECT_EQ(t.numaNodeAffinities, nullptr);
    EXPECT_EQ(t.setThreadGroupAffinity, nullptr);
}

}  // namespace
