/*
 * Tests host::Event in both reset modes: first on one thread with waits that mostly return at
 * once, then against a helper thread that sets the event late, and last with three threads blocked
 * on one event. The results are judged by the wait's answer, by elapsed monotonic time and by an
 * atomic count of woken threads. The threads capture locals of the test by reference, so they are
 * joined before the round that owns those locals ends.
 */
#include "host/Sync.h"

#include <gtest/gtest.h>

#include <atomic>

#include "host/Thread.h"
#include "host/Time.h"

namespace {

using host::Event;
using host::EventReset;
using host::WaitResult;

TEST(HostEvent, AutoResetIsTakenByOneWaitManualStaysSet) {
    // The second argument starts the event signalled, so the first wait succeeds without a set.
    Event autoEvent(EventReset::Auto, true);
    EXPECT_EQ(autoEvent.wait(0), WaitResult::Signalled);
    EXPECT_EQ(autoEvent.wait(0), WaitResult::Timeout);  // the first wait took it
    autoEvent.set();
    autoEvent.set();  // two sets before a wait release one wait, as on Windows
    EXPECT_EQ(autoEvent.wait(0), WaitResult::Signalled);
    EXPECT_EQ(autoEvent.wait(0), WaitResult::Timeout);

    Event manual(EventReset::Manual);
    EXPECT_EQ(manual.wait(0), WaitResult::Timeout);
    manual.set();
    EXPECT_EQ(manual.wait(0), WaitResult::Signalled);
    EXPECT_EQ(manual.wait(10), WaitResult::Signalled);
    manual.reset();
    EXPECT_EQ(manual.wait(0), WaitResult::Timeout);
}

TEST(HostEvent, TimedWaitEndsOnTimeoutOrOnSet) {
    for (EventReset kind : {EventReset::Auto, EventReset::Manual}) {
        Event e(kind);
        uint64_t start = host::monotonicMilliseconds();
        EXPECT_EQ(e.wait(60), WaitResult::Timeout);
        uint64_t waited = host::monotonicMilliseconds() - start;
        // The lower bound is the exact timeout; the upper one is loose so that a busy machine does
        // not fail the test.
        EXPECT_GE(waited, 60u);
        EXPECT_LT(waited, 3000u);

        host::Thread setter;
        ASSERT_TRUE(setter.start([&e] {
                              host::sleepMilliseconds(30);
                              e.set();
                          }).ok());
        start = host::monotonicMilliseconds();
        EXPECT_EQ(e.wait(10000), WaitResult::Signalled);
        EXPECT_LT(host::monotonicMilliseconds() - start, 5000u);  // woken by the set, not by the time
        ASSERT_TRUE(setter.join().ok());
    }
}

TEST(HostEvent, OneSetWakesOneAutoWaiterButEveryManualWaiter) {
    struct Case {
        EventReset kind;
        int wokenByFirstSet;
    } cases[] = {{EventReset::Auto, 1}, {EventReset::Manual, 3}};
    for (const Case& c : cases) {
        Event e(c.kind);
        std::atomic<int> woken{0};
        host::Thread waiters[3];
        for (host::Thread& w : waiters)
            ASSERT_TRUE(w.start([&] {
                             if (e.wait(10000) == WaitResult::Signalled) ++woken;
                         }).ok());
        auto setAndAwait = [&](int wanted) {
            e.set();
            uint64_t deadline = host::monotonicMilliseconds() + 5000;
            while (woken.load() < wanted && host::monotonicMilliseconds() < deadline) host::sleepMilliseconds(1);
            host::sleepMilliseconds(50);  // time for a wrong extra wake-up to show
            EXPECT_EQ(woken.load(), wanted);
        };
        // Auto goes through wanted counts 1, 2 and 3, with one set for each. Manual starts at 3,
        // so the loop below does not run for it.
        setAndAwait(c.wokenByFirstSet);
        // Each further set releases one more auto-reset waiter (sets that no waiter has
        // taken yet do not add up).
        for (int i = c.wokenByFirstSet; i < 3; ++i) setAndAwait(i + 1);
        for (host::Thread& w : waiters) ASSERT_TRUE(w.join().ok());
        EXPECT_EQ(woken.load(), 3);
    }
}

}  // namespace
