// The condition objects of the RunningApps and ExternalUninstall dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/dialogs/ExternalInstallationCondition.h"
#include "model/dialogs/RunningAppsCondition.h"
#include "model_common/RecordingBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::Answer;
using ostra_test::RecordingBackEnd;
using ostra_test::RecordingUI;
using Lines = std::vector<std::string>;

// With a null directory the entry keeps its default one, which the recorded calls show as null. A
// failed ASSERT here leaves this helper, not the calling test.
void addApplication(RunningAppsCondition& condition, const char* application, const char* directory) {
    RunningAppEntry entry;
    entry.application = String(application);
    if (directory != nullptr) entry.directory = String(directory);
    ASSERT_TRUE(condition.entries.append(entry));
}

class RunningApps : public ::testing::Test {
protected:
    // The order of these entries is the order in which the programs are queried and logged.
    void SetUp() override {
        addApplication(condition, "editor.exe", nullptr);
        addApplication(condition, "viewer.exe", "C:\\Tools");
        addApplication(condition, "player.exe", nullptr);
    }
    // Sets what the engine will answer from now on, so a test can start or stop a program between
    // two checks. No test sets an answer for viewer.exe, and it counts as not running.
    void running(const char* application, bool runs) {
        engine.answers.set("isAppRunning", application, Answer::of(runs ? 1 : 0));
    }

    RunningAppsCondition condition;
    RecordingBackEnd engine;
    RecordingUI ui;
};

// Walks one condition object through successive checks, since each result depends on what the
// previous check remembered. The check gives 0 while any listed program runs and 1 once none does.
TEST_F(RunningApps, TheLogIsRewrittenOnlyWhenTheRunningSetChanged) {
    running("editor.exe", true);
    running("player.exe", true);
    EXPECT_EQ(condition.check(&engine, &ui), 0);
    EXPECT_EQ(engine.calls.lines(), Lines({"isAppRunning(editor.exe, null)", "isAppRunning(viewer.exe, C:\\Tools)",
                                           "isAppRunning(player.exe, null)"}));
    // A rewrite clears the log, adds a line for each running program and closes with a null line
    // flagged true.
    EXPECT_EQ(ui.calls.lines(), Lines({"clearLog()", "appendLog(editor.exe, false)", "appendLog(player.exe, false)",
                                       "appendLog(null, true)"}));

    ui.calls.clear();
    EXPECT_EQ(condition.check(&engine, &ui), 0);
    EXPECT_TRUE(ui.calls.lines().empty()) << "the same programs still run";

    running("editor.exe", false);
    EXPECT_EQ(condition.check(&engine, &ui), 0);
    EXPECT_EQ(ui.calls.lines(), Lines({"clearLog()", "appendLog(player.exe, false)", "appendLog(null, true)"}));

    // Stopping the last program is still a change, so the log is rewritten once more without names
    // although the check now passes. The states are back at 0, and the next check finds nothing
    // new.
    ui.calls.clear();
    running("player.exe", false);
    EXPECT_EQ(condition.check(&engine, &ui), 1);
    EXPECT_EQ(ui.calls.lines(), Lines({"clearLog()", "appendLog(null, true)"})) << "the list is emptied";
    for (const RunningAppEntry& entry : condition.entries) EXPECT_EQ(entry.state, 0);

    ui.calls.clear();
    EXPECT_EQ(condition.check(&engine, &ui), 1);
    EXPECT_TRUE(ui.calls.lines().empty());
}

TEST_F(RunningApps, WithoutAnInstallerOrAFrontEndItPasses) {
    running("editor.exe", true);
    EXPECT_EQ(condition.check(nullptr, &ui), 1);
    EXPECT_EQ(condition.check(&engine, nullptr), 1);
    EXPECT_TRUE(engine.calls.lines().empty());
    EXPECT_TRUE(ui.calls.lines().empty());
    // With no entries there is no change to show, so the log is not even cleared.
    EXPECT_EQ(RunningAppsCondition().check(&engine, &ui), 1) << "an empty list";
    EXPECT_TRUE(ui.calls.lines().empty());
}

TEST(ExternalInstallation, AnyEntryStillInstalledHoldsTheDialog) {
    ExternalInstallationCondition condition;
    NameFlagPair entry;
    entry.name = String("Old Tool");
    entry.flags = 1;
    ASSERT_TRUE(condition.entries.append(entry));
    // Reusing the same entry is fine because append took a copy: the recorded calls still show Old
    // Tool with flag 1.
    entry.name = String("Other Tool");
    entry.flags = 0;
    ASSERT_TRUE(condition.entries.append(entry));

    RecordingBackEnd engine;
    RecordingUI ui;
    engine.answers.set("hasUninstallEntry", "Old Tool", Answer::of(1));
    EXPECT_EQ(condition.check(&engine, &ui), 0);
    // The first entry already decides the result, yet the second is queried as well.
    EXPECT_EQ(engine.calls.lines(), Lines({"hasUninstallEntry(Old Tool, 1)", "hasUninstallEntry(Other Tool, 0)"}));

    engine.calls.clear();
    EXPECT_EQ(condition.check(&engine, nullptr), 0) << "the entries are tested without a front end too";
    EXPECT_EQ(engine.calls.lines().size(), 2u);

    // The answer is fetched anew by each check, so the dialog is released as soon as the entry is
    // gone.
    engine.answers.set("hasUninstallEntry", "Old Tool", Answer::of(0));
    EXPECT_EQ(condition.check(&engine, nullptr), 1);
    EXPECT_EQ(condition.check(nullptr, &ui), 1) << "only a missing installer passes it unasked";
    EXPECT_TRUE(ui.calls.lines().empty());
}

}  // namespace
