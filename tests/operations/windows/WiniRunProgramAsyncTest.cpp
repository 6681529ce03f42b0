// Programs that the back end runs on a worker while the calling thread keeps the front end alive,
// and a capture while another thread uses the process's working directory.
#include "operations/windows/Wini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "operations/windows/AsynchronousRuns.h"
#include "operations/windows/ProgramScripts.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/threads/ThreadManager.h"

#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::readNativeFile;
using ostra_test::recordArguments;
using ostra_test::shellQuote;
using ostra_test::writeNativeFile;
using ostra_test::writeScript;

constexpr int32_t kAsynchronous = Installer::kRunAsynchronous;

using ostra_test::CountedPauses;
using ostra_test::ReleasingUI;

// GoogleTest builds a new fixture for each test, so scripts and recorded files of one test are not
// seen by another. The members depend on their order: c_ is built from root_.path(), so root_ must
// stay declared before it.
class WiniRunProgramAsync : public ::testing::Test {
protected:
    void SetUp() override {
        // Exits with 3 so that waiting shows in the result: a run that looked at the exit code
        // reports 3, one that did not reports no error.
        writeScript(c_ + "/Tools/record.sh", recordArguments(c_ + "/args.txt", "exit 3\n"));
        // Runs until the release file exists, so a test decides how long the program lives rather
        // than a fixed sleep.
        writeScript(c_ + "/Tools/held.sh", "while [ ! -e " + shellQuote(c_ + "/release") + " ]; do sleep 0.01; done\n");
    }

    // Flattens the outcome to one string, location first and then the chain, so that a single
    // comparison checks both. The text is copied out before the scoped chain goes.
    std::string run(const char* program, const char* arguments, int32_t flags, InstallerUI* ui, int32_t poll) {
        ScopedErrorChain error;
        wini_.runProgram(error.out(), program, arguments, flags, nullptr, ui, poll, nullptr, nullptr);
        if (!error) return "no error";
        return std::string(error.get()->location) + ": " + ostra_test::shownChain(error.get());
    }

    ostra_test::ScopedMachineRoot root_;
    CountedPauses pauses_;
    const std::string c_ = root_.path() + "/drive_c";
    Wini wini_{0, 0, 0};
};

TEST_F(WiniRunProgramAsync, TheWorkerWaitsForTheProgramAndGivesItsArgumentsOnlyWhenThereAreSome) {
    // The null and the empty string must both leave an empty record, not an empty argument, which
    // would show as "[]". The quoted case splits at the first blank only, giving "a" and "b c".
    struct Case {
        const char* arguments;
        const char* recorded;
    } cases[] = {{"", ""}, {nullptr, ""}, {"a \"b c\"", "[a][b c]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments != nullptr ? c.arguments : "null");
        // Without the wait flag too: the worker always waits, so the exit code is the result.
        EXPECT_EQ(run("C:\\Tools\\record.sh", c.arguments, kAsynchronous, nullptr, 100),
                  "Wini::createProcess: 3 Created process exit code: 3");
        EXPECT_EQ(readNativeFile(c_ + "/args.txt"), std::optional<std::string>(c.recorded));
    }
    // A start that fails on the worker must still reach the caller as the returned error.
    EXPECT_EQ(run("C:\\Tools\\missing.exe", nullptr, kAsynchronous, nullptr, 100),
              "Wini::createProcess: 2 CreateProcess(..) failed: (2) The system cannot find the file specified.\r\n");
}

TEST_F(WiniRunProgramAsync, TheFrontEndIsPumpedAtEveryLookAndThePauseIsThePollInterval) {
    struct Case {
        int32_t poll;
        int32_t flags;
        bool paused;
    } cases[] = {
        {0, kAsynchronous, false},
        {0, kAsynchronous | Installer::kRunProgress, false},
        {40, kAsynchronous | Installer::kRunProgress, true},
        {-5, kAsynchronous, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.poll) + " " + std::to_string(c.flags));
        // A release file left by the previous case would let the program end at once, long before
        // 150 pumps.
        fs::remove(c_ + "/release");
        // The counters are static and outlive a case, so each case starts them again.
        CountedPauses::reset();
        ReleasingUI ui(c_ + "/release", 150);
        EXPECT_EQ(run("C:\\Tools\\held.sh", nullptr, c.flags, &ui, c.poll), "no error");
        ASSERT_GE(ui.pumped, 150);
        if (!c.paused) {
            EXPECT_EQ(CountedPauses::count.load(), 0) << "no pause at 0 ms";
        } else {
            // With a poll of 40, 150 looks must give 150 pauses, the last of 40 ms. Polls of 0 and
            // -5 take the other branch and must never pause.
            EXPECT_EQ(CountedPauses::count.load(), ui.pumped) << "one pause after each look";
            EXPECT_EQ(CountedPauses::last.load(), static_cast<uint32_t>(c.poll));
        }
        EXPECT_EQ(ui.progressCalls, (c.flags & Installer::kRunProgress) != 0 ? ui.pumped : 0);
        EXPECT_EQ(ui.wrongProgress, 0);
    }
}

TEST_F(WiniRunProgramAsync, ACaptureInAWorkingDirectoryLeavesTheProcesssDirectoryToItsOtherThreads) {
    fs::create_directories(c_ + "/Work");
    const fs::path here = fs::current_path();
    std::atomic<bool> done{false};
    std::atomic<int32_t> looks{0};
    std::atomic<int32_t> moved{0};
    // The thread uses locals by reference and has to be joined before they go. The checks in the
    // loop below are therefore EXPECT: an ASSERT would return early and destroy a joinable thread,
    // which ends the process.
    std::thread reader([&] {
        while (!done) {
            if (fs::current_path() != here) ++moved;
            ++looks;
        }
    });
    const std::string expected = fs::canonical(c_ + "/Work").string() + "\n";
    for (int i = 0; i < 20; ++i) {
        // The reader has looked since the last capture, however the threads are scheduled.
        for (const int32_t seen = looks.load(); looks.load() == seen;) std::this_thread::yield();
        String output;
        ScopedErrorChain error;
        wini_.runProgram(error.out(), "pwd", nullptr, Installer::kRunCapture, "C:\\Work", nullptr, 100, &output,
                         nullptr);
        EXPECT_FALSE(error) << ostra_test::shownChain(error.get());
        EXPECT_EQ(output.c_str(), expected);
    }
    done = true;
    reader.join();
    // Each of the 20 captures first waits for a new look, so fewer than 20 would mean that the
    // reader was not watching.
    EXPECT_GE(looks.load(), 20);
    EXPECT_EQ(moved.load(), 0);
    EXPECT_EQ(fs::current_path(), here);
}

}  // namespace
