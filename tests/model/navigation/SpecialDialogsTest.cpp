// Entering an operation dialog: each reserved name runs its operation, sets the run state and
// the error flag and passes on or not; a failed operation is recorded and the walk goes on; the
// final summary of Finish and BadFinish; the legacy removal of "Uninstall" once per installer;
// the revert of an installation through a copy of its log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/errors/MessageList.h"

#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"
#include "model/navigation/NavigationBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using navigation_test::NavigationBackEnd;
using navigation_test::page;
using ostra_test::Answer;
using ostra_test::RecordingUI;

using Lines = std::vector<std::string>;

// The error flag before the entry, so that "unchanged" shows.
constexpr int32_t kEarlierErrors = 7;

// One entry of an operation dialog (the dialog 0), with the run states written among the front
// end's calls; in uninstall mode an action log is open meanwhile.
struct Entry {
    NavigationBackEnd engine;
    RecordingUI ui;
    std::FILE* actionLog = nullptr;

    // Triggers, task states and run states go into the front end's list, so that one list shows
    // where a state change falls among the calls on screen. The engine keeps plain pointers into
    // ui, which works because both are members of the same object.
    explicit Entry(bool uninstalling) {
        engine.sequence = &ui.calls;
        engine.states = &ui.calls;
        engine.nameControl(kControlUninstallError, "UNINSTALL_ERROR");
        // A -configFile run writes no answer file: nothing lands beside the test program.
        engine.setConfigFilePath("given.xml");
        engine.setFlags(kEarlierErrors, 0);
        if (uninstalling) {
            actionLog = std::tmpfile();
            // An open action log is what puts the engine in uninstall mode; an empty temporary
            // file is enough for that.
            engine.openActionLog_ = actionLog;
        }
    }
    // The engine lets go of the handle before it is closed, so it is not left holding a closed
    // file. Closing also deletes the temporary file.
    ~Entry() {
        engine.openActionLog_ = nullptr;
        if (actionLog != nullptr) std::fclose(actionLog);
    }
    // The page comes from the caller and need not be among the engine's dialogs. It is passed by
    // address, so whatever an entry changes in it is still there when a test enters the same
    // record twice. The debug log is emptied too, because logged() counts on the entry's own line
    // being first.
    int32_t enter(DialogDesc& record) {
        engine.calls.clear();
        ui.calls.clear();
        engine.log.clear();
        return engine.enterSpecialDialog(0, -1, &ui, &record);
    }
    // The back end's calls but its readings of conditions, texts and the answer-file path.
    Lines backEnd() const {
        Lines found;
        for (const std::string& line : engine.calls.lines()) {
            bool reading = false;
            for (const char* operation :
                 {"EvaluateCondition(", "ExpandString(", "ExpandToString(", "getConfigFilePath("}) {
                reading = reading || line.rfind(operation, 0) == 0;
            }
            if (!reading) found.push_back(line);
        }
        return found;
    }
    // The debug log after the entry's own line.
    Lines logged() const {
        Lines lines = engine.log.lines();
        // Erasing from an empty list would be undefined, hence the check.
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }
    std::string variable(const char* name) {
        // The result of the read is ignored: a variable that does not exist leaves this text
        // standing, and the tables expect "(unset)" for it.
        char value[16] = "(unset)";
        (void)engine.GetVariable(name, value, sizeof value);
        return value;
    }
};

// The order an operation keeps: controls first, state 1 and a refresh of the navigation, the
// operation itself, then state 0 and a second refresh. A message of the operation falls between
// the first updateNavigation and SetState(0).
const Lines kRunPattern = {"showControls(0, -1, true)", "SetState(1)", "updateNavigation(0, -1)", "SetState(0)",
                           "updateNavigation(0, -1)"};
// For pages that show their controls without entering the running state.
const Lines kControlsOnly = {"showControls(0, -1, true)"};

