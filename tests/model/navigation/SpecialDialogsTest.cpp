// Entering an operation dialog: the final summary of Finish and BadFinish, PostInstall and
// EmbeddedInstall, and the operations that are not in this build ending the walk with their line,
// their message and exit code -1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/errors/MessageList.h"

#include "model/navigation/NavigationBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using navigation_test::NavigationBackEnd;
using navigation_test::page;
using ostra_test::RecordingUI;

using Lines = std::vector<std::string>;

TEST(SpecialDialogs, AnOperationNotInThisBuildEndsTheWalk) {
    for (int32_t flags : {0, kSpecialAutoNext}) {
        SCOPED_TRACE(flags);
        NavigationBackEnd engine;
        RecordingUI ui;
        engine.nameDlgCondition("DLG");
        ASSERT_TRUE(engine.dialogs_.append(page("Welcome")));
        ASSERT_TRUE(engine.dialogs_.append(page("CopyProgress", flags)));
        ASSERT_TRUE(engine.dialogs_.append(page("Finish", kSpecialFinish)));
        ASSERT_EQ(engine.StartDialogs(&ui), 0);
        ui.calls.clear();
        engine.log.clear();

        EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
        EXPECT_EQ(engine.log.lines(), (Lines{"Setting dialog \"CopyProgress\" (1, -1)",
                                             "ERROR: Operation dialog \"CopyProgress\" is not in this build"}));
        EXPECT_EQ(ui.calls.of("showMessage"),
                  Lines{"showMessage(The operation \"CopyProgress\" is not in this build., null, 2, 0)"});
        EXPECT_EQ(ui.calls.of("setExitCode"), Lines{"setExitCode(-1)"});
        EXPECT_EQ(engine.HasErrors(), 1);
        EXPECT_EQ(engine.IsFinished(), 1);
        char value[8] = {};
        ASSERT_GE(engine.GetVariable("DLG", value, sizeof value), 0);
        EXPECT_STREQ(value, "0") << "every entry resets the dialog's check";

        EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
        EXPECT_EQ(engine.GetCurrentDialog(), 1) << "Finish is never reached";
        EXPECT_TRUE(ui.calls.of("showDialog").size() == 1);
    }
}

TEST(SpecialDialogs, ReservedNamesCompareWithCase) {
    NavigationBackEnd engine;
    RecordingUI ui;
    ASSERT_TRUE(engine.dialogs_.append(page("copyprogress")));
    ASSERT_TRUE(engine.dialogs_.append(page("finish")));
    ASSERT_TRUE(engine.messageList()->add("never printed"));
    ASSERT_EQ(engine.StartDialogs(&ui), 0);
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    EXPECT_EQ(engine.GetCurrentDialog(), 1);
    EXPECT_EQ(engine.HasErrors(), 0);
    EXPECT_TRUE(ui.calls.of("showMessage").empty());
    EXPECT_TRUE(ui.calls.of("appendLog").empty());
    EXPECT_EQ(ui.calls.of("showControls"), (Lines{"showControls(0, -1, true)", "showControls(1, -1, true)"}));
}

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
            if (engine.messageList()->count() < c.messages) {
                ASSERT_TRUE(engine.messageList()->add(text));
            }
        }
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
    EXPECT_EQ(engine.enterSpecialDialog(0, -1, nullptr, &dialog), 0);
    EXPECT_EQ(engine.enterSpecialDialog(0, -1, &ui, nullptr), 0);
    EXPECT_EQ(engine.HasErrors(), 0);
}

}  // namespace

namespace {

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
        EXPECT_EQ(engine.enterSpecialDialog(2, -1, &ui, &record), 0);
        EXPECT_EQ(engine.HasErrors(), c.errors);
        EXPECT_EQ(engine.log.lastLine(), c.lastLine);
        EXPECT_EQ(engine.GetState(), 0);
        const Lines expected = {"showControls(2, -1, true)", "updateNavigation(2, -1)", "updateNavigation(2, -1)"};
        EXPECT_EQ(ui.calls.lines(), expected);
    }
}

}  // namespace
