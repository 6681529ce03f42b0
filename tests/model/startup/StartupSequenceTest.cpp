/*
 * Runs initializeAndStartUI on an engine that load has filled from a packed payload, then reads
 * the outcome from four places: the returned result, the engine's debug log, the recorded back end
 * calls and the recorded front end calls. The answers of the back end and the front end have to be
 * set before the start, because the sequence asks for them while it runs. An open action log turns
 * the same sequence into an uninstallation. Since load clears its own lines, the first line of the
 * log belongs to the start-up itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/Installer.h"

#include "model/startup/StartupFixture.h"

namespace {

using ostra_test::Answer;
using startup_test::controlVariables;
using startup_test::description;
using startup_test::StartupBackEnd;

// The two lists hold differently named dialogs, so the name of the first dialog tells which list
// the engine took: Welcome for an installation, Bye for an uninstallation.
constexpr const char* kDialogs =
    "<Dialogs><Welcome><Button x='1' y='2'>Next</Button></Welcome></Dialogs>"
    "<UninstallDialogs><Bye><Button x='1' y='2'>Close</Button></Bye></UninstallDialogs>";
// COUNT and PREV are also the names that controlVariables gives to InstallationsCount and
// PreviousInstallation. Starting both at none shows whether the defaults or a search wrote the
// variable last.
constexpr const char* kDefValues =
    "<DefValues><Value Name='COUNT' DataType='value'>none</Value><Value Name='PREV' DataType='value'>none</Value>"
    "</DefValues>";

class StartupSequence : public startup_test::StartupTest {
protected:
    // An earlier installation of the product that every search finds.
    void answerEarlierInstallation(const std::string& cleanupLog) {
        engine_.answers.set("countInstalledApplications", Answer::of(2));
        engine_.answers.set("getCleanupLogPath", Answer::of(0, cleanupLog));
        engine_.answers.set("findLegacyApplications", Answer::of(1));
        // A failure with a message, to show that an unreadable old log does not stop the start:
        // the message becomes a log line of its own and the sequence goes on to the default
        // values.
        engine_.answers.set("loadPreviousInstallationVariables", Answer::failure(-1, "the old log is unreadable"));
        // This answer needs both parts, the count as its result and the list with the one path
        // found.
        Answer logs = Answer::of(1);
        logs.list = {"old.log"};
        engine_.answers.set("findPreviousInstallations", logs);
    }

    // GoogleTest builds a new fixture for each test, so the engine starts without calls or
    // variables. Tests that need several runs create further engines of their own.
    StartupBackEnd engine_;
};

TEST_F(StartupSequence, TheConsoleStartWritesEveryStepInOrderAndRunsTheDialogs) {
    load(engine_, description(std::string("<DiskSpaceInfo><Track>INSTALLDIR</Track></DiskSpaceInfo>") + kDialogs +
                              controlVariables() + kDefValues));
    // An empty file will do, but it has to exist before the start: the engine names a cleanup log
    // in CLEANUP only when the file is there.
    workspace_.writeFile("cleanup.log", "");
    answerEarlierInstallation(workspace_.path() + "/cleanup.log");

    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), 0);
    // The whole log is compared, so an extra, missing or moved line fails the test. Anyone who
    // adds a step that logs has to add its line here at the right place.
    const std::vector<std::string> expected = {
        "Getting product description",
        "Getting information about the disk space evaluation",
        "Getting file sets",
        "Getting UI dialogs",
        "Getting control variables names",
        "OstraGroup installations found: 2",
        "Checking for previous and legacy installations for this product",
        "Initializing previous install's variable values from log",
        "the old log is unreadable",
        "Initializing default values",
        "Starting installation Console UI",
    };
    EXPECT_EQ(engine_.log.lines(), expected);
    EXPECT_TRUE(engine_.GetDiskSpaceEvaluator()->isTracked("INSTALLDIR"));
    // The argument tells the search which kind of run asks: false for an installation, true for an
    // uninstallation.
    EXPECT_EQ(engine_.calls.of("findLegacyApplications"), std::vector<std::string>{"findLegacyApplications(false)"});
    EXPECT_EQ(engine_.calls.of("findPreviousInstallations").size(), 1u);
    EXPECT_EQ(engine_.calls.of("findExternalLegacyApplications").size(), 1u);
    // The defaults come after the count and overwrite it; the searches after them stay.
    EXPECT_EQ(engine_.variable("COUNT"), "none");
    EXPECT_EQ(engine_.variable("CLEANUP"), workspace_.path() + "/cleanup.log");
    EXPECT_EQ(engine_.variable("SHOULD"), "1");
    EXPECT_EQ(engine_.variable("LEGACY"), "1");
    EXPECT_EQ(engine_.variable("PREV"), "2") << "the action log found last makes the state 2";
    EXPECT_EQ(ui_.calls.of("startDialogs").size(), 1u);
    EXPECT_EQ(ui_.calls.of("endDialogs").size(), 1u);
}

TEST_F(StartupSequence, AMissingCleanupLogIsNotNamed) {
    load(engine_, description(std::string(kDialogs) + controlVariables() + kDefValues));
    // The path lies in the workspace but nothing writes the file. The back end still answers 0
    // with this path, so it is the absent file that keeps CLEANUP unset.
    answerEarlierInstallation(workspace_.path() + "/no-such.log");
    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), 0);
    EXPECT_EQ(engine_.variable("CLEANUP"), "(unknown)");
}

TEST_F(StartupSequence, PreviousInstallationCheckOffOrMalformedRunsNoneOfTheChecks) {
    // The first text switches the check off. The second begins with 1 but lacks its right operand,
    // and it must count as off too, without making the start fail.
    for (const char* setting : {"0", "1 ="}) {
        SCOPED_TRACE(setting);
        // A new engine for each setting keeps the calls and variables of the first round out of
        // the second.
        StartupBackEnd engine;
        load(engine, description(std::string("<Installation><GlobalSettings><PreviousInstallationCheck>") +
                                 setting + "</PreviousInstallationCheck></GlobalSettings></Installation>" + kDialogs +
                                 controlVariables() + kDefValues));
        engine.answers.set("countInstalledApplications", Answer::of(2));
        engine.answers.set("findLegacyApplications", Answer::of(1));
        EXPECT_EQ(engine.initializeAndStartUI(&ui_), 0);
        for (const char* search : {"countInstalledApplications", "getCleanupLogPath", "findLegacyApplications",
                                   "loadPreviousInstallationVariables", "findPreviousInstallations",
                                   "findExternalLegacyApplications"}) {
            EXPECT_TRUE(engine.calls.of(search).empty()) << search;
        }
        // COUNT reads none even when the checks run, since the defaults overwrite the count. The
        // empty call lists and the unset SHOULD are what tell the two situations apart.
        EXPECT_EQ(engine.variable("COUNT"), "none");
        EXPECT_EQ(engine.variable("PREV"), "none");
        EXPECT_EQ(engine.variable("SHOULD"), "(unknown)");
    }
}

TEST_F(StartupSequence, WithoutControlVariablesItWarnsAndSetsNone) {
    load(engine_, description(std::string(kDialogs) + kDefValues));
    answerEarlierInstallation("");
    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), 0);
    const std::vector<std::string> lines = engine_.log.lines();
    // Looked up anywhere in the log, so this test does not depend on the position of the warning.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WARNING: There are no control variable names provided in the installation xml!"),
              lines.end());
    EXPECT_EQ(engine_.calls.of("countInstalledApplications").size(), 1u) << "the checks still run";
    EXPECT_EQ(engine_.variableCount(), 2) << "only the DefValues' variables exist";
}

TEST_F(StartupSequence, EachFailingStepEndsTheSequenceWithItsLineAndResult) {
    // The rows follow the order of the sequence, and each breaks one step while the steps before
    // it succeed. A step without an error line of its own leaves its announcement as the last
    // line, as the file sets do. In the last row the front end's 3 comes back unchanged as the
    // result and also ends the log line.
    struct Case {
        const char* name;
        std::string xml;
        int32_t startDialogs;   // the front end's answer
        int32_t readFileSets;
        int32_t result;
        const char* lastLine;
        bool dialogsStarted;
    } cases[] = {
        {"no ProductDesc", "<OstraGroupInstallation>" + std::string(kDialogs) + kDefValues + "</OstraGroupInstallation>",
         0, 0, -1, "Getting product description", false},
        {"file sets not read", description(std::string(kDialogs) + kDefValues), 0, -1, -1, "Getting file sets", false},
        {"no dialogs", description(kDefValues), 0, 0, -1, "ERROR: Getting dialogs info. Aborting!", false},
        {"no DefValues", description(std::string(kDialogs) + controlVariables()), 0, 0, -1,
         "ERROR: Parsing XML Default values (This may indicate wrong configuration file format)", false},
        {"dialogs ended with an error", description(std::string(kDialogs) + kDefValues), 3, 0, 3,
         "ERROR: There were errors during the installation UI startup 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartupBackEnd engine;
        ostra_test::RecordingUI ui;
        load(engine, c.xml);
        // Replaces the 0 that the constructor of StartupBackEnd sets, so it must come after the
        // construction and before the start.
        engine.answers.set("readFileSets", Answer::of(c.readFileSets));
        ui.answers.set("startDialogs", Answer::of(c.startDialogs));
        EXPECT_EQ(engine.initializeAndStartUI(&ui), c.result);
        EXPECT_EQ(engine.log.lastLine(), c.lastLine);
        EXPECT_EQ(ui.calls.of("startDialogs").size(), c.dialogsStarted ? 1u : 0u);
        // A front end whose startDialogs failed still gets its endDialogs; one that was never
        // started gets neither.
        EXPECT_EQ(ui.calls.of("endDialogs").size(), c.dialogsStarted ? 1u : 0u);
    }
}

TEST_F(StartupSequence, AGraphicalInstallationLeavesTheDialogsToTheFrontEndButAnUninstallationStartsThem) {
    const std::string xml = description(std::string(kDialogs) + controlVariables() + kDefValues);
    ui_.answers.set("isGraphical", Answer::of(1));
    load(engine_, xml);
    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), 0);
    EXPECT_TRUE(ui_.calls.of("startDialogs").empty());
    // The theme is read only for a graphical front end: the full log of the console start above
    // has no such line.
    EXPECT_EQ(engine_.log.lines()[3], "Getting GUI colour theme info");
    // No line about starting the UI follows the defaults, and the result is still 0: the front end
    // is expected to run the dialogs itself.
    EXPECT_EQ(engine_.log.lastLine(), "Initializing default values");

    StartupBackEnd uninstaller;
    ostra_test::RecordingUI ui;
    ui.answers.set("isGraphical", Answer::of(1));
    load(uninstaller, xml);
    // The file stays empty. The run then keeps the description that load read, which is why Bye
    // can be found below.
    FILE* actionLog = std::tmpfile();
    ASSERT_NE(actionLog, nullptr);
    uninstaller.openActionLog(actionLog);
    EXPECT_EQ(uninstaller.initializeAndStartUI(&ui), 0);
    // The pointer is taken back before the file is closed, so the engine is not left holding a
    // closed FILE.
    uninstaller.openActionLog(nullptr);
    std::fclose(actionLog);
    EXPECT_EQ(uninstaller.log.lines()[0], "Reading previous installation variables");
    EXPECT_EQ(uninstaller.calls.of("loadActionLogVariables").size(), 1u);
    EXPECT_EQ(uninstaller.calls.of("findLegacyApplications"), std::vector<std::string>{"findLegacyApplications(true)"});
    EXPECT_EQ(std::string(uninstaller.GetDialog(0, -1)->name), "Bye") << "the uninstallation's dialogs";
    EXPECT_EQ(ui.calls.of("startDialogs").size(), 1u);
}

TEST_F(StartupSequence, AFailingActionLogReadEndsAnUninstallationWithItsResult) {
    load(engine_, description(std::string(kDialogs) + kDefValues));
    // A value other than the usual -1 shows that the result is passed on as it is.
    engine_.answers.set("loadActionLogVariables", Answer::of(-7));
    FILE* actionLog = std::tmpfile();
    ASSERT_NE(actionLog, nullptr);
    engine_.openActionLog(actionLog);
    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), -7);
    engine_.openActionLog(nullptr);
    std::fclose(actionLog);
    // A single line means that the sequence ended before it even looked for the product
    // description.
    EXPECT_EQ(engine_.log.lines(), std::vector<std::string>{"Reading previous installation variables"});
}

// Ctrl+C during the start-up: entering the first dialog could already change the machine.
TEST_F(StartupSequence, ARunCancelledDuringTheStartUpEntersNoDialog) {
    load(engine_, description(std::string(kDialogs) + kDefValues));
    ui_.answers.set("confirmCancel", Answer::of(1));
    // The cancel has to be confirmed before the start. The engine remembers it, and the start
    // checks it before entering the dialogs.
    ASSERT_EQ(engine_.ConfirmExit(&ui_), 0);
    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), InstallExchangeInfo::kCancelledRun);
    EXPECT_TRUE(ui_.calls.of("startDialogs").empty());
    EXPECT_EQ(engine_.log.lines().back(), "The installation was cancelled before its dialogs");
}

// The host calls a missing file 2, which the run would take for an orderly stop.
TEST_F(StartupSequence, AnUninstallationWhoseDescriptionIsMissingFails) {
    FILE* actionLog = std::tmpfile();
    ASSERT_NE(actionLog, nullptr);
    // There is no load in this test: the action log's first line names the description that the
    // uninstallation should read.
    std::fputs("/nonexistent/ostra/install.xml\r\n", actionLog);
    engine_.openActionLog(actionLog);
    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), -1);
    engine_.openActionLog(nullptr);
    std::fclose(actionLog);
    EXPECT_TRUE(ui_.calls.of("startDialogs").empty());
}

TEST_F(StartupSequence, AGraphicalStartAppliesTheThemeOrTakesTheDialogsOwnColours) {
    ui_.answers.set("isGraphical", Answer::of(1));
    // Neither description of this test has a ColourTheme, so skin_ depends on the dialogs alone.
    // One dialog with a BkgColour among plain ones is enough to make it 1.
    load(engine_, description("<Dialogs><Plain/><Coloured BkgColour='0x102030'/></Dialogs>" +
                              std::string(kDefValues)));
    EXPECT_EQ(engine_.initializeAndStartUI(&ui_), 0);
    EXPECT_EQ(engine_.skin_, 1) << "a dialog with a colour of its own";

    StartupBackEnd plain;
    load(plain, description("<Dialogs><Plain/></Dialogs>" + std::string(kDefValues)));
    EXPECT_EQ(plain.initializeAndStartUI(&ui_), 0);
    EXPECT_EQ(plain.skin_, 0);
}

}  // namespace
