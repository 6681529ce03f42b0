/*
 * The console control handler is tried with an installer double that counts the requests to
 * confirm the exit and can hold one open. The handler works on an installer and a front end set
 * beforehand and shared by the whole process, so the fixture clears them after each test. The
 * tests cover the answer to each event, clearing while a call is under way on another thread, and
 * a real SIGINT.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "host/Console.h"
#include "host/Sync.h"
#include "launcher/ConsoleControl.h"
#include "model_common/RecordingBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

// An installer that notes the front end it was asked to confirm the exit with, and can hold the
// call until the test lets it go.
class ExitBackEnd : public ostra_test::RecordingBackEnd {
public:
    // Atomic, as the handler may call in on another thread while the test reads.
    std::atomic<int> confirmations{0};
    std::atomic<InstallerUI*> lastFrontEnd{nullptr};
    bool hold = false;
    // Manual reset keeps the event set, so a wait that begins after the call has come in still
    // returns.
    host::Event entered{host::EventReset::Manual};
    host::Event release{host::EventReset::Manual};

    int32_t ConfirmExit(InstallerUI* ui) override {
        lastFrontEnd = ui;
        ++confirmations;
        // Set after the count and the front end are stored, so a test that has waited for it can
        // read both.
        entered.set();
        if (hold) release.wait();
        return 0;
    }
};

class ConsoleControl : public ::testing::Test {
protected:
    void TearDown() override { clearControlledObjects(); }
};

TEST_F(ConsoleControl, TheFourEventsAskTheInstallerAndAreHandledOthersAreNot) {
    struct Case {
        uint32_t event;
        int32_t answer;
    };
    const Case cases[] = {{host::kCtrlCEvent, kControlHandled},
                          {host::kCtrlBreakEvent, kControlNotHandled},
                          {host::kCtrlCloseEvent, kControlHandled},
                          {3, kControlNotHandled},
                          {host::kCtrlLogoffEvent, kControlHandled},
                          {host::kCtrlShutdownEvent, kControlHandled},
                          {7, kControlNotHandled}};
    ExitBackEnd installer;
    ostra_test::RecordingUI frontEnd;
    ostra_test::RecordingUI untouched;
    for (bool withInstaller : {false, true}) {
        for (bool withFrontEnd : {false, true}) {
            clearControlledObjects();
            if (withInstaller) setControlledInstaller(&installer);
            if (withFrontEnd) setControlledFrontEnd(&frontEnd);
            for (const Case& c : cases) {
                int before = installer.confirmations;
                // A marker no call passes on: it tells an installer asked with a null front end
                // from one not asked at all.
                installer.lastFrontEnd = &untouched;
                EXPECT_EQ(consoleCtrlHandler(c.event), c.answer) << c.event;
                // The answer depends on the event alone; without an installer the event still
                // counts as handled, but nobody is asked.
                bool asked = withInstaller && c.answer == kControlHandled;
                EXPECT_EQ(installer.confirmations - before, asked ? 1 : 0) << c.event;
                if (asked) {
                    EXPECT_EQ(installer.lastFrontEnd.load(), withFrontEnd ? &frontEnd : nullptr);
                }
            }
        }
    }
}

// commonMain clears the pointers before it destroys the objects: a call of the handler that is
// under way finishes first, and a later one finds nothing.
TEST_F(ConsoleControl, ClearingWaitsForACallInProgress) {
    ExitBackEnd installer;
    installer.hold = true;
    setControlledInstaller(&installer);
    std::thread handler([] { consoleCtrlHandler(host::kCtrlCEvent); });
    // Clearing must start only once the handler is inside ConfirmExit, or there would be no call
    // to wait for.
    installer.entered.wait();
    std::atomic<bool> cleared{false};
    host::Event clearReturned(host::EventReset::Manual);
    std::thread clearer([&] {
        clearControlledObjects();
        cleared = true;
        clearReturned.set();
    });
    // Running out of time is the expected outcome here: the clear is still blocked by the held
    // call.
    EXPECT_EQ(clearReturned.wait(300), host::WaitResult::Timeout);
    EXPECT_FALSE(cleared);
    // This comes before both joins, since each thread would otherwise wait for ever.
    installer.release.set();
    clearer.join();
    handler.join();
    EXPECT_TRUE(cleared);
    EXPECT_EQ(consoleCtrlHandler(host::kCtrlCEvent), kControlHandled);
    EXPECT_EQ(installer.confirmations, 1);
}

// Ctrl+C reaches the handler through the host's signal thread, and the process goes on.
TEST_F(ConsoleControl, AnInterruptReachesTheInstallerAndTheRunGoesOn) {
    ExitBackEnd installer;
    setControlledInstaller(&installer);
    // Registered before the signal is raised, because SIGINT ends a process by default.
    ASSERT_TRUE(registerConsoleControlHandler().ok());
    std::raise(SIGINT);
    installer.entered.wait();
    EXPECT_EQ(installer.confirmations, 1);
    ASSERT_TRUE(host::setConsoleControlHandler(nullptr).ok());
}

}  // namespace