TEST(SpecialDialogs, EachOperationDialogRunsItsOperation) {
    // Fills the room for the product's full name, so the name read back could have been cut; the
    // expected error quotes its first 64 characters.
    const std::string longName(1023, 'n');
    // The function given prepares the answers and may be empty. errors is kEarlierErrors where the
    // operation leaves the flag alone, so a 7 tells an untouched flag from one set to 0 or 1. A
    // failure is taken over as its own number from install (-1) but as 1 from registerApplication,
    // whose failure carries 5.
    struct Case {
        const char* label;
        const char* name;
        int32_t flags;
        bool uninstalling;
        std::function<void(NavigationBackEnd&)> given;
        Lines backEnd;
        Lines frontEnd;
        Lines log;
        int32_t errors;
        int32_t result;
    } cases[] = {
        {"Uninstall", "Uninstall", 0, false,
         [](NavigationBackEnd& e) { e.answers.set("uninstallLegacyApplications", Answer::of(0)); },
         {"uninstallLegacyApplications()"}, kRunPattern, {}, kEarlierErrors, 0},
        {"CopyProgress installs", "CopyProgress", 0, false, [](NavigationBackEnd& e) {
             e.answers.set("install", Answer::of(-1));
         },
         {"install()"}, kRunPattern, {}, -1, 0},
        {"CopyProgress uninstalls when an action log is open", "CopyProgress", 0, true,
         [](NavigationBackEnd& e) { e.answers.set("uninstall", Answer::of(0)); }, {"uninstall(null)"}, kRunPattern,
         {}, kEarlierErrors, 0},
        {"a Busy CopyProgress shows its controls once: states 5, 1, 0", "CopyProgress", kSpecialBusy, false,
         [](NavigationBackEnd& e) { e.answers.set("install", Answer::of(0)); },
         {"install()"},
         {"SetState(5)", "updateNavigation(0, -1)", "showControls(0, -1, true)", "EvaluateTriggers(8, 0, -1)",
          "SetState(1)", "updateNavigation(0, -1)", "SetState(0)", "updateNavigation(0, -1)"},
         {}, kEarlierErrors, 0},
        {"RevertInstallation without a log", "RevertInstallation", 0, false,
         [](NavigationBackEnd& e) { e.answers.set("revertUninstall", Answer::of(0)); }, {"revertUninstall()"},
         kRunPattern, {"Reverting installation!"}, 1, 0},
        {"RevertUninstallation", "RevertUninstallation", 0, false,
         [](NavigationBackEnd& e) { e.answers.set("revertUninstall", Answer::of(1)); }, {"revertUninstall()"},
         kRunPattern, {}, 1, 0},
        {"RegisterApplication keeps the flag on success and never shows the controls", "RegisterApplication", 0,
         false, [](NavigationBackEnd& e) { e.answers.set("registerApplication", Answer::of(0)); },
         {"registerApplication()"}, {}, {}, kEarlierErrors, 0},
        {"RegisterApplication failing", "RegisterApplication", 0, false,
         [](NavigationBackEnd& e) { e.answers.set("registerApplication", Answer::failure(5, "denied")); },
         {"registerApplication()"}, {}, {"ERROR: RegisterApplication failed: [RecordingBackEnd] denied"}, 1, 0},
        {"RegisterApplication in uninstall mode", "RegisterApplication", 0, true, nullptr, {}, {},
         {"WARNING: Tried to register application during uninstallation"}, 1, 0},
        {"UnregisterApplication outside uninstall mode changes nothing", "UnregisterApplication", 0, false, nullptr,
         {}, {}, {}, kEarlierErrors, 0},
        {"UnregisterApplication keeps the flag on success", "UnregisterApplication", 0,
         true,
         [](NavigationBackEnd& e) {
             // A failing ASSERT leaves just the lambda it stands in, not the test; the case then
             // goes on with the description missing.
             ASSERT_TRUE(e.describe("<OstraGroupInstallation><ProductDesc><Fullname>Product</Fullname>"
                                    "</ProductDesc></OstraGroupInstallation>"));
             // Here 1 is success and 0 is failure, the reverse of install: this case keeps the
             // flag, while the same name answered with 0 sets it to 1.
             e.answers.set("unregisterApplication", "Product", Answer::of(1));
         },
         {"unregisterApplication(Product)"}, {}, {}, kEarlierErrors, 0},
        {"UnregisterApplication whose entry cannot be deleted", "UnregisterApplication", 0, true,
         [](NavigationBackEnd& e) {
             ASSERT_TRUE(e.describe("<OstraGroupInstallation><ProductDesc><Fullname>Product</Fullname>"
                                    "</ProductDesc></OstraGroupInstallation>"));
             e.answers.set("unregisterApplication", "Product", Answer::of(0));
         },
         {"unregisterApplication(Product)"}, {}, {}, 1, 0},
        {"UnregisterApplication without a name", "UnregisterApplication", 0, true, nullptr, {}, {}, {}, 1, 0},
        {"UnregisterApplication after a removal that did not get through keeps the entry", "UnregisterApplication", 0,
         true,
         [](NavigationBackEnd& e) {
             ASSERT_TRUE(e.describe("<OstraGroupInstallation><ProductDesc><Fullname>Product</Fullname>"
                                    "</ProductDesc></OstraGroupInstallation>"));
             // No answer is needed: with the removal marked incomplete, the entry is kept without
             // the back end being asked, and the earlier 7 stays.
             e.removalIncomplete_ = true;
         },
         {}, {}, {"The uninstall entry of Product stays: the removal is incomplete"}, kEarlierErrors, 0},
        {"UnregisterApplication with a name that fills its room", "UnregisterApplication", 0, true,
         [&](NavigationBackEnd& e) {
             ASSERT_TRUE(e.describe("<OstraGroupInstallation><ProductDesc><Fullname>" + longName +
                                    "</Fullname></ProductDesc></OstraGroupInstallation>"));
             // The answer would mean success for a deletion, so the empty back-end list and the
             // flag 1 show that the deletion is not tried with a name that may be cut.
             e.answers.set("unregisterApplication", Answer::of(1));
         },
         {}, {},
         {"ERROR: The product's full name is too long to find its uninstall entry (" + longName.substr(0, 64) +
          "...)"},
         1, 0},
        {"CleanupDetails", "CleanupDetails", 0, false, nullptr, {"showCleanupLog()"}, kControlsOnly, {},
         kEarlierErrors, 0},
        {"InstallationCleanup", "InstallationCleanup", 0, false,
         [](NavigationBackEnd& e) { e.answers.set("processCleanupLog", Answer::of(0)); }, {"processCleanupLog()"},
         kRunPattern, {}, kEarlierErrors, 0},
        {"PreUninstall", "PreUninstall", 0, true,
         [](NavigationBackEnd& e) { e.answers.set("prepareUninstall", Answer::of(0)); }, {"prepareUninstall(null)"},
         kControlsOnly, {}, kEarlierErrors, 0},
        {"PostInstall passes on", "PostInstall", 0, false,
         [](NavigationBackEnd& e) {
             // This page is the one in the table that returns 1, though its flags are 0.
             e.answers.set("RunFiles", Answer::of(0));
             e.answers.set("rewriteActionLogVariables", Answer::of(0));
         },
         {"RunFiles(PostInstall)", "rewriteActionLogVariables()"}, {"isGraphical()", "showControls(0, -1, true)"},
         {}, kEarlierErrors, 1},
        {"RunningApps without programs", "RunningApps", 0, false, nullptr, {}, {}, {}, kEarlierErrors, 0},
        {"ExternalUninstall without products", "ExternalUninstall", 0, false, nullptr, {}, {}, {}, kEarlierErrors, 0},
        {"Finish", "Finish", 0, false, nullptr, {}, kControlsOnly, {}, kEarlierErrors, 0},
        {"BadFinish", "BadFinish", 0, false, nullptr, {}, kControlsOnly, {}, kEarlierErrors, 0},
        {"EmbeddedInstall without InstallerAlias", "EmbeddedInstall", 0, false, nullptr, {}, kRunPattern,
         {"*** ALERT! A \"EmbeddedInstall\" dialog without specified \"InstallerAlias\" attribute"}, -1, 0},
        {"finish in lower case runs nothing", "finish", 0, false, nullptr, {}, kControlsOnly, {}, kEarlierErrors, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new engine for each case: the flag, the answers and the uninstall mode would otherwise
        // carry over from the case before.
        Entry entry(c.uninstalling);
        // A nullptr in the table makes an empty function, and calling that would throw.
        if (c.given) c.given(entry.engine);
        DialogDesc record = page(c.name, c.flags);
        EXPECT_EQ(entry.enter(record), c.result);
        EXPECT_EQ(entry.backEnd(), c.backEnd);
        EXPECT_EQ(entry.ui.calls.lines(), c.frontEnd);
        EXPECT_EQ(entry.logged(), c.log);
        EXPECT_EQ(entry.engine.HasErrors(), c.errors);
        // The state is back at 0 however the operation ended; the states it went through are in
        // the front end's list.
        EXPECT_EQ(entry.engine.GetState(), 0);
        EXPECT_EQ(entry.engine.IsFinished(), 0) << "an operation never ends the walk";
    }
}

// A failed operation is recorded in the error flag; the walk goes on to the final page, whose
// summary lists what the message list holds, and leaves the result to the front end.
TEST(SpecialDialogs, AFailedOperationIsRecordedAndTheWalkGoesOn) {
    // Without AutoNext the walk stops on CopyProgress and a second step is needed; with it the one
    // step from Welcome goes through to Finish.
    for (int32_t flags : {0, kSpecialAutoNext}) {
        SCOPED_TRACE(flags);
        NavigationBackEnd engine;
        RecordingUI ui;
        engine.nameDlgCondition("DLG");
        engine.answers.set("install", Answer::of(-1));
        ASSERT_TRUE(engine.dialogs_.append(page("Welcome")));
        ASSERT_TRUE(engine.dialogs_.append(page("CopyProgress", flags)));
        ASSERT_TRUE(engine.dialogs_.append(page("Finish", kSpecialFinish)));
        ASSERT_EQ(engine.StartDialogs(&ui), 0);
        // The recorded install gives a number and no message. One is added by hand, because a
        // final page with an empty message list prints no summary.
        ASSERT_TRUE(engine.messageList()->add("ERROR: a file failed"));

        EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
        EXPECT_EQ(engine.HasErrors(), -1);
        char value[8] = {};
        ASSERT_GE(engine.GetVariable("DLG", value, sizeof value), 0);
        EXPECT_STREQ(value, "0") << "every entry resets the dialog's check";
        if (flags == 0) {
            EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
        }
        EXPECT_EQ(engine.GetCurrentDialog(), 2) << "an AutoNext page passes on even after a failure";
        EXPECT_EQ(engine.HasErrors(), -1) << "the final page keeps the flag";
        EXPECT_EQ(engine.IsFinished(), 0);
        // Installing appended nothing on screen, so the first line there is the heading of the
        // final page's summary.
        EXPECT_EQ(ui.calls.of("appendLog").front(), "appendLog(Installation errors summary:, false)");
        EXPECT_TRUE(ui.calls.of("showMessage").empty());
        EXPECT_TRUE(ui.calls.of("setExitCode").empty());
    }
}

// The removal of earlier installations runs once per installer, whether the dialog or the
// installation run asked first; a failure, an exception included, sets UninstallError.
TEST(SpecialDialogs, UninstallRemovesTheLegacyApplicationsOnceAndRecordsAFailure) {
    const std::string thrown = "ERROR: Could not obtain Application name";
    // removedBefore stands for an installation run that already did the removal. Its case answers
    // 1, which would set the flag and the variable if the removal ran; the kept 7 and "(unset)"
    // show that it did not.
    struct Case {
        const char* label;
        Answer answer;
        bool removedBefore;
        Lines backEnd;
        Lines frontEnd;
        int32_t errors;
        std::string uninstallError;
        int32_t messages;
    } cases[] = {
        {"removed", Answer::of(0), false, {"uninstallLegacyApplications()"}, kRunPattern, kEarlierErrors, "(unset)",
         0},
        {"a removal failed", Answer::of(1), false, {"uninstallLegacyApplications()"}, kRunPattern, 1, "1", 0},
        {"the removal threw", Answer::failure(-1, thrown), false, {"uninstallLegacyApplications()"},
         {"showControls(0, -1, true)", "SetState(1)", "updateNavigation(0, -1)", "appendLog(" + thrown + ", true)",
          "SetState(0)", "updateNavigation(0, -1)"},
         1, "1", 1},
        {"already removed by the installation run", Answer::of(1), true, {}, kRunPattern, kEarlierErrors, "(unset)",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Entry entry(false);
        entry.engine.answers.set("uninstallLegacyApplications", c.answer);
        entry.engine.legacyUninstalled_ = c.removedBefore ? 1 : 0;
        DialogDesc record = page("Uninstall");
        EXPECT_EQ(entry.enter(record), 0);
        EXPECT_EQ(entry.backEnd(), c.backEnd);
        EXPECT_EQ(entry.ui.calls.lines(), c.frontEnd);
        EXPECT_EQ(entry.engine.HasErrors(), c.errors);
        EXPECT_EQ(entry.variable("UNINSTALL_ERROR"), c.uninstallError);
        // In this table only the exception adds to the message list; a removal that answers 1
        // leaves it empty although it sets the flag.
        EXPECT_EQ(entry.engine.messageList()->count(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(entry.logged(), Lines{thrown});
            EXPECT_EQ(std::string(entry.engine.messageList()->text(0)), thrown);
        }
        // Entered again: the removal does not run twice, and what it gave still counts.
        EXPECT_EQ(entry.enter(record), 0);
        EXPECT_EQ(entry.backEnd(), Lines{});
        // The second entry must leave the flag as the first left it: a removal answered with 1
        // still gives 1, although the operation is not run again.
        EXPECT_EQ(entry.engine.HasErrors(), c.errors);
    }
}

// The run's error state over several entries: a failure counts until the same dialog runs its
// operation again with success, and another dialog's success never clears it. InstallError (or
// UninstallError in uninstall mode) follows the state.
TEST(SpecialDialogs, AFailureStaysAFailureUntilItsDialogSucceeds) {
    // One entry of the walk. The dialog number tells whose outcome is meant: entering the same
    // dialog again replaces its own earlier outcome and leaves those of the others.
    struct Step {
        int32_t dialog;
        const char* name;
        const char* operation;  // the back end's operation that the entry runs
        int32_t result;
        int32_t errors;        // the state after the entry
        std::string variable;  // INSTALL_ERROR, or UNINSTALL_ERROR in uninstall mode
    };
    // The third case traces the rule: dialog 1 fails with -1, dialog 2 with 3, and the newest, 3,
    // is given. When dialog 2 then succeeds, the -1 of dialog 1 shows again and not 0. Dialog 1
    // succeeding at last brings 0, and the variable goes from "1" to "0"; it is "(unset)" only
    // where nothing failed before.
    struct Case {
        const char* label;
        bool uninstalling;
        std::vector<Step> steps;
    } cases[] = {
        {"a later success of another operation keeps the failure", false,
         {{1, "CopyProgress", "install", -1, -1, "1"},
          {2, "RegisterApplication", "registerApplication", 0, -1, "1"},
          {3, "InstallationCleanup", "processCleanupLog", 0, -1, "1"}}},
        {"a page retried with success clears its own failure", false,
         {{1, "CopyProgress", "install", -1, -1, "1"}, {1, "CopyProgress", "install", 0, 0, "0"}}},
        {"the newest failure that still counts is given", false,
         {{1, "CopyProgress", "install", -1, -1, "1"},
          {2, "InstallationCleanup", "processCleanupLog", 3, 3, "1"},
          {2, "InstallationCleanup", "processCleanupLog", 0, -1, "1"},
          {1, "CopyProgress", "install", 0, 0, "0"}}},
        {"a failed uninstallation stays failed after the pages behind it", true,
         {{1, "CopyProgress", "uninstall", -1, -1, "1"},
          {2, "InstallationCleanup", "processCleanupLog", 0, -1, "1"},
          {3, "RevertUninstallation", "revertUninstall", 0, -1, "1"}}},
        {"successes alone leave the variable unset", false,
         {{1, "CopyProgress", "install", 0, 0, "(unset)"},
          {2, "InstallationCleanup", "processCleanupLog", 0, 0, "(unset)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One object serves for all steps of a case, since the state kept between entries is what
        // is tested.
        Entry entry(c.uninstalling);
        // Starts at 0 and not at kEarlierErrors, so that an expected 0 can mean that no failure
        // counts any more.
        entry.engine.setFlags(0, 0);
        // The constructor names just the uninstall variable; the installing cases need this one as
        // well.
        entry.engine.nameControl(kControlInstallError, "INSTALL_ERROR");
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::string(step.name) + " at " + std::to_string(step.dialog));
            // The answer is replaced before each step, which lets the same operation fail first
            // and succeed later.
            entry.engine.answers.set(step.operation, Answer::of(step.result));
            DialogDesc record = page(step.name);
            // Entry::enter is tied to dialog 0, and these steps need their own dialog numbers.
            EXPECT_EQ(entry.engine.enterSpecialDialog(step.dialog, -1, &entry.ui, &record), 0);
            EXPECT_EQ(entry.engine.HasErrors(), step.errors);
            EXPECT_EQ(entry.variable(c.uninstalling ? "UNINSTALL_ERROR" : "INSTALL_ERROR"), step.variable);
        }
    }
}

// Sees, as the uninstallation runs, the first line of the action log it was given.
class RevertingBackEnd : public NavigationBackEnd {
public:
    // Stays as it is when the uninstallation does not run or runs with no log open, which sets
    // such cases apart from those where a log was read.
    std::string openLogLine = "(no log open)";

    int32_t uninstall(InstallerUI* ui, const char* backupPath) override {
        if (openActionLog_ != nullptr) {
            char line[256] = {};
            // At most 255 characters are read and the line end is kept, so the expected text
            // includes the carriage return and the line feed. An open log without a line gives
            // "(empty)" instead of the default.
            openLogLine = std::fgets(line, sizeof line, openActionLog_) != nullptr ? line : "(empty)";
        }
        return NavigationBackEnd::uninstall(ui, backupPath);
    }
};

// The revert of the installation just made: the uninstallation reads a copy of its action log,
// which is deleted afterwards, and the outcome is or-ed with the revert of the legacy removal.
TEST(SpecialDialogs, RevertInstallationUninstallsThroughACopyOfTheLog) {
    ostra_test::PackerWorkspace workspace;
    const std::string log = workspace.path() + "/install.log";
    const std::string backup = workspace.path() + "/install.bak";
    const std::string copy = workspace.path() + "/copy.log";
    workspace.writeFile("install.log", "first line\r\nsecond\r\n");
    const std::string unableToCopy = "ERROR: Unable to copy the installation log file for temporary use (" + log + ")!";
    // The errors follow from an or of two results: 0 | 0 gives 0, 0 | 1 gives 1 and -1 | 0 gives
    // -1. Where the uninstallation is not run at all the error is 1, even though revertUninstall
    // still runs and answers 0.
    struct Case {
        const char* label;
        bool describesLog;
        bool uninstalling;
        std::string temporaryName;  // empty: none can be had
        int32_t uninstallResult;
        int32_t revertResult;
        Lines backEnd;
        Lines log;
        std::string openLogLine;
        int32_t errors;
    } cases[] = {
        {"no log in the description", false, false, copy, 0, 0, {"revertUninstall()"}, {"Reverting installation!"},
         "(no log open)", 1},
        {"an action log already open", true, true, copy, 0, 0, {"revertUninstall()"}, {"Reverting installation!"},
         "(no log open)", 1},
        {"no temporary name", true, false, "", 0, 0, {"GetTempFileName()", "revertUninstall()"},
         {"Reverting installation!", unableToCopy}, "(no log open)", 1},
        {"a copy that cannot be written", true, false, workspace.path() + "/missing/copy.log", 0, 0,
         {"GetTempFileName()", "revertUninstall()"}, {"Reverting installation!", unableToCopy}, "(no log open)", 1},
        {"reverted", true, false, copy, 0, 0, {"GetTempFileName()", "uninstall(" + backup + ")", "revertUninstall()"},
         {"Reverting installation!", "Uninstalling current installation (Revert)"}, "first line\r\n", 0},
        {"reverted, the legacy revert reporting 1", true, false, copy, 0, 1,
         {"GetTempFileName()", "uninstall(" + backup + ")", "revertUninstall()"},
         {"Reverting installation!", "Uninstalling current installation (Revert)"}, "first line\r\n", 1},
        {"the uninstallation failed", true, false, copy, -1, 0,
         {"GetTempFileName()", "uninstall(" + backup + ")", "revertUninstall()"},
         {"Reverting installation!", "Uninstalling current installation (Revert)"}, "first line\r\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RevertingBackEnd engine;
        RecordingUI ui;
        if (c.describesLog) {
            ASSERT_TRUE(engine.describe("<OstraGroupInstallation><Installation><Uninstall><InstallLogFile>" + log +
                                        "</InstallLogFile><InstallBackupFile>" + backup +
                                        "</InstallBackupFile></Uninstall></Installation></OstraGroupInstallation>"));
        }
        // With no answer set, the back end offers no temporary name, and the revert reports that
        // the log cannot be copied.
        if (!c.temporaryName.empty()) engine.answers.set("GetTempFileName", Answer::of(0, c.temporaryName));
        engine.answers.set("uninstall", Answer::of(c.uninstallResult));
        engine.answers.set("revertUninstall", Answer::of(c.revertResult));
        // A log that is already open means uninstall mode, in which the described installation log
        // is neither copied nor uninstalled from.
        std::FILE* open = c.uninstalling ? std::tmpfile() : nullptr;
        engine.openActionLog_ = open;
        DialogDesc record = page("RevertInstallation");
        EXPECT_EQ(engine.enterSpecialDialog(0, -1, &ui, &record), 0);
        Lines backEnd;
        for (const std::string& line : engine.calls.lines())
            if (line.rfind("ExpandString(", 0) != 0) backEnd.push_back(line);
        EXPECT_EQ(backEnd, c.backEnd);
        Lines logged = engine.log.lines();
        logged.erase(logged.begin());
        EXPECT_EQ(logged, c.log);
        // A failed copy is put in the message list as well as the debug log. The size is tested
        // first, because the cases that do not get as far as copying log a single line and have no
        // second one to compare.
        EXPECT_EQ(engine.messageList()->count(), c.log.size() > 1 && c.log[1] == unableToCopy ? 1 : 0);
        EXPECT_EQ(engine.openLogLine, c.openLogLine);
        EXPECT_EQ(engine.HasErrors(), c.errors);
        // The copy takes the place of the open log during the uninstallation; afterwards the
        // handle must be the one set above, null or the temporary file, and not that of the
        // deleted copy.
        EXPECT_EQ(engine.openActionLog_, open) << "the installer is back out of uninstall mode";
        // Without a temporary name, the place where the copy would have been is looked at instead.
        EXPECT_FALSE(std::filesystem::exists(c.temporaryName.empty() ? copy : c.temporaryName)) << "the copy is gone";
        // The uninstallation reads the copy, so the log itself must come through with both lines
        // and their line ends unchanged.
        EXPECT_EQ(ostra_test::readNativeFile(log).value_or(""), "first line\r\nsecond\r\n");
        engine.openActionLog_ = nullptr;
        if (open != nullptr) std::fclose(open);
    }
}

// The names copyprogress and finish match the reserved ones but for case, and so are plain pages:
// no install sets a flag, no summary is printed, and each shows its controls once.
TEST(SpecialDialogs, ReservedNamesCompareWithCase) {
    NavigationBackEnd engine;
    RecordingUI ui;
    ASSERT_TRUE(engine.dialogs_.append(page("copyprogress")));
    ASSERT_TRUE(engine.dialogs_.append(page("finish")));
    // A reserved Finish would print this in its summary; without a message the missing summary
    // would prove nothing.
    ASSERT_TRUE(engine.messageList()->add("never printed"));
    ASSERT_EQ(engine.StartDialogs(&ui), 0);
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    EXPECT_EQ(engine.GetCurrentDialog(), 1);
    EXPECT_EQ(engine.HasErrors(), 0);
    EXPECT_TRUE(ui.calls.of("showMessage").empty());
    EXPECT_TRUE(ui.calls.of("appendLog").empty());
    EXPECT_EQ(ui.calls.of("showControls"), (Lines{"showControls(0, -1, true)", "showControls(1, -1, true)"}));
}

// The table gives the whole screen traffic of a final page. Events are pumped before the heading
// and before each message, and a null line closes the summary. The text "first" goes with true and
// "second" with false; an empty list prints no heading either.
TEST(SpecialDialogs, FinishPrintsTheMessageList) {
    struct Case {
        const char* name;
        bool uninstalling;
        int32_t messages;
        Lines calls;
    } cases[] = {
        {"Finish", false, 2,
         {"showControls(0, -1, true)", "pumpEvents()", "appendLog(Installation errors summary:, false)", "pumpEvents()",
          "appendLog(first, true)", "pumpEvents()", "appendLog(second, false)", "appendLog(null, true)"}},
        {"BadFinish", true, 1,
         {"showControls(0, -1, true)", "pumpEvents()", "appendLog(Uninstallation errors summary:, false)",
          "pumpEvents()", "appendLog(first, true)", "appendLog(null, true)"}},
        {"Finish", false, 0, {"showControls(0, -1, true)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.messages));
        NavigationBackEnd engine;
        RecordingUI ui;
        ASSERT_TRUE(engine.dialogs_.append(page(c.name, kSpecialFinish)));
        for (const char* text : {"first", "second"}) {
            // Adds as many texts as the case wants: with messages at 1, "first" is added and
            // "second" is passed over because the count is already 1.
            if (engine.messageList()->count() < c.messages) {
                ASSERT_TRUE(engine.messageList()->add(text));
            }
        }
        // The open log turns the heading from Installation to Uninstallation.
        FILE* actionLog = c.uninstalling ? std::tmpfile() : nullptr;
        engine.openActionLog_ = actionLog;
        EXPECT_EQ(engine.enterSpecialDialog(0, -1, &ui, engine.GetDialog(0, -1)), 0);
        EXPECT_EQ(ui.calls.lines(), c.calls);
        engine.openActionLog_ = nullptr;
        if (actionLog != nullptr) std::fclose(actionLog);
    }
}

TEST(SpecialDialogs, TheResultPassesOnOnlyForAutoNext) {
    NavigationBackEnd engine;
    RecordingUI ui;
    engine.answerConditions();
    // autoCondition has a say only together with the AutoNext flag: a true one without the flag
    // still gives 0. With the flag, an empty, a true and a malformed condition pass on, and a
    // false one holds the page.
    struct Case {
        int32_t flags;
        const char* autoCondition;
        int32_t result;
    } cases[] = {
        {0, "", 0},
        {kSpecialAutoNext, "", 1},
        {kSpecialAutoNext, NavigationBackEnd::kTrue, 1},
        {kSpecialAutoNext, NavigationBackEnd::kMalformed, 1},
        {kSpecialAutoNext, NavigationBackEnd::kFalse, 0},
        {0, NavigationBackEnd::kTrue, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + c.autoCondition);
        DialogDesc dialog = page("Welcome", c.flags);
        dialog.autoCondition.assign(c.autoCondition);
        EXPECT_EQ(engine.enterSpecialDialog(0, -1, &ui, &dialog), c.result);
    }
    DialogDesc dialog = page("CopyProgress");
    // With no front end or no page the entry gives 0 and leaves the error flag at 0, even for a
    // page named after an operation.
    EXPECT_EQ(engine.enterSpecialDialog(0, -1, nullptr, &dialog), 0);
    EXPECT_EQ(engine.enterSpecialDialog(0, -1, &ui, nullptr), 0);
    EXPECT_EQ(engine.HasErrors(), 0);
}

}  // namespace

namespace {

// Like the PostInstall case of the table but without an answer for rewriteActionLogVariables; the
// error flag is still 0 and the page passes on.
TEST(SpecialDialogs, PostInstallPassesOnOnceItRan) {
    NavigationBackEnd engine;
    RecordingUI ui;
    // A -configFile run writes no answer file: nothing lands beside the test program.
    engine.setConfigFilePath("given.xml");
    engine.answers.set("RunFiles", ostra_test::Answer::of(0));
    DialogDesc record = page("PostInstall");
    EXPECT_EQ(engine.enterSpecialDialog(0, -1, &ui, &record), 1);
    EXPECT_EQ(engine.calls.of("RunFiles"), Lines{"RunFiles(PostInstall)"});
    EXPECT_EQ(ui.calls.of("showControls").size(), 1u);
    EXPECT_EQ(engine.HasErrors(), 0);
}

// The alias is missing in one case and unknown in the other. Both give -1, and the last log line
// tells them apart.
TEST(SpecialDialogs, EmbeddedInstallRunsInTheRunPatternAndSetsTheErrorFlag) {
    struct Case {
        const char* name;
        const char* alias;
        int32_t errors;
        const char* lastLine;
    } cases[] = {
        {"no InstallerAlias", "", -1, "*** ALERT! A \"EmbeddedInstall\" dialog without specified \"InstallerAlias\" attribute"},
        {"an unknown alias", "sub", -1,
         "[Installer::installEmbedded] Could not find embedded installer with alias \"sub\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationBackEnd engine;
        RecordingUI ui;
        DialogDesc record = page("EmbeddedInstall");
        record.installerAlias.assign(c.alias);
        // Dialog 2 is used, so the expected calls show that the number given is handed on and not
        // a fixed 0.
        EXPECT_EQ(engine.enterSpecialDialog(2, -1, &ui, &record), 0);
        EXPECT_EQ(engine.HasErrors(), c.errors);
        EXPECT_EQ(engine.log.lastLine(), c.lastLine);
        EXPECT_EQ(engine.GetState(), 0);
        // The run pattern without its SetState lines, because states is not set here; the two
        // updateNavigation calls belong to the states 1 and 0.
        const Lines expected = {"showControls(2, -1, true)", "updateNavigation(2, -1)", "updateNavigation(2, -1)"};
        EXPECT_EQ(ui.calls.lines(), expected);
    }
}

}  // namespace
