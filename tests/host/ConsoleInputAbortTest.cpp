// The abort of the console input, which lasts for the process, and the ends of a process that
// reads standard input: each case runs in a copy of this program.
#include <thread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ChildTest.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ThreadInfo.h"
#include "host/Console.h"
#include "host/ConsoleInput.h"
#include "host/Environment.h"
#include "host/Process.h"
#include "host/StandardInputSubstitute.h"
#include "host/Thread.h"
#include "host/Time.h"

namespace {

namespace fs = std::filesystem;
using host::InputStatus;
using host::StandardInputSubstitute;

// Carries the role from runChild to the copy through the environment, because the copy's command
// line only names the test to run.
constexpr const char* kRoleVariable = "OSTRA_CONSOLE_INPUT_TEST_ROLE";
// Must stay equal to the suite and test name of the disabled test below. If they differ, the copy
// is asked for a test that does not exist and plays no role.
constexpr const char* kChildTest = "HostConsoleInputChild.DISABLED_PlaysItsRole";

// What descriptor n of this process is open on; empty when it is closed.
std::string descriptorTarget(int n) {
    // The overload with an error code does not throw. A closed descriptor has no entry in
    // /proc/self/fd, so the failed lookup is what yields the empty string.
    std::error_code error;
    fs::path target = fs::read_symlink("/proc/self/fd/" + std::to_string(n), error);
    return error ? std::string() : target.string();
}

// Aborts the console input from a second thread once the calling thread waits in its read.
class AbortFromAnotherThread {
public:
    // Takes the id of the thread that constructs the object, so the thread that is going to read
    // must make it, right before the read. The thread starts in the body, when the members it uses
    // are already initialised.
    AbortFromAnotherThread() : reader_(host::currentThreadId()) {
        thread_ = std::thread([this] {
            ostra_test::waitUntilSleeping(reader_);
            // Noted before the abort, so that the time the abort itself takes counts towards the
            // measured release.
            abortedAt_ = host::monotonicMilliseconds();
            host::abortConsoleInput();
        });
    }
    // Covers a test that leaves before sinceAbort has joined: destroying a joinable std::thread
    // would end the program.
    ~AbortFromAnotherThread() {
        if (thread_.joinable()) thread_.join();
    }
    // The milliseconds from the abort to now.
    uint64_t sinceAbort() {
        // The clock is read before the join, so waiting for the other thread is not counted. The
        // join then guarantees that abortedAt_ is set. Call this once only, since a second join
        // would throw.
        const uint64_t now = host::monotonicMilliseconds();
        thread_.join();
        return now - abortedAt_.load();
    }

private:
    uint32_t reader_;
    std::atomic<uint64_t> abortedAt_{0};
    std::thread thread_;
};

// After an abort: every read ends at once, descriptor 0 is /dev/null, and a file opened later
// does not take it.
void expectAbortedForGood(const std::string& workspace) {
    EXPECT_TRUE(host::consoleInputAborted());
    std::string line;
    uint8_t key = 0;
    EXPECT_EQ(host::readConsoleLine(line, 100), InputStatus::Aborted);
    EXPECT_EQ(host::readConsoleKey(key), InputStatus::Aborted);
    EXPECT_EQ(descriptorTarget(0), "/dev/null");
    // A new file gets the lowest free descriptor. Had the abort left 0 closed, this file would
    // become standard input and its "yes" would be read as the user's answer.
    ostra_test::writeNativeFile(workspace + "/answers.txt", "yes\n");
    std::ifstream opened(workspace + "/answers.txt");
    ASSERT_TRUE(opened.good());
    EXPECT_EQ(descriptorTarget(0), "/dev/null");
    EXPECT_EQ(host::readConsoleLine(line, 100), InputStatus::Aborted);
}

// Runs in the copy. An expectation that fails here gives the copy a nonzero exit code, which is
// how the parent's test learns of it.
void playRole(const std::string& role) {
    ostra_test::ScopedMachineRoot root;
    if (role == "abort-line") {
        StandardInputSubstitute input(StandardInputSubstitute::Kind::Pipe);
        ASSERT_TRUE(input.ready());
        // Without a line feed the read takes these bytes and goes on waiting, so the abort meets a
        // line already begun. The expected result is Aborted, not the partial text.
        ASSERT_TRUE(input.type("not a whole line"));
        AbortFromAnotherThread abort;
        std::string line;
        EXPECT_EQ(host::readConsoleLine(line, 100), InputStatus::Aborted);
        const uint64_t took = abort.sinceAbort();
        std::printf("released %llu ms after the abort\n", static_cast<unsigned long long>(took));
        // Only tells a release from a hang.
        EXPECT_LT(took, 5000u);
        expectAbortedForGood(root.path());
    } else if (role == "abort-key") {
        StandardInputSubstitute input(StandardInputSubstitute::Kind::Terminal);
        ASSERT_TRUE(input.ready());
        // Saved before the hidden mode starts, as the state that the abort has to bring back
        // without a call of endHiddenInput.
        const std::string saved = input.terminalAttributes();
        host::beginHiddenInput();
        StandardInputSubstitute::Modes modes;
        ASSERT_TRUE(input.terminalModes(modes));
        // Shows that the mode really changed. Otherwise the later comparison with the saved
        // attributes would hold even if nothing had been restored.
        ASSERT_FALSE(modes.echo);
        AbortFromAnotherThread abort;
        uint8_t key = 0;
        EXPECT_EQ(host::readConsoleKey(key), InputStatus::Aborted);
        const uint64_t took = abort.sinceAbort();
        std::printf("released %llu ms after the abort\n", static_cast<unsigned long long>(took));
        EXPECT_LT(took, 5000u);
        EXPECT_EQ(input.terminalAttributes(), saved) << "the abort ends the hidden mode";
        expectAbortedForGood(root.path());
        // A hidden mode asked for afterwards is not taken.
        host::beginHiddenInput();
        EXPECT_EQ(input.terminalAttributes(), saved);
    } else if (role.rfind("signal-", 0) == 0 || role.rfind("line-signal-", 0) == 0) {
        // Descriptor 0 is the parent's terminal. The control handler declines, as the
        // launcher's does for a termination and a hang-up, so the signal ends the process; the
        // others have no handler but the key mode's.
        const bool line = role[0] == 'l';
        // The prefixes are 12 and 7 characters long, so "line-signal-15" and "signal-15" both give
        // 15.
        const int signal = std::stoi(role.substr(line ? 12 : 7));
        std::signal(signal, SIG_DFL);  // not ignored, as it would be under nohup
        ASSERT_TRUE(host::setConsoleControlHandler([](uint32_t) { return false; }).ok());
        if (line) {
            host::beginLineInput("Name: ");
        } else {
            host::beginHiddenInput();
        }
        StandardInputSubstitute::Modes modes;
        // Asked through descriptor 0, because the object that owns the terminal lives in the
        // parent.
        ASSERT_TRUE(StandardInputSubstitute::standardInputModes(modes));
        ASSERT_FALSE(modes.echo);
        // Taken here and not in the lambda, where it would be the id of the terminator itself.
        const uint32_t reader = host::currentThreadId();
        std::thread terminator([reader, signal] {
            ostra_test::waitUntilSleeping(reader);
            // raise directs the signal at the calling thread, so it arrives while the reader is
            // still blocked in its read on another thread.
            std::raise(signal);
        });
        // Detached so that, should the read return, leaving this block reports the failure below
        // and does not end the program over a joinable thread.
        terminator.detach();
        uint8_t key = 0;
        std::string text;
        if (line) {
            host::readConsoleLine(text, 100);
        } else {
            host::readConsoleKey(key);
        }
        ADD_FAILURE() << "the read returned";
    } else if (role == "closed-input") {
        ASSERT_EQ(descriptorTarget(0), "") << "started with standard input closed";
        ASSERT_EQ(descriptorTarget(2), "");
        host::openClosedStandardStreams();
        EXPECT_EQ(descriptorTarget(0), "/dev/null");
        EXPECT_EQ(descriptorTarget(2), "/dev/null");
        ostra_test::writeNativeFile(root.path() + "/debug.log", "a line of the log\n");
        std::ifstream log(root.path() + "/debug.log");
        ASSERT_TRUE(log.good());
        EXPECT_EQ(descriptorTarget(0), "/dev/null");
        std::string line;
        // /dev/null has no bytes, so this is an ordinary end of the input and not an abort.
        EXPECT_EQ(host::readConsoleLine(line, 100), InputStatus::End);
        EXPECT_EQ(line, "");
    } else {
        FAIL() << "no role " << role;
    }
}

// Disabled, so that an ordinary run passes it by. Run without the role variable it fails and does
// not skip.
TEST(HostConsoleInputChild, DISABLED_PlaysItsRole) {
    std::optional<std::string> role = host::getEnv(kRoleVariable);
    ASSERT_TRUE(role.has_value());
    playRole(*role);
}

struct ChildEnd {
    // Keeps this value when the child could not be started, so it matches neither 0 nor 128 plus a
    // signal.
    uint32_t code = 0xFFFFFFFFu;
    std::string output;
};

// Starts the copy in the given role and returns its exit code and standard output. With
// inputClosed, descriptors 0 and 2 start closed, while output still goes to the file so that a
// failure can be shown.
ChildEnd runChild(const std::string& role, bool inputClosed) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::ScopedEnvironment setRole(kRoleVariable, role);
    const std::string output = root.path() + "/child.txt";
    host::ProcessOptions options;
    if (inputClosed) {
        options.input = host::StandardStream::closed();
        options.error = host::StandardStream::closed();
    }
    options.output = host::StandardStream::file(output, host::StreamOpen::CreateOrTruncate);
    host::Process child;
    ChildEnd end;
    host::Result started = host::startProcess(ostra_test::childTestArguments(kChildTest), options, child);
    EXPECT_TRUE(started.ok()) << started.message;
    if (!started.ok()) return end;
    // A read that the abort does not release would hold the child for ever.
    if (!child.wait(120000).ok()) {
        ADD_FAILURE() << "the child hangs";
        // The second wait has no limit: the child has to be over before its exit code is asked
        // for.
        child.terminate(0xFFFFFFFFu);
        child.wait();
    }
    EXPECT_TRUE(child.exitCode(end.code).ok());
    end.output = ostra_test::readNativeFile(output).value_or("");
    return end;
}

