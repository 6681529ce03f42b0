/*
 * Whole runs of commonMain and programMain are made with factories that hand out recording
 * doubles, and the tests check the result, the mode passed to each factory and the uninstaller's
 * end event. The doubles are destroyed before commonMain returns, so they write into a record that
 * the fixture owns and a global pointer reaches. SetUp aims that pointer and installs hooks for
 * message boxes and for starting the child uninstaller; TearDown puts the earlier hooks back.
 * run() empties the record first, so it describes the latest run alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OptionTestSupport.h"
#include "RecordingFrontEnd.h"
#include "common/ScopedMachineRoot.h"
#include "host/Event.h"
#include "host/MessageBox.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/CommonMain.h"
#include "launcher/ConsoleControl.h"
#include "launcher/ProgramEntry.h"
#include "host/Cpuid.h"
#include "launcher/InstallerRunContext.h"
#include "launcher/UninstallerEvents.h"
#include "launcher/UninstallerHandOver.h"
#include "model_common/RecordingBackEnd.h"
#include "support/tutils/process/ParamList.h"

namespace {

using launcher_test::parseInto;
using launcher_test::RecordingFrontEnd;

// What the factories made and what the objects saw, kept past their destruction.
struct Made {
    std::vector<std::string> factories;
    std::vector<std::string> frontEndCalls;
    int confirmations = 0;
    bool installerDestroyed = false;
    bool frontEndDestroyed = false;
    // Whether the console control handler reached the installer while the run was under way.
    bool handlerReachedInstaller = false;
};
// The factories have no parameter that could carry a test's record, so they and the doubles find
// it here. It is null outside a test, so none of them may be used or destroyed then.
Made* made = nullptr;

class TestInstaller : public ostra_test::RecordingBackEnd {
public:
    ~TestInstaller() override { made->installerDestroyed = true; }
    int32_t ConfirmExit(InstallerUI*) override {
        ++made->confirmations;
        return 0;
    }
};

class TestFrontEnd : public RecordingFrontEnd {
public:
    ~TestFrontEnd() override {
        // The recorded calls belong to this object and would go with it, so they are copied out
        // while the base class is still alive.
        made->frontEndCalls = ui.calls.lines();
        made->frontEndDestroyed = true;
    }
    int32_t run(RunProcedure procedure, InstallerRunContext* context) override {
        int before = made->confirmations;
        // The handler is called from inside the run, before the run procedure starts. The count
        // rises by one only if commonMain has already given the installer to the handler.
        consoleCtrlHandler(0);
        made->handlerReachedInstaller = made->confirmations == before + 1;
        return RecordingFrontEnd::run(procedure, context);
    }
};

Installer* makeInstaller(int32_t debugLevel, int32_t gui, int32_t ignoreErrors) {
    made->factories.push_back("installer(" + std::to_string(debugLevel) + ", " + std::to_string(gui) + ", " +
                              std::to_string(ignoreErrors) + ")");
    return new TestInstaller();
}
InstallerFrontEnd* makeConsole(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet) {
    made->factories.push_back("console(" + std::to_string(uninstallMode) + ", " + std::to_string(ignoreErrors) + ", " +
                              std::to_string(quiet) + ")");
    return new TestFrontEnd();
}
InstallerFrontEnd* makeGraphical(int32_t uninstallMode) {
    made->factories.push_back("graphical(" + std::to_string(uninstallMode) + ")");
    auto* frontEnd = new TestFrontEnd();
    // One class serves both factories; this flag is what marks the double as the graphical one.
    frontEnd->graphical = 1;
    return frontEnd;
}
const RunFactories kFactories = {makeInstaller, makeConsole, makeGraphical};

class CommonMain : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before a test body can run, since each factory writes through this pointer without
        // checking it.
        made = &made_;
        previousCapture_ = host::setMessageBoxCapture([this](std::string_view caption, std::string_view text) {
            boxes_.push_back(std::string(caption) + ": " + std::string(text));
        });
        // The child is never run: its copies go at once.
        previousStarter_ =
            setChildUninstallerStarter([](const std::vector<std::string>& arguments, const host::ProcessOptions&) {
                // The first argument is the path of the child's program, so its parent directory
                // holds the copies. Success is returned so that the caller takes the child for
                // started.
                std::filesystem::remove_all(std::filesystem::path(arguments[0]).parent_path());
                return host::Result::success();
            });
        // The test holds the event open under the name the uninstaller uses, so it can see whether
        // a run has set it.
        ASSERT_TRUE(endEvent_.open(kUninstallerEndEvent).ok());
    }
    void TearDown() override {
        host::setMessageBoxCapture(previousCapture_);
        setChildUninstallerStarter(previousStarter_);
        endEvent_.close();
        host::removeNamedEvent(kUninstallerEndEvent);
        made = nullptr;
    }
    int32_t run(const std::vector<std::string>& words) {
        // Assigning in place keeps the address, so the global pointer stays valid while the old
        // entries go.
        made_ = Made();
        ParamList arguments;
        parseInto(arguments, words);
        return commonMain(arguments, kFactories);
    }
    // A wait of 0 returns at once and only tells whether the event is set.
    bool endEventSet() { return endEvent_.wait(0).ok(); }

    ostra_test::ScopedMachineRoot root_;
    Made made_;
    std::vector<std::string> boxes_;
    host::MessageBoxCapture previousCapture_;
    ChildUninstallerStarter previousStarter_;
    host::NamedEvent endEvent_;
};

TEST_F(CommonMain, ATestRunDoesNothing) {
    // "-backup=yes" is a wrong value, as the next test shows, yet the result is 0: a test run ends
    // before the options are checked.
    EXPECT_EQ(run({"-gui=0", "-TestRun", "-backup=yes"}), 0);
    EXPECT_EQ(made_.factories, std::vector<std::string>{});
    EXPECT_EQ(boxes_, std::vector<std::string>{});
}

TEST_F(CommonMain, AnInvalidOptionEndsWithItsPositionBeforeAnythingIsMade) {
    // The result is the position of the bad word, counted from 1: "-backup=yes" is the third. With
    // -gui=0 no box appears.
    EXPECT_EQ(run({"-gui=0", "-auto", "-backup=yes", "-uninstallApp=P"}), 3);
    EXPECT_EQ(boxes_, std::vector<std::string>{});
    // Without -gui the message is a box.
    EXPECT_EQ(run({"-auto", "-x", "-backup=yes"}), 3);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Ostra Software installer: Invalid value set to parameter 3 (backup)"});
    EXPECT_EQ(made_.factories, std::vector<std::string>{});
    EXPECT_FALSE(endEventSet());
}

// -configFile and -auto turn the graphical front end off, even against -gui=1.
TEST_F(CommonMain, TheModeIsSettledBeforeTheInstallerAndTheFrontEndAreMade) {
    // The console's last number is quiet: -auto and -configFile turn it on, an explicit -quiet=0
    // turns it off again, and -gui=0 alone leaves it off. Its first number becomes 1 with
    // -uninstallApp.
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> factories;
    };
    const Case cases[] = {
        {{}, {"installer(0, 1, 0)", "graphical(0)"}},
        {{"-gui=0"}, {"installer(0, 0, 0)", "console(0, 0, 0)"}},
        {{"-auto", "-gui=1"}, {"installer(0, 0, 0)", "console(0, 0, 1)"}},
        {{"-auto", "-quiet=0", "-ignoreErrors"}, {"installer(0, 0, 1)", "console(0, 1, 0)"}},
        {{"-configFile=C:\\a.xml"}, {"installer(0, 0, 0)", "console(0, 0, 1)"}},
        {{"-gui=0", "-uninstallApp=P"}, {"installer(0, 0, 0)", "console(1, 0, 0)"}},
    };
    for (const Case& c : cases) {
        // No payload: the run reaches the installation road and fails there.
        EXPECT_EQ(run(c.words), -2);
        EXPECT_EQ(made_.factories, c.factories);
        EXPECT_TRUE(made_.handlerReachedInstaller);
        EXPECT_TRUE(made_.installerDestroyed);
        EXPECT_TRUE(made_.frontEndDestroyed);
        // The installer is gone by now, yet the handler still answers that the event was handled.
        EXPECT_EQ(consoleCtrlHandler(0), kControlHandled);
    }
    // The one confirmation came from inside the last run. The handler call made after that run did
    // not reach the destroyed installer, or this would be 2.
    EXPECT_EQ(made_.confirmations, 1);
}

// A run given -uninstallApp that reached its front end sets the end event, unless it is a parent
// whose child runs: the child sets it then.
TEST_F(CommonMain, TheEndEventIsSetByEveryRunOfAnUninstallerButAParentThatHandedOver) {
    ostra_test::writeNativeFile(root_.path() + "/drive_c/install.log", "C:\\desc.xml\n");
    // An existing log with -uninstallApp hands over: result 0, event left to the child. A missing
    // log prevents that, so the same run sets the event itself. The last case stops at its third
    // word, before a front end exists, and returns 3.
    struct Case {
        std::vector<std::string> words;
        int32_t result;
        bool endSet;
    };
    const Case cases[] = {
        {{"-gui=0", "-uninstallApp=P"}, -2, true},
        {{"-gui=0", "-uninstall=C:\\install.log"}, -1, false},
        {{"-gui=0", "-uninstall=C:\\install.log", "-uninstallApp=P"}, 0, false},
        {{"-gui=0", "-uninstall=C:\\missing.log", "-uninstallApp=P"}, -2, true},
        {{"-gui=0", "-uninstall=C:\\missing.log", "-uninstallApp=P", "-child"}, -1, true},
        {{"-gui=0", "-uninstallApp=P", "-backup=x"}, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.words), c.result) << c.words.back();
        // An expected true is followed by an expected false, so a set event must not carry over
        // into the next case.
        EXPECT_EQ(endEventSet(), c.endSet) << c.words.back();
    }
}

// A processor without the required sets stops the program before anything else: no front end
// or installer, the message in a box when no argument was given.
TEST_F(CommonMain, AProcessorWithoutTheRequiredSetsEndsTheProgramFirst) {
    // Registers that are all zero report no processor features, so the required sets count as
    // missing on whatever machine runs the test.
    host::CpuidProvider previous = host::setCpuidProvider([](uint32_t, uint32_t) { return host::CpuidRegisters(); });
    const char* alone[] = {"setup"};
    const char* withArguments[] = {"setup", "-gui=0"};
    made_ = Made();
    EXPECT_EQ(programMain(1, alone, kFactories), -2);
    EXPECT_EQ(programMain(2, withArguments, kFactories), -2);
    // Put back before the first ASSERT, which would leave the test early and let the false
    // processor reach later tests.
    host::setCpuidProvider(previous);
    ASSERT_EQ(boxes_.size(), 1u);
    // rfind from position 0 is a test for a prefix; which sets are listed after it is left open.
    EXPECT_EQ(boxes_[0].rfind("Ostra Software installer: Incompatible CPU detected! Missing instruction sets: ", 0), 0u)
        << boxes_[0];
    EXPECT_EQ(made_.factories, std::vector<std::string>{});
}

TEST_F(CommonMain, ACommandLineThatCannotBeSplitEndsWithMinusOne) {
    const char* words[] = {"setup", "stray"};
    made_ = Made();
    EXPECT_EQ(programMain(2, words, kFactories), -1);
    EXPECT_EQ(made_.factories, std::vector<std::string>{});
    // Two dashes and lower case are accepted as well, and the run ends as a test run with 0.
    const char* test[] = {"setup", "--testrun"};
    EXPECT_EQ(programMain(2, test, kFactories), 0);
}

}  // namespace
