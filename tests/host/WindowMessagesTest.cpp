/*
 * Tests that a dispatch request reaches whichever function is installed and returns its answer,
 * and that installing one tells whether another was there before.
 */
#include "host/WindowMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(HostWindowMessages, DispatchGoesThroughTheInstalledDispatcher) {
    EXPECT_FALSE(host::dispatchWindowMessage()) << "nothing installed, nothing dispatched";

    int calls = 0;
    bool pending = true;
    EXPECT_FALSE(host::setWindowMessageDispatcher([&] {
        // Plays a queue with one message: the first call returns true and clears pending, the
        // second returns false.
        ++calls;
        bool dispatched = pending;
        pending = false;
        return dispatched;
    }));
    EXPECT_TRUE(host::dispatchWindowMessage());
    EXPECT_FALSE(host::dispatchWindowMessage());
    EXPECT_EQ(calls, 2);

    // A dispatcher may replace itself while it runs: no lock of the host is held.
    int laterCalls = 0;
    host::setWindowMessageDispatcher([&] {
        host::setWindowMessageDispatcher([&] { return ++laterCalls > 0; });
        return true;
    });
    // This call only swaps the dispatcher; the next one runs the new one.
    EXPECT_TRUE(host::dispatchWindowMessage());
    EXPECT_TRUE(host::dispatchWindowMessage());
    EXPECT_EQ(laterCalls, 1);

    EXPECT_TRUE(host::setWindowMessageDispatcher(nullptr));
    EXPECT_FALSE(host::dispatchWindowMessage());
}

}  // namespace
