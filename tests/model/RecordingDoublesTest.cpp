// The engine's test doubles answer as their headers promise, so that the tests built on them
// see what they set up and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors/ErrorChain.h"

#include "model_common/RecordingBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::Answer;

// An answer set for an operation and key wins over one set for the operation alone. With neither,
// the double gives a fixed answer, that of the engine's own body or, for runProgram, an error. The
// key is the first text argument, here a program or an application.
TEST(RecordingBackEnd, AnswersByKeyThenForAnyKeyThenNeutrally) {
    ostra_test::RecordingBackEnd back;
    back.answers.set("hasUninstallEntry", "Tool", Answer::of(1));
    back.answers.set("isAppRunning", Answer::of(1));
    // Set after the general answer, but the more exact key is what decides: "stopped.exe" gives
    // false, "any.exe" true.
    back.answers.set("isAppRunning", "stopped.exe", Answer::of(0));
    back.answers.set("getActionLogPath", "Tool", Answer::of(1, "C:\\Tool\\install.log"));
    back.answers.set("runProgram", "fails.exe", Answer::failure(-5, "could not start"));

    EXPECT_TRUE(back.hasUninstallEntry("Tool", 0));
    EXPECT_FALSE(back.hasUninstallEntry(nullptr, 1));  // the engine's own answer
    EXPECT_TRUE(back.isAppRunning("any.exe", nullptr));
    EXPECT_FALSE(back.isAppRunning("stopped.exe", "C:\\App"));
    EXPECT_FALSE(back.stopApp("any.exe", 0, nullptr));
    EXPECT_EQ(back.addFirewallPort(nullptr), 2);
    char path[8];
    // The return value is the answer's code 1, not a length. Eight bytes hold the seven characters
    // of "C:\Tool" and the terminator.
    EXPECT_EQ(back.getActionLogPath("Tool", path, sizeof path), 1);
    EXPECT_STREQ(path, "C:\\Tool");  // cut to the buffer

    ScopedErrorChain error;
    String output;
    back.runProgram(error.out(), "fails.exe", "-x", 0, nullptr, nullptr, 100, &output, nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), -5);
    // Unlike the operations above, a missing answer is reported as an error here, so a test cannot
    // take a program it never set up for one that ran.
    back.runProgram(error.out(), "unanswered.exe", nullptr, 1, nullptr, nullptr, 100, nullptr, nullptr);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->message, "RecordingBackEnd: no answer for runProgram");

    // Lines come in call order and show missing texts as null. Not every argument appears:
    // addFirewallPort() shows none, and runProgram leaves out the error handle and the output
    // text.
    EXPECT_EQ(back.calls.lines(), (std::vector<std::string>{
                                      "hasUninstallEntry(Tool, 0)",
                                      "hasUninstallEntry(null, 1)",
                                      "isAppRunning(any.exe, null)",
                                      "isAppRunning(stopped.exe, C:\\App)",
                                      "stopApp(any.exe, 0, null)",
                                      "addFirewallPort()",
                                      "getActionLogPath(Tool)",
                                      "runProgram(fails.exe, -x, 0, null, 100)",
                                      "runProgram(unanswered.exe, null, 1, null, 100)",
                                  }));
    EXPECT_EQ(back.calls.of("isAppRunning").size(), 2u);
}

TEST(RecordingBackEnd, ConditionsAndExpansionsFallBackToTheEngine) {
    ostra_test::RecordingBackEnd back;
    back.answers.set("EvaluateCondition", "[A]=1", Answer::of(1));
    back.answers.set("ExpandToString", "[DIR]", Answer::of(0, "C:\\Dir"));
    back.answers.set("ExpandToString", "[BAD]", Answer::failure(-1, "unknown"));
    EXPECT_EQ(back.EvaluateCondition("[A]=1"), 1);
    // Compared with the engine's own body instead of a fixed number, so the check holds whatever
    // the engine answers.
    EXPECT_EQ(back.EvaluateCondition("[B]=1"), back.Installer::EvaluateCondition("[B]=1"));

    String text("kept");
    EXPECT_EQ(back.ExpandToString("[BAD]", &text, 1), 0);
    EXPECT_STREQ(text.c_str(), "kept");
    // Seven is the six characters of "C:\Dir" plus the terminator; the 0 in the answer is not what
    // comes back.
    EXPECT_EQ(back.ExpandToString("[DIR]", &text, 0), 7);
    EXPECT_STREQ(text.c_str(), "C:\\Dir");
    char buffer[4] = "xyz";
    // ExpandString takes the answer that was set for ExpandToString. A result above the buffer's 4
    // bytes tells the caller that the text was cut.
    EXPECT_EQ(back.ExpandString("[DIR]", buffer, sizeof buffer, 0), 7);  // the size the whole text needs
    EXPECT_STREQ(buffer, "C:\\");
}

TEST(RecordingUI, AnswersAndKeepsTheInterfaceDefaults) {
    ostra_test::RecordingUI ui;
    ui.answers.set("messageBox", "Replace?", Answer::of(1));
    ui.answers.set("confirmCancel", Answer::of(1));
    ui.answers.set("returnFromExitConfirmationDialog", Answer::failure(-2, "no page"));
    EXPECT_EQ(ui.messageBox("Replace?", InstallerUI::kMessageBoxYesNo), 1);
    EXPECT_EQ(ui.messageBox("Other?", InstallerUI::kMessageBoxOk), 0);
    EXPECT_TRUE(ui.confirmCancel());
    // Unanswered, so InstallerUI's own -1 comes through, and the call is recorded all the same.
    EXPECT_EQ(ui.beginProgress(), -1);
    EXPECT_STREQ(ui.getName(), "Unknown");
    ScopedErrorChain error;
    ui.returnFromExitConfirmationDialog(error.out());
    EXPECT_EQ(error.code(), -2);
    // The handle held the -2 until now, so the check after this call shows that the older error is
    // gone.
    ui.setExitConfirmationDialog(error.out());
    EXPECT_FALSE(error);
    ui.appendLog(nullptr, true);
    EXPECT_EQ(ui.calls.lines(), (std::vector<std::string>{"messageBox(Replace?, 2)", "messageBox(Other?, 1)",
                                                           "confirmCancel()", "beginProgress()", "getName()",
                                                           "returnFromExitConfirmationDialog()",
                                                           "setExitConfirmationDialog()", "appendLog(null, true)"}));
}

}  // namespace
