/*
 * Checks how a running uninstaller hands its work to a child copy of itself: the child's command
 * line, the parent's copying and starting, and the child's removal of the copies. The parent tests
 * install a starter that records its arguments, so no uninstaller runs and the request can be
 * inspected. The removal test starts real processes, because the code under test has to run from
 * the copied program; this test program is both what is copied and the child. A named end event
 * links the two sides: a parent that starts a child leaves it unset, and one that fails sets it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/ChildTest.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/Module.h"
#include "host/Process.h"
#include "host/TemporaryFiles.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/UninstallerEvents.h"
#include "launcher/UninstallerHandOver.h"
#include "model_common/RecordingBackEnd.h"
#include "model_common/RecordingUI.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/TempFiles.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::readNativeFile;
using ostra_test::ScopedMachineRoot;
using ostra_test::writeNativeFile;

// Builds the options that the child's command line is made from. The parent tests use it too, so
// both kinds of test start from the same values.
CommandLineArguments optionsFor(const char* log, const char* app, int32_t gui, int32_t quiet, int32_t autoMode,
                                int32_t debug) {
    CommandLineArguments options;
    // snprintf cuts a value that is too long for the fixed array and still ends it with a zero, so
    // an overlong test value would be shortened without notice.
    std::snprintf(options.log, sizeof options.log, "%s", log);
    options.logGiven = true;
    std::snprintf(options.uninstallApp, sizeof options.uninstallApp, "%s", app);
    options.uninstallAppGiven = true;
    options.gui = gui;
    options.quiet = quiet;
    options.autoMode = autoMode;
    options.debug = debug;
    return options;
}

// Some settings are left out of the command line: gui 1 gives no -gui, autoMode 0 no -auto and
// debug 0 no -debug, while -quiet is written for 0 as well as for 1.
TEST(ChildUninstallerCommand, EachValueIsOneArgumentAndTheLoggedLineQuotesThePathsAndTheName) {
    struct Case {
        CommandLineArguments options;
        std::vector<std::string> arguments;
        std::string line;
    };
    const char* exe = "/tmp/tarnuninst_a/tarnuninst_b.dll";
    // The child is given this path and not options.log, which has a different value in each case,
    // so a mix-up of the two would show.
    const char* log = "/tmp/tarnuninst_a/tarnuninst_c.log";
    const Case cases[] = {
        {optionsFor("C:\\logs\\install.log", "Product", 0, 1, 1, 2),
         {exe, std::string("-uninstall=") + log, "-uninstallApp=Product", "-child", "-gui=0", "-quiet=1", "-auto",
          "-debug=2"},
         std::string("\"") + exe + "\" -uninstall=\"" + log +
             "\" -uninstallApp=\"Product\" -child -gui=0 -quiet=1 -auto -debug=2"},
        {optionsFor("x", "Two Words", 1, 0, 0, 0),
         {exe, std::string("-uninstall=") + log, "-uninstallApp=Two Words", "-child", "-quiet=0"},
         std::string("\"") + exe + "\" -uninstall=\"" + log + "\" -uninstallApp=\"Two Words\" -child -quiet=0"},
        // A quotation mark in the name stays inside the one argument: no option is added.
        {optionsFor("x", "P\" -gui=1 -debug=\"4", 0, 1, 0, 0),
         {exe, std::string("-uninstall=") + log, "-uninstallApp=P\" -gui=1 -debug=\"4", "-child", "-gui=0", "-quiet=1"},
         std::string("\"") + exe + "\" -uninstall=\"" + log +
             "\" -uninstallApp=\"P\" -gui=1 -debug=\"4\" -child -gui=0 -quiet=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(childUninstallerArguments(exe, log, c.options), c.arguments);
        // The line is for reading, not for splitting again: in the third case the name's quotation
        // marks stand in it unescaped, so -gui=1 looks like an option there although it is part of
        // the name.
        EXPECT_EQ(childUninstallerCommandLine(exe, log, c.options), c.line);
    }
}

// An installer whose copies can be made to fail by the copy's extension.
class CopyingBackEnd : public ostra_test::RecordingBackEnd {
public:
    // Empty lets each copy go ahead. ".log" makes the log's copy fail and ".dll" the program's.
    std::string failingSuffix;
    // Every copy asked for.
    std::vector<std::string> targets;
    // The target is recorded before the failure is decided, so a refused copy is in the list too
    // and the test can check that its directory is gone. The other copies go straight to
    // Installer's own function and make real files.
    bool copyFile(const char* from, const char* to) override {
        std::string target = to;
        targets.push_back(target);
        // The size is compared first: for a target shorter than the suffix the unsigned
        // subtraction would wrap, and compare would throw std::out_of_range.
        if (!failingSuffix.empty() && target.size() >= failingSuffix.size() &&
            target.compare(target.size() - failingSuffix.size(), failingSuffix.size(), failingSuffix) == 0)
            return false;
        return Installer::copyFile(from, to);
    }
};

// Prepares one parent run: a log on the C: drive, an end event the test can watch, a starter that
// only records, and an open debug log.
class ParentUninstaller : public ::testing::Test {
protected:
    // Held by value, since the starter receives both as references that need not outlive its call.
    struct Start {
        std::vector<std::string> arguments;
        host::ProcessOptions options;
    };

    void SetUp() override {
        log_ = root_.path() + "/drive_c/logs/install.log";
        writeNativeFile(log_, "C:\\desc.xml\nC:\\backup.bak\nNUMVARS\t0\n");
        // The test holds the event from before the run, so it can tell afterwards whether the
        // parent set it.
        ASSERT_TRUE(endEvent_.open(kUninstallerEndEvent).ok());
        // The starter outlives the fixture unless it is replaced, and this one captures the
        // fixture's address. TearDown therefore puts the previous one back.
        previous_ = setChildUninstallerStarter(
            [this](const std::vector<std::string>& arguments, const host::ProcessOptions& options) {
                // Recorded before the result is returned, so a start that fails is counted as
                // well.
                starts_.push_back({arguments, options});
                return startResult_;
            });
        ScopedErrorChain opened;
        console_.Open(opened.out(), (root_.path() + "/debug.log").c_str(), 0);
        ASSERT_FALSE(opened);
    }
    void TearDown() override {
        setChildUninstallerStarter(previous_);
        // The handle is closed and the name removed, so that a set event is not carried into the
        // next test.
        endEvent_.close();
        host::removeNamedEvent(kUninstallerEndEvent);
    }

    // The option values are those of the first command line case, so the line expected in the
    // debug log differs from it only in the two paths.
    void run(ErrorChain** error, bool& started) {
        CommandLineArguments options = optionsFor("C:\\logs\\install.log", "Product", 0, 1, 1, 2);
        handOverToChildUninstaller(error, options, console_, installer_, ui_, started);
    }
    // A wait of zero returns at once: ok when the event is set, an error when it is not.
    bool endEventSet() { return endEvent_.wait(0).ok(); }

    // Declared first and so destroyed last, after the console whose debug log lies below it.
    ScopedMachineRoot root_;
    std::string log_;
    host::NamedEvent endEvent_;
    ChildUninstallerStarter previous_;
    std::vector<Start> starts_;
    // What the recording starter answers. A test changes it before run() to make the start fail.
    host::Result startResult_ = host::Result::success();
    PFileConsole console_;
    CopyingBackEnd installer_;
    ostra_test::RecordingUI ui_;
};

TEST_F(ParentUninstaller, CopiesIntoAPrivateDirectoryStartsTheChildAndLeavesTheEndEventToIt) {
    ScopedErrorChain error;
    bool started = false;
    run(error.out(), started);
    EXPECT_TRUE(started);
    // Success is reported through the error chain too, as code 1 with a text, so a filled chain
    // alone does not mean failure.
    EXPECT_EQ(ostra_test::shownChain(error.get()), "1 All fine");
    EXPECT_EQ(ui_.calls.of("setExitCode"), std::vector<std::string>{"setExitCode(0)"});
    // Setting the event here would announce the end while the child still has its work to do.
    EXPECT_FALSE(endEventSet());
    EXPECT_FALSE(console_.IsOpen());

    ASSERT_EQ(starts_.size(), 1u);
    const Start& start = starts_[0];
    EXPECT_EQ(start.options.workingDirectory, getTempDirectory());
    EXPECT_FALSE(start.options.environment.has_value());
    // The program and seven options. It is asserted because the lines below index into the list.
    ASSERT_EQ(start.arguments.size(), 8u);
    std::string exe = start.arguments[0];
    // Dropping the 11 characters of "-uninstall=" leaves the path of the log's copy.
    std::string logCopy = start.arguments[1].substr(std::string("-uninstall=").size());
    std::string directory = fs::path(exe).parent_path().string();
    // For a path that ends in a slash, parent_path drops only that slash: "/tmp/" gives "/tmp",
    // which is also the parent of "/tmp/tarnuninst_a".
    EXPECT_EQ(fs::path(directory).parent_path(), fs::path(getTempDirectory()).parent_path());
    // rfind with position 0 can match only at the start, so a result of 0 means that the name
    // begins with the prefix.
    EXPECT_EQ(fs::path(directory).filename().string().rfind(kUninstallerCopyPrefix, 0), 0u);
    EXPECT_TRUE(host::isPrivateDirectory(directory));
    EXPECT_EQ(fs::path(logCopy).parent_path(), fs::path(directory));
    // Two entries, the program and the log, so the copying leaves no other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 2);
    EXPECT_EQ(fs::path(exe).filename().string().rfind(kUninstallerCopyPrefix, 0), 0u);
    EXPECT_EQ(fs::path(exe).extension(), ".dll");
    EXPECT_EQ(fs::path(logCopy).extension(), ".log");
    // Mode 0700: the owner may read, write and run the copy, and nobody else has any right to it.
    EXPECT_EQ(fs::status(exe).permissions() & fs::perms::mask, fs::perms::owner_all);
    std::string self;
    ASSERT_TRUE(host::modulePath(self).ok());
    EXPECT_EQ(readNativeFile(exe), readNativeFile(self));
    EXPECT_EQ(readNativeFile(logCopy), readNativeFile(log_));
    // The copy runs as the child will run it: whole, executable, and open for writing no more.
    host::ProcessOptions listing;
    const std::string listed = root_.path() + "/listed.txt";
    listing.output = host::StandardStream::file(listed, host::StreamOpen::CreateOrTruncate);
    host::Process copy;
    // Linux refuses to run a file that is still open for writing, so a successful start shows that
    // the copy was closed. The copy is only asked to list its tests and runs none of them.
    ASSERT_TRUE(host::startProcess({exe, "--gtest_list_tests", "--gtest_filter=ChildUninstallerCommand.*"}, listing, copy)
                    .ok());
    ASSERT_TRUE(copy.wait().ok());
    uint32_t code = 1;
    ASSERT_TRUE(copy.exitCode(code).ok());
    EXPECT_EQ(code, 0u);
    EXPECT_NE(readNativeFile(listed).value_or("").find("EachValueIsOneArgumentAndTheLoggedLineQuotesThePathsAndTheName"),
              std::string::npos);

    auto logged = readNativeFile(root_.path() + "/debug.log");
    ASSERT_TRUE(logged.has_value());
    EXPECT_NE(logged->find("Calling uninstaller process. Command line: \"" + exe + "\" -uninstall=\"" + logCopy +
                           "\" -uninstallApp=\"Product\" -child -gui=0 -quiet=1 -auto -debug=2"),
              std::string::npos);
    // The recorded start launched no child that could remove the directory, so the test does it.
    fs::remove_all(directory);
}

// Every failure removes what was copied and sets the end event, as nobody else will.
TEST_F(ParentUninstaller, AFailureRemovesTheCopiesAndSetsTheEndEvent) {
    struct Case {
        const char* what;
        std::string failingSuffix;
        bool missingLog;
        bool startFails;
        int32_t code;
        // Only the beginning of the message, as it goes on with paths that change from run to run
        // or with the system's error text.
        std::string message;
    };
    const Case cases[] = {
        {"log missing", "", true, false, -2, "Unable to copy uninstaller log file (C:\\logs\\install.log -> "},
        {"log copy", ".log", false, false, -2, "Unable to copy uninstaller log file (C:\\logs\\install.log -> "},
        {"executable copy", ".dll", false, false, -4, "Unable to copy installer executable ("},
        {"start", "", false, true, -5, "Unable to create uninstall process! ((2) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the targets of the case before have to go. starts_ is
        // not cleared, as it is counted over all cases at the end.
        installer_.targets.clear();
        installer_.failingSuffix = c.failingSuffix;
        // No suffix is set in this case: the real copy runs and fails because its source is gone.
        if (c.missingLog) fs::remove(log_);
        // The number of this error is the 2 in the message expected for a failed start.
        startResult_ = c.startFails ? host::Result::error(host::kErrorFileNotFound) : host::Result::success();
        ScopedErrorChain error;
        // Begins as true, so the call itself has to set it to false.
        bool started = true;
        run(error.out(), started);
        EXPECT_FALSE(started);
        EXPECT_EQ(error.code(), c.code);
        ASSERT_TRUE(error);
        EXPECT_EQ(std::string(error.get()->location), "uninstallationMain");
        EXPECT_EQ(std::string(error.get()->message).rfind(c.message, 0), 0u) << error.get()->message;
        EXPECT_TRUE(endEventSet());
        // Without a target the loop below would pass and check nothing.
        ASSERT_FALSE(installer_.targets.empty());
        for (const std::string& target : installer_.targets) {
            EXPECT_FALSE(fs::exists(target)) << target;
            EXPECT_FALSE(fs::exists(fs::path(target).parent_path())) << target;
        }
        EXPECT_EQ(ui_.calls.of("setExitCode"), std::vector<std::string>{});
        // The later cases need the log again, to get as far as their own point of failure.
        if (c.missingLog) writeNativeFile(log_, "back");
    }
    // Only the last case gets as far as the starter, so no child is started after a failed copy.
    EXPECT_EQ(starts_.size(), 1u);
}

// The child's end, played by a copy of this program started from a directory as the parent
// makes it; the role's variable names the log's copy.
constexpr char kLogCopyVariable[] = "OSTRA_TEST_LOG_COPY";

// Plays the child. The DISABLED_ prefix keeps it out of an ordinary run, where the variable is not
// set; the test below runs it by name. The answer is printed because the caller sees only output
// and exit code, and removed=0 is a valid answer, not a failure.
TEST(ChildUninstallerCopies, DISABLED_Remove) {
    std::optional<std::string> log = host::getEnv(kLogCopyVariable);
    ASSERT_TRUE(log.has_value());
    std::printf("removed=%d\n", removeChildUninstallerCopies(log->c_str()) ? 1 : 0);
}

// Each case lays out a directory, runs the program copy in it as the child and looks at what is
// left. A refusal has to leave both copies in place.
TEST(ChildUninstallerCopies, AreRemovedOnlyFromAPrivateDirectoryThatHoldsBoth) {
    ScopedMachineRoot root;
    std::string self;
    ASSERT_TRUE(host::modulePath(self).ok());
    struct Case {
        const char* what;
        bool privateDirectory;
        bool logElsewhere;
        bool otherFile;
        // Start of the directory's name. The last case differs from the first in this alone, so
        // the name by itself has to cause the refusal.
        const char* prefix;
        bool removed;
    };
    const Case cases[] = {
        {"as made", true, false, false, "tarnuninst_", true},
        {"another file stays", true, false, true, "tarnuninst_", true},
        {"not private", false, false, false, "tarnuninst_", false},
        {"log elsewhere", true, true, false, "tarnuninst_", false},
        {"other name", true, false, false, "tninstall", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string directory;
        ASSERT_TRUE(host::createPrivateDirectory(root.path() + "/" + c.prefix, directory).ok());
        std::string exe = directory + "/tarnuninst_x.dll";
        fs::copy_file(self, exe);
        fs::permissions(exe, fs::perms::owner_all);
        std::string log = c.logElsewhere ? root.path() + "/tarnuninst_y.log" : directory + "/tarnuninst_y.log";
        writeNativeFile(log, "log");
        if (c.otherFile) writeNativeFile(directory + "/other", "x");
        // The owner keeps all rights, so the child can still run from here, and the refusal comes
        // from the group's access alone.
        if (!c.privateDirectory)
            fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        // The options below name no environment, so the child takes over this process's, and the
        // variable reaches it that way.
        ASSERT_TRUE(host::setEnv(kLogCopyVariable, log).ok());
        std::vector<std::string> arguments = {exe, "--gtest_also_run_disabled_tests",
                                              "--gtest_filter=ChildUninstallerCopies.DISABLED_Remove"};
        host::ProcessOptions options;
        std::string output = root.path() + "/output.txt";
        options.output = host::StandardStream::file(output, host::StreamOpen::CreateOrTruncate);
        host::Process child;
        ASSERT_TRUE(host::startProcess(arguments, options, child).ok());
        ASSERT_TRUE(child.wait().ok());
        uint32_t code = 1;
        ASSERT_TRUE(child.exitCode(code).ok());
        // Code 0 says only that the child's test ran to its end. Whether the copies were removed
        // is in the output.
        EXPECT_EQ(code, 0u) << readNativeFile(output).value_or("");
        EXPECT_NE(readNativeFile(output).value_or("").find(c.removed ? "removed=1" : "removed=0"), std::string::npos);
        EXPECT_EQ(fs::exists(exe), !c.removed);
        EXPECT_EQ(fs::exists(log), !c.removed);
        // The directory goes only if nothing else is in it. With the other file, removed is true
        // and !true || true expects the directory to stay.
        EXPECT_EQ(fs::exists(directory), !c.removed || c.otherFile);
        fs::remove_all(directory);
        // Matters for the log outside the directory. For one that is already gone, fs::remove
        // returns false and does not throw.
        fs::remove(log);
    }
    host::unsetEnv(kLogCopyVariable);
}

}  // namespace
