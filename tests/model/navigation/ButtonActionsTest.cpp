// A button's action items: what each one asks of the engine, the front end and the back end,
// what a failure writes, and that only Cancel ends the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/navigation/NavigationBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using navigation_test::NavigationBackEnd;
using ostra_test::Answer;
using ostra_test::RecordingUI;

using Lines = std::vector<std::string>;

// The rows of the table fill this struct by position, and the four flags are all bool, so swapping
// two of them would compile and silently change a case.
struct ActionCase {
    const char* name;
    const char* action;
    // Answers: whether the user confirms the exit, and which steps fail.
    bool confirms;
    bool runFilesFails;
    bool urlFails;
    bool exitDialogFails;
    // The calls of interest (to the front end and the back end, in order), the debug log, the
    // variable X afterwards ("" when never set), the exit-confirmed flag.
    Lines calls;
    Lines log;
    const char* x;
    int32_t exitConfirmed;
};

bool ofInterest(const std::string& line) {
    for (const char* operation : {"confirmCancel", "OpenHelpURL", "RunFiles", "runProgram", "EvaluateTriggers",
                                  "windowCommand", "setExitConfirmationDialog", "returnFromExitConfirmationDialog"}) {
        // The opening parenthesis is part of the prefix, so an operation whose name merely begins
        // with a listed one is not taken for it.
        std::string prefix = std::string(operation) + "(";
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// Tags match in either case, and a failing item is logged without stopping the ones after it.
// Cancel ends the list whether or not the user confirms: in the first row the answer is no, yet
// the assignment behind it does not run, and X stays unset.
TEST(ButtonActions, ItemsOnOneTable) {
    const ActionCase cases[] = {
        {"Help;Cancel;[X]='1' opens the help, asks to exit and never assigns",
         "Help;Cancel;[X]='1'", false, false, false, false, {"OpenHelpURL()", "confirmCancel()"}, {}, "", 0},
        {"Cancel confirmed", "cancel;ExitConfirmed", true, false, false, false, {"confirmCancel()"}, {}, "", 1},
        {"URL: alone runs nothing", "URL:", false, false, false, false, {}, {"WARNING: Empty URL in a button"}, "", 0},
        {"an URL opened through the shell", "url:https://example.org/a", false, false, false, false,
         {"runProgram(https://example.org/a, null, 1, null, 100)"}, {}, "", 0},
        {"an URL that cannot be opened; the next item still runs", "URL:https://example.org;[X]='2'", false, false, true,
         false, {"runProgram(https://example.org, null, 1, null, 100)"},
         {"ERROR: Failed opening URL: https://example.org (error: [RecordingBackEnd] no browser)"}, "2", 0},
        {"an empty Run: tag", "Run:", false, false, false, false, {}, {"WARNING: Empty action tag in a button!"}, "", 0},
        {"Run:x whose RunFiles fails", "RUN:x;[X]='3'", false, true, false, false, {"RunFiles(x)"},
         {"ERROR: Failed performing RunFiles(..) for x (error: -7)"}, "3", 0},
        {"Run:x that succeeds", "Run:x", false, false, false, false, {"RunFiles(x)"}, {}, "", 0},
        {"EvalTriggers asks for the button triggers of the current page", "EvalTriggers", false, false, false, false,
         {"EvaluateTriggers(16, 1, -1)"}, {}, "", 0},
        {"iconize", "iconize", false, false, false, false, {"windowCommand(3)"}, {}, "", 0},
        {"ConfirmExit with a front end that fails", "ConfirmExit", false, false, false, true,
         {"setExitConfirmationDialog()"},
         {"ERROR: Failed opening exit confirmation dialog: [RecordingUI] no window"}, "", 0},
        {"ReturnFromExit with a front end that fails", "ReturnFromExit", false, false, false, true,
         {"returnFromExitConfirmationDialog()"},
         {"ERROR: Failed to return from exit confirmation dialog: [RecordingUI] no window"}, "", 0},
        {"ConfirmExit and ReturnFromExit that work", "ConfirmExit;ReturnFromExit", false, false, false, false,
         {"setExitConfirmationDialog()", "returnFromExitConfirmationDialog()"}, {}, "", 0},
        {"empty items are dropped; anything else is an assignment", ";;[X]='4';", false, false, false, false, {}, {},
         "4", 0},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Engine and front end are new for each row, because X, the log and the exit flag would
        // otherwise leak into the next one.
        NavigationBackEnd engine;
        RecordingUI ui;
        // Steps the engine records through this pointer land in the front end's log, which is why
        // both logs are searched below.
        engine.sequence = &ui.calls;
        ASSERT_TRUE(engine.dialogs_.append(navigation_test::page("A")));
        ASSERT_TRUE(engine.dialogs_.append(navigation_test::page("B")));
        // Standing on the second page makes the expected EvaluateTriggers(16, 1, -1) prove that
        // the current position is passed on; on page 0 a fixed 0 would look the same.
        engine.setPosition(1, -1);
        // Without this answer the recorder does not confirm, which the first row relies on.
        if (c.confirms) ui.answers.set("confirmCancel", Answer::of(1));
        // The -7 reappears in the expected log line, so the row also proves that the result of
        // RunFiles is reported unchanged.
        engine.answers.set("RunFiles", Answer::of(c.runFilesFails ? -7 : 0));
        engine.answers.set("runProgram", c.urlFails ? Answer::failure(-1, "no browser") : Answer::of(0));
        if (c.exitDialogFails) {
            ui.answers.set("setExitConfirmationDialog", Answer::failure(-1, "no window"));
            ui.answers.set("returnFromExitConfirmationDialog", Answer::failure(-1, "no window"));
        }
        engine.DoButtonAction(&ui, c.action);

        // Other recorded steps are filtered out, so a row lists just the operations its action is
        // about.
        Lines calls;
        for (const std::string& line : engine.calls.lines())
            if (ofInterest(line)) calls.push_back(line);
        for (const std::string& line : ui.calls.lines())
            if (ofInterest(line)) calls.push_back(line);
        // The back end's calls come first here; no case mixes the two.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(engine.log.lines(), c.log);
        // The buffer starts zeroed and the result of GetVariable is ignored, since X does not
        // exist in many rows and must then read as "".
        char x[16] = {};
        (void)engine.GetVariable("X", x, sizeof x);
        EXPECT_STREQ(x, c.x);
        EXPECT_EQ(engine.IsExitConfirmed(), c.exitConfirmed);
    }
}

// Both logs must stay empty: a null action is accepted as a button without a task, not as an
// error.
TEST(ButtonActions, ANullActionDoesNothing) {
    NavigationBackEnd engine;
    RecordingUI ui;
    engine.DoButtonAction(&ui, nullptr);
    EXPECT_TRUE(ui.calls.lines().empty());
    EXPECT_TRUE(engine.calls.lines().empty());
}

}  // namespace