TEST(HostConsoleInput, AnAbortReleasesABlockedLineReadForGood) {
    ChildEnd end = runChild("abort-line", false);
    EXPECT_EQ(end.code, 0u) << end.output;
}

TEST(HostConsoleInput, AnAbortReleasesAHiddenKeyReadAndGivesTheTerminalBack) {
    ChildEnd end = runChild("abort-key", false);
    EXPECT_EQ(end.code, 0u) << end.output;
}

TEST(HostConsoleInput, ASignalThatEndsAHiddenReadGivesTheTerminalBack) {
    const std::pair<const char*, int> rows[] = {{"signal-", SIGTERM},      {"signal-", SIGHUP},
                                                {"signal-", SIGQUIT},      {"signal-", SIGUSR1},
                                                {"line-signal-", SIGQUIT}, {"line-signal-", SIGTERM}};
    for (const auto& [kind, signal] : rows) {
        SCOPED_TRACE(std::string(kind) + std::to_string(signal));
        // A new terminal for each row, so that a mode left behind by one signal cannot become the
        // saved state of the next.
        StandardInputSubstitute input(StandardInputSubstitute::Kind::Terminal);
        ASSERT_TRUE(input.ready());
        const std::string saved = input.terminalAttributes();
        ChildEnd end = runChild(kind + std::to_string(signal), false);
        // For SIGTERM, which is 15, the role is "signal-15" and the expected code 143. An exit
        // code of 0 or 1 would mean that the read returned and the test ran to its end.
        EXPECT_EQ(end.code, 128u + uint32_t(signal)) << end.output;
        StandardInputSubstitute::Modes modes;
        // The parent still holds the terminal after the child is gone, so it sees what the ended
        // process left behind.
        ASSERT_TRUE(input.terminalModes(modes));
        EXPECT_TRUE(modes.echo);
        EXPECT_TRUE(modes.canonical);
        EXPECT_EQ(input.terminalAttributes(), saved);
    }
}

TEST(HostConsoleInput, AClosedStandardInputIsNotTakenByTheFirstFile) {
    ChildEnd end = runChild("closed-input", true);
    EXPECT_EQ(end.code, 0u) << end.output;
}

}  // namespace
