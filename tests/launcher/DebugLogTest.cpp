/*
 * These tests settle the debug level from the command line and the environment, open the log that
 * belongs to it and compare both the file and what the user is told on standard output. They go
 * through initDebug with a list of words, or straight to initDebugLog with a level. A fixed clock
 * makes names and time stamps exact, and a temporary directory of the test's own shows every file
 * that was made. initDebugLog returns the level it was given even when no log could be opened, so
 * a caller learns of that from the console.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OptionTestSupport.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/Time.h"
#include "launcher/CommandLineArguments.h"
#include "support/console/PFileConsole.h"

namespace fs = std::filesystem;

namespace {

using launcher_test::chainRecords;
using launcher_test::parseInto;
using ostra_test::readNativeFile;
using ostra_test::ScopedEnvironment;

constexpr fs::perms kMode600 = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kMode644 = kMode600 | fs::perms::group_read | fs::perms::others_read;

// A clock that always reads 2021-06-05 09:07:03, a TMPDIR of the test's own and no
// OSTRA_INSTALLER_DEBUG unless a test sets it.
class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TMPDIR has pointed at this directory since the fixture was built, so it has to exist
        // before a test opens a log.
        fs::create_directories(tmp());
        previousClock_ = host::setLocalTimeSource([](host::LocalTime& t) {
            t = {2021, 6, 5, 9, 7, 3};
            return true;
        });
    }
    void TearDown() override { host::setLocalTimeSource(previousClock_); }

    std::string tmp() const { return root_.path() + "/tmp"; }
    // The path of the log as this system names it, which is also the one printed for the user.
    std::string nativeLog(const std::string& name) const { return tmp() + "/" + name; }

    // The order of the names is whatever the file system gives, so callers compare a single entry
    // or only the number of them.
    std::vector<std::string> tmpEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp())) names.push_back(entry.path().filename().string());
        return names;
    }

    // initDebug on the words, with what it printed on the standard output.
    int32_t initDebug(const std::vector<std::string>& words, PFileConsole& console, ScopedErrorChain& error,
                      std::string& printed) {
        ParamList list;
        parseInto(list, words);
        CommandLineArguments r;
        // Only the call itself is captured; a capture left open would swallow the output of the
        // test runner.
        testing::internal::CaptureStdout();
        r.initDebug(error.out(), list, console);
        printed = testing::internal::GetCapturedStdout();
        return r.debug;
    }

    // Declared before tmpdir_, whose initialiser calls tmp() and so needs this root already built.
    ostra_test::ScopedMachineRoot root_;
    ScopedEnvironment tmpdir_{"TMPDIR", tmp()};
    ScopedEnvironment variable_{"OSTRA_INSTALLER_DEBUG", nullptr};

private:
    host::LocalTimeSource previousClock_;
};

TEST_F(DebugLogTest, TheLevelComesFromTheFirstDebugOptionAndTheEnvironmentAndNamesTheLog) {
    // The higher of the two sources wins: environment 2 with -debug=1 gives 2, with -debug=3 gives
    // 3. Levels are held between 0 and 4, so 9 becomes 4 and -2 becomes 0. Of two -debug options
    // the first counts. Level 1 has a plain name, level 2 adds the time to the minute, levels 3
    // and 4 to the second. In the last case the error code is 2 because "-DEBUG=abc" is the second
    // word.
    struct Case {
        const char* environment;  // null: unset
        std::vector<std::string> words;
        int32_t level;
        const char* log;  // its name, null for none
        std::vector<std::string> error;
    } cases[] = {
        {nullptr, {}, 0, nullptr, {}},
        {nullptr, {"-gui=0"}, 0, nullptr, {}},
        {"TRUE", {}, 1, "installer_debug.log", {}},
        {"  3", {}, 3, "installer_debug_2021_06_05_09_07_03.log", {}},
        {"yes", {}, 0, nullptr, {}},
        {"2", {"-debug=1"}, 2, "installer_debug_2021_06_05_09_07.log", {}},
        {"2", {"-debug=3"}, 3, "installer_debug_2021_06_05_09_07_03.log", {}},
        {nullptr, {"-debug"}, 1, "installer_debug.log", {}},
        {nullptr, {"-debug=9"}, 4, "installer_debug_2021_06_05_09_07_03.log", {}},
        {nullptr, {"-debug=-2"}, 0, nullptr, {}},
        {nullptr, {"-debug=1", "-debug=3"}, 1, "installer_debug.log", {}},
        // Not an integer: the level-1 log is opened all the same, and the error names the position.
        {nullptr,
         {"-gui=0", "-DEBUG=abc"},
         1,
         "installer_debug.log",
         {"2 CommandLineArguments::initDebug: Invalid value set to argument -debug parameter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.environment ? c.environment : "(unset)") << " "
                                        << (c.words.empty() ? "" : c.words.back()));
        // Emptied for each case, as a log left from the one before would hold the plain name and
        // push the next to "-2".
        fs::remove_all(tmp());
        fs::create_directories(tmp());
        // Covers the fixture's unset variable for one turn of the loop; null leaves it unset.
        ScopedEnvironment variable("OSTRA_INSTALLER_DEBUG", c.environment);
        PFileConsole console;
        ScopedErrorChain error;
        std::string printed;
        EXPECT_EQ(initDebug(c.words, console, error, printed), c.level);
        EXPECT_EQ(chainRecords(error.get()), c.error);
        if (c.log == nullptr) {
            EXPECT_EQ(printed, "");
            EXPECT_FALSE(console.IsOpen());
            EXPECT_TRUE(tmpEntries().empty());
            continue;
        }
        EXPECT_EQ(printed, "Installer debug log file:\n\t" + nativeLog(c.log) + "\n");
        ASSERT_TRUE(console.IsOpen());
        EXPECT_EQ(tmpEntries(), std::vector<std::string>{c.log});
        console.Printf("Running commonMain()");
        // Lines are numbered from 0, carry the month by name and the day without a leading zero,
        // and end in CR LF. The file is read while the console is still open, so a printed line
        // must already have reached it.
        EXPECT_EQ(readNativeFile(nativeLog(c.log)), "   0:  [2021/Jun/5|09:07:03]    Running commonMain()\r\n");
    }
}

TEST_F(DebugLogTest, ATemporaryDirectoryTooLongForAPathGivesNoLogAndTheRunGoesOn) {
    // A slash and 1999 letters make a directory path of 2000 characters.
    ScopedEnvironment tooLong("TMPDIR", "/" + std::string(1999, 'd'));
    PFileConsole console;
    std::string printed;
    testing::internal::CaptureStdout();
    // The level comes back as 2 although there is no log: a failed log does not change the level.
    EXPECT_EQ(CommandLineArguments::initDebugLog(console, 2), 2);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "ERROR: Failed to obtain temp directory for Installer debug log");
    EXPECT_FALSE(console.IsOpen());
}

TEST_F(DebugLogTest, TheLogIsOnlyItsOwnersAndWhatWasPlantedAtItsNameStaysUntouched) {
    const std::string target = root_.path() + "/planted-target.txt";
    // Three things that may already stand at the log's name: a link to another file by name, a
    // second name for that file, and a plain log of an earlier run.
    enum class Planted { SymbolicLink, HardLink, OldLog };
    for (Planted planted : {Planted::SymbolicLink, Planted::HardLink, Planted::OldLog}) {
        SCOPED_TRACE(int(planted));
        fs::remove_all(tmp());
        fs::create_directories(tmp());
        ostra_test::writeNativeFile(target, "someone's data");
        // Wider rights than a log gets, so a change of rights made through one of the links would
        // show in the check at the end.
        fs::permissions(target, kMode644);
        const std::string plantedAt = nativeLog("installer_debug.log");
        switch (planted) {
            case Planted::SymbolicLink:
                fs::create_symlink(target, plantedAt);
                break;
            case Planted::HardLink:
                fs::create_hard_link(target, plantedAt);
                break;
            case Planted::OldLog:
                ostra_test::writeNativeFile(plantedAt, "the last run's lines\r\n");
                fs::permissions(plantedAt, kMode644);
                break;
        }

        PFileConsole console;
        testing::internal::CaptureStdout();
        EXPECT_EQ(CommandLineArguments::initDebugLog(console, 1), 1);
        // The log takes the next name, made new.
        const std::string log = nativeLog("installer_debug-2.log");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Installer debug log file:\n\t" + log + "\n");
        console.Printf("secret");

        // symlink_status looks at the entry itself, where status would follow a link and report
        // its target.
        EXPECT_EQ(fs::symlink_status(log).type(), fs::file_type::regular);
        EXPECT_EQ(fs::status(log).permissions(), kMode600);
        // One link means the new log shares its contents with no other name.
        EXPECT_EQ(fs::hard_link_count(log), 1u);
        EXPECT_EQ(readNativeFile(log), "   0:  [2021/Jun/5|09:07:03]    secret\r\n");
        // What stood at the plain name stands there as it was.
        EXPECT_EQ(fs::symlink_status(plantedAt).type(),
                  planted == Planted::SymbolicLink ? fs::file_type::symlink : fs::file_type::regular);
        // Through either kind of link this reads the target's text; the old log has its own.
        EXPECT_EQ(readNativeFile(plantedAt), planted == Planted::OldLog ? "the last run's lines\r\n" : "someone's data");
        EXPECT_EQ(readNativeFile(target), "someone's data");
        EXPECT_EQ(fs::status(target).permissions(), kMode644);
        // Still 2 for the hard link: the planted name was neither removed nor replaced. A symbolic
        // link does not add to the count.
        EXPECT_EQ(fs::hard_link_count(target), planted == Planted::HardLink ? 2u : 1u);
    }
}

// Runs in the same second (the clock stands still here), the first still writing its log while
// the next ones start: each gets its own, at every level's name.
TEST_F(DebugLogTest, RunsInTheSameSecondKeepTheirOwnLogs) {
    const struct {
        int32_t level;
        std::vector<std::string> names;
    } cases[] = {
        {1, {"installer_debug.log", "installer_debug-2.log", "installer_debug-3.log"}},
        {2, {"installer_debug_2021_06_05_09_07.log", "installer_debug_2021_06_05_09_07-2.log",
             "installer_debug_2021_06_05_09_07-3.log"}},
        {3, {"installer_debug_2021_06_05_09_07_03.log", "installer_debug_2021_06_05_09_07_03-2.log",
             "installer_debug_2021_06_05_09_07_03-3.log"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        fs::remove_all(tmp());
        fs::create_directories(tmp());
        // All consoles live until the end of the case, so each later run starts while the logs
        // before it are still open.
        std::vector<PFileConsole> consoles(c.names.size());
        for (size_t run = 0; run < consoles.size(); ++run) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(CommandLineArguments::initDebugLog(consoles[run], c.level), c.level);
            // The first run gets the plain name, the second "-2" and the third "-3"; there is no
            // "-1".
            EXPECT_EQ(testing::internal::GetCapturedStdout(),
                      "Installer debug log file:\n\t" + nativeLog(c.names[run]) + "\n");
            consoles[run].Printf("run %d", static_cast<int>(run + 1));
        }
        // The earlier runs go on writing into their own logs.
        consoles[0].Printf("run 1 again");
        for (size_t run = 0; run < consoles.size(); ++run) {
            std::string expected = "   0:  [2021/Jun/5|09:07:03]    run " + std::to_string(run + 1) + "\r\n";
            // Each log counts its own lines: the first run's second line is number 1, although two
            // other runs printed in between.
            if (run == 0) expected += "   1:  [2021/Jun/5|09:07:03]    run 1 again\r\n";
            EXPECT_EQ(readNativeFile(nativeLog(c.names[run])), expected) << c.names[run];
            EXPECT_EQ(fs::status(nativeLog(c.names[run])).permissions(), kMode600);
        }
    }
}

TEST_F(DebugLogTest, ALogThatCannotBeMadeIsReportedAndTheRunGoesOnWithoutOne) {
    // A directory at a name can be neither used nor removed: every name a run tries is one.
    fs::create_directories(nativeLog("installer_debug.log") + "/inside");
    // The plain name and the numbers 2 to 1000 make 1000 names, all of them taken.
    for (int32_t attempt = 2; attempt <= 1000; ++attempt)
        fs::create_directories(nativeLog("installer_debug-" + std::to_string(attempt) + ".log"));
    PFileConsole console;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CommandLineArguments::initDebugLog(console, 1), 1);
    // The message gives the last name tried, not the first.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: Failed to create installer debug log file:\n\t" + nativeLog("installer_debug-1000.log") + "\n");
    EXPECT_FALSE(console.IsOpen());
    // The run goes on printing without a log, so a print to a console that is not open has to be
    // dropped quietly.
    console.Printf("dropped");
    EXPECT_TRUE(fs::is_directory(nativeLog("installer_debug.log") + "/inside"));
    // Still the 1000 directories made above: the failed attempts neither added an entry nor
    // removed one.
    EXPECT_EQ(tmpEntries().size(), 1000u);
}

}  // namespace
