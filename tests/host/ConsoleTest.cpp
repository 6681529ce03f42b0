#include "host/Console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/Sync.h"
#include "host/Thread.h"
#include "host/Time.h"

namespace {

TEST(HostConsole, AttributesBecomeAnsiSequences) {
    struct Case {
        uint16_t attributes;
        const char* sequence;
    } cases[] = {
        {host::kDefaultConsoleAttributes, "\x1b[0m"},
        {0x4, "\x1b[0;31m"},                        // red
        {0x2, "\x1b[0;32m"},                        // green
        {0x6, "\x1b[0;33m"},                        // red and green: yellow
        {0x3, "\x1b[0;36m"},                        // green and blue: cyan
        {0xB, "\x1b[0;96m"},                        // bright cyan
        {0x5, "\x1b[0;35m"},                        // magenta
        {0x1, "\x1b[0;34m"},                        // blue
        {0x0, "\x1b[0;30m"},                        // black on the default background
        {0xF, "\x1b[0;97m"},                        // bright white
        {0x47, "\x1b[0;41m"},                       // the default grey on red
        {0x1E, "\x1b[0;93;44m"},                    // bright yellow on blue
        {0xF2, "\x1b[0;32;107m"},                   // green on bright white
        {0xC2, "\x1b[0;32;101m"},                   // green on bright red
    };
    for (const Case& c : cases) EXPECT_EQ(host::ansiSequence(c.attributes), c.sequence) << std::hex << c.attributes;
}

TEST(HostConsole, WritesKeepTheirOrderWithStdioAndSetAttributesAreRemembered) {
    EXPECT_TRUE(host::consoleStreamValid(host::ConsoleStream::Output));
    testing::internal::CaptureStdout();
    std::printf("a");
    ASSERT_TRUE(host::consoleWrite(host::ConsoleStream::Output, "b").ok());
    std::printf("c");
    ASSERT_TRUE(host::setConsoleAttributes(host::ConsoleStream::Output, 0x4).ok());
    ASSERT_TRUE(host::consoleWrite(host::ConsoleStream::Output, "red").ok());
    EXPECT_EQ(host::consoleAttributes(host::ConsoleStream::Output), 0x4);
    EXPECT_EQ(host::consoleAttributes(host::ConsoleStream::Error), host::kDefaultConsoleAttributes);
    ASSERT_TRUE(host::setConsoleAttributes(host::ConsoleStream::Output, host::kDefaultConsoleAttributes).ok());
    bool terminal = host::isTerminal(host::ConsoleStream::Output);
    int columns = 0, rows = 0;
    host::Result size = host::consoleWindowSize(columns, rows);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "abc\x1b[0;31mred\x1b[0m");
    EXPECT_FALSE(terminal);  // captured into a file
    EXPECT_EQ(size.code, host::kErrorInvalidHandle);
}

// Records the events that reach the handler and the threads they arrive on.
struct ControlRecorder {
    host::Event arrived{host::EventReset::Auto};
    std::atomic<uint32_t> event{0xFFFFFFFFu};
    std::atomic<uint32_t> thread{0};
    bool answer = true;

    host::ConsoleControlHandler handler() {
        return [this](uint32_t e) {
            bool handled = answer;
            event = e;
            thread = host::currentThreadId();
            arrived.set();
            return handled;
        };
    }
};

TEST(HostConsoleControl, SignalsReachTheHandlerOnItsOwnThreadAsWindowsEvents) {
    ControlRecorder recorder;
    ASSERT_TRUE(host::setConsoleControlHandler(recorder.handler()).ok());
    struct Case {
        int signal;
        uint32_t event;
    } cases[] = {{SIGINT, host::kCtrlCEvent}, {SIGHUP, host::kCtrlCloseEvent}, {SIGTERM, host::kCtrlShutdownEvent}};
    for (const Case& c : cases) {
        recorder.event = 0xFFFFFFFFu;
        ASSERT_EQ(std::raise(c.signal), 0);
        ASSERT_EQ(recorder.arrived.wait(5000), host::WaitResult::Signalled) << c.signal;
        EXPECT_EQ(recorder.event.load(), c.event);
        EXPECT_NE(recorder.thread.load(), host::currentThreadId());  // not inside the signal handler
    }
    // Handled, so the process is still here; give the handler back and nothing changed.
    ASSERT_TRUE(host::setConsoleControlHandler(nullptr).ok());
}

TEST(HostConsoleControl, ANewRegistrationWaitsForTheOldHandlersCall) {
    auto inside = std::make_shared<host::Event>(host::EventReset::Manual);
    std::atomic<bool> finished{false};
    ASSERT_TRUE(host::setConsoleControlHandler([inside, &finished](uint32_t) {
                    inside->set();
                    host::sleepMilliseconds(100);
                    finished = true;
                    return true;
                }).ok());
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(inside->wait(5000), host::WaitResult::Signalled);
    ASSERT_TRUE(host::setConsoleControlHandler(nullptr).ok());
    EXPECT_TRUE(finished.load());  // so `finished` may go out of scope now
}

TEST(HostConsoleControl, AnUnhandledEventTakesTheSignalsUsualCourse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The default action is taken on the handler's thread once the handler has returned, so
    // the wait gives that thread seconds, even on a busy machine; a signal that stays
    // ignored has nothing to wait for, and a short wait only gives a wrong ending a chance.
    auto raiseUnhandled = [](int signal, uint32_t waitMilliseconds) {
        ControlRecorder recorder;
        recorder.answer = false;
        host::setConsoleControlHandler(recorder.handler());
        std::raise(signal);
        recorder.arrived.wait(5000);
        host::sleepMilliseconds(waitMilliseconds);
        std::exit(0);
    };
    EXPECT_EXIT(raiseUnhandled(SIGINT, 30000), testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(raiseUnhandled(SIGTERM, 30000), testing::KilledBySignal(SIGTERM), "");
    // A signal ignored before the handler came (as under nohup) stays ignored.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            raiseUnhandled(SIGHUP, 500);
        },
        testing::ExitedWithCode(0), "");
}

TEST(HostConsoleControl, RemovingTheHandlerRestoresTheEarlierDisposition) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ControlRecorder recorder;
            host::setConsoleControlHandler(recorder.handler());
            host::setConsoleControlHandler(nullptr);
            std::raise(SIGTERM);  // back to the default: the process ends here
            host::sleepMilliseconds(2000);
            std::exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
