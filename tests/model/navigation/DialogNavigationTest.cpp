// The wizard's moves: the order of everything that entering a page does, the shifts forward and
// back with the pages they skip, pass through or stop on, their errors, and the accessors'
// answers out of range.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/navigation/NavigationBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using navigation_test::NavigationBackEnd;
using navigation_test::page;
using navigation_test::ScriptedCondition;
using navigation_test::withCondition;
using navigation_test::withSubDialogs;
using ostra_test::RecordingUI;

using Lines = std::vector<std::string>;

// Holds an engine and a recording front end for the tests that need a single wizard. The table
// tests further down create their own pair for each row.
class Navigation : public ::testing::Test {
protected:
    // Sends the engine's own steps, such as commits and triggers, into the front end's log, so
    // that one list shows the order across both.
    void SetUp() override { engine.sequence = &ui.calls; }

    // ASSERT_TRUE returns from the enclosing function, which must therefore be void. A failure
    // ends build() but not the test that called it.
    void build(const std::vector<DialogDesc>& dialogs) {
        for (const DialogDesc& dialog : dialogs) ASSERT_TRUE(engine.dialogs_.append(dialog));
    }
    // The lines of the debug log that report an error.
    Lines errorLines() const {
        Lines found;
        for (const std::string& line : engine.log.lines())
            if (line.compare(0, 7, "ERROR: ") == 0) found.push_back(line);
        return found;
    }
    // The pages shown, in order.
    Lines shown() const {
        // The prefix "show" takes in showDialog and showSubDialog alike; showControls has to be
        // excluded by hand because it follows each shown page.
        Lines found;
        for (const std::string& line : ui.calls.lines())
            if (line.compare(0, 4, "show") == 0 && line.compare(0, 12, "showControls") != 0) found.push_back(line);
        return found;
    }

    NavigationBackEnd engine;
    RecordingUI ui;
};

// Follows one wizard through start, dialog to dialog, sub-dialog forward and sub-dialog back,
// comparing the complete call list each time. The retain lists differ per page, so the
// retainControl lines tell which page is being left.
TEST_F(Navigation, EnteringADialogAndASubDialogCallsInTheirOrder) {
    DialogDesc welcome = page("Welcome");
    (void)welcome.retainList.append(String("Logo"));
    DialogDesc path = page("Path");
    (void)path.retainList.append(String("Hint"));
    DialogDesc setup = withSubDialogs(page("Setup"), {path, page("Options")});
    (void)setup.retainList.append(String("Banner"));
    build({welcome, setup});

    EXPECT_EQ(engine.StartDialogs(&ui), 0);
    // The old page is closed before the new one opens: retained controls, commit, clearing, then
    // its End triggers (4), and after that the Start triggers (1) of the new page. At the start,
    // dialog 0 is already current, so the leaving steps act on the page that is about to be shown.
    EXPECT_EQ(ui.calls.lines(),
              (Lines{"retainControl(Logo)", "commitFields(0)", "clearTasks()", "destroySubDialog()",
                     "EvaluateTriggers(4, 0, -1)", "EvaluateTriggers(1, 0, -1)", "finishDialog(0)", "showDialog(0)",
                     "showControls(0, -1, true)"}));
    EXPECT_EQ(engine.log.lines(), Lines{"Setting dialog \"Welcome\" (0, -1)"});

    ui.calls.clear();
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    // One shift enters two pages: first the dialog itself at (1, -1), then its first sub-dialog.
    // The second half leaves (1, -1), which is why Banner is retained and the commit carries -1.
    EXPECT_EQ(ui.calls.lines(),
              (Lines{"retainControl(Logo)", "commitFields(0)", "clearTasks()", "destroySubDialog()",
                     "EvaluateTriggers(4, 0, -1)", "EvaluateTriggers(1, 1, -1)", "finishDialog(1)", "showDialog(1)",
                     "showControls(1, -1, true)", "retainControl(Banner)", "commitSubDialogFields(1, -1)",
                     "EvaluateTriggers(4, 1, -1)", "EvaluateTriggers(1, 1, 0)", "SetTaskState(1, 0, 1)",
                     "finishSubDialog(1, 0)", "showSubDialog(1, 0)", "showControls(1, 0, true)"}));
    EXPECT_EQ(engine.GetCurrentDialog(), 1);
    EXPECT_EQ(engine.GetCurrentSubDialog(), 0);

    ui.calls.clear();
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    // Between sub-dialogs the parent stays in place, so there is no clearTasks, destroySubDialog
    // or showDialog. The task of the page left behind is marked 2 before anything else happens.
    EXPECT_EQ(ui.calls.lines(),
              (Lines{"SetTaskState(1, 0, 2)", "retainControl(Hint)", "commitSubDialogFields(1, 0)",
                     "EvaluateTriggers(4, 1, 0)", "EvaluateTriggers(1, 1, 1)", "SetTaskState(1, 1, 1)",
                     "finishSubDialog(1, 1)", "showSubDialog(1, 1)", "showControls(1, 1, true)"}));

    ui.calls.clear();
    EXPECT_EQ(engine.ShiftDialogBack(&ui, 1), 0);
    // Going back resets the task being left to 0 instead of 2. Options retains nothing, so no
    // retainControl line appears.
    EXPECT_EQ(ui.calls.lines(),
              (Lines{"SetTaskState(1, 1, 0)", "commitSubDialogFields(1, 1)", "EvaluateTriggers(4, 1, 1)",
                     "EvaluateTriggers(1, 1, 0)", "SetTaskState(1, 0, 1)", "finishSubDialog(1, 0)",
                     "showSubDialog(1, 0)", "showControls(1, 0, true)"}));
}

// Start alone reaches (0, 0), with no shift needed to get from the dialog to its first sub-dialog.
TEST_F(Navigation, StartingOnADialogWithSubDialogsEntersItsFirstSubDialog) {
    build({withSubDialogs(page("Setup"), {page("Path"), page("Options")})});
    EXPECT_EQ(engine.StartDialogs(&ui), 0);
    EXPECT_EQ(shown(), (Lines{"showDialog(0)", "showSubDialog(0, 0)"}));
    EXPECT_EQ(ui.calls.of("commitSubDialogFields"), Lines{"commitSubDialogFields(0, 0)"})
        << "the leaving steps act on sub-dialog 0 itself";
    EXPECT_EQ(engine.GetCurrentSubDialog(), 0);
}

TEST_F(Navigation, ABusyDialogLocksTheNavigationWhileItsOperationStarts) {
    build({page("Welcome"), page("Working", kSpecialBusy)});
    engine.setPosition(0, -1);
    EXPECT_EQ(engine.SetDialog(1, &ui), 0);
    Lines calls = ui.calls.lines();
    // Just the last five calls matter here; the leaving steps before them are covered by the order
    // test. The iterator arithmetic relies on there being at least five.
    Lines tail(calls.end() - 5, calls.end());
    // Navigation is updated once before and once after the DlgEval triggers (8), so the front end
    // can lock its buttons while they run and release them afterwards. The state is back at 0 when
    // SetDialog returns.
    EXPECT_EQ(tail, (Lines{"showDialog(1)", "updateNavigation(1, -1)", "showControls(1, -1, true)",
                           "EvaluateTriggers(8, 1, -1)", "updateNavigation(1, -1)"}));
    EXPECT_EQ(engine.GetState(), 0);
}

// Each refused call must leave the position at (0, -1), so the checks run before any trace of a
// page change can appear. The null front end is tested first, then bad indexes with a valid one.
TEST_F(Navigation, WithoutAFrontEndNoMoveHasAnEffect) {
    build({page("Welcome"), withSubDialogs(page("Setup"), {page("Path")})});
    engine.setPosition(0, -1);
    EXPECT_EQ(engine.SetDialog(1, nullptr), -1);
    EXPECT_EQ(engine.SetSubDialog(1, 0, nullptr), -1);
    EXPECT_EQ(engine.ShiftDialogNext(nullptr, 1), -1);
    EXPECT_EQ(engine.ShiftDialogBack(nullptr, 1), -1);
    EXPECT_EQ(engine.ConfirmExit(nullptr), -1);
    EXPECT_EQ(engine.GetCurrentDialog(), 0);
    EXPECT_EQ(engine.GetCurrentSubDialog(), -1);
    // With two dialogs, 2 is the first index past the end.
    EXPECT_EQ(engine.SetDialog(2, &ui), -1);
    EXPECT_EQ(engine.SetDialog(-1, &ui), -1);
    // A sub-dialog of -1 means "the dialog itself" in the accessors, but SetSubDialog refuses it
    // as a target.
    EXPECT_EQ(engine.SetSubDialog(1, -1, &ui), -1);
    EXPECT_TRUE(ui.calls.lines().empty());
}

// Callers have to know which answer means out of range: sizes and the task count give -1, the
// button, field, control and sub-dialog counts are tested for 0, and the item getters return null.
TEST_F(Navigation, AccessorsOutOfRange) {
    DialogDesc first = page("Welcome");
    first.width = 600;
    first.height = 400;
    (void)first.buttons.setCount(2, true);
    (void)first.tasks.setCount(1, true);
    DialogDesc sub = page("Path");
    (void)sub.fields.setCount(1, true);
    build({withSubDialogs(first, {sub})});

    EXPECT_EQ(engine.GetDialogWidth(0), 600);
    EXPECT_EQ(engine.GetDialogHeight(0), 400);
    EXPECT_EQ(engine.GetDialogWidth(-1), -1);
    EXPECT_EQ(engine.GetDialogWidth(1), -1);
    EXPECT_EQ(engine.GetDialogHeight(1), -1);
    EXPECT_EQ(engine.GetButtonCount(0, -1), 2);
    // The item getters take dialog, item and then sub-dialog, while the counting calls take dialog
    // and sub-dialog. GetButton(0, 2, -1) thus asks for button 2 of dialog 0 itself.
    EXPECT_NE(engine.GetButton(0, 1, -1), nullptr);
    EXPECT_EQ(engine.GetButton(0, 2, -1), nullptr);
    EXPECT_EQ(engine.GetButton(0, 0, 0), nullptr) << "the sub-dialog has no buttons";
    EXPECT_EQ(engine.GetFieldCount(0, 0), 1);
    EXPECT_NE(engine.GetField(0, 0, 0), nullptr);
    EXPECT_EQ(engine.GetFieldCount(0, 1), 0);
    EXPECT_EQ(engine.GetField(0, 0, 1), nullptr);
    EXPECT_EQ(engine.GetControlCount(1, -1), 0);
    EXPECT_EQ(engine.GetControl(0, 0, -1), nullptr);
    EXPECT_EQ(engine.GetSubDialogCount(0), 1);
    EXPECT_EQ(engine.GetSubDialogCount(1), 0);
    EXPECT_EQ(engine.GetTaskCount(0), 1);
    // Unlike GetSubDialogCount, which gives 0 for the same missing dialog, this gives -1.
    EXPECT_EQ(engine.GetTaskCount(1), -1);
    EXPECT_NE(engine.GetTask(0, 0), nullptr);
    EXPECT_EQ(engine.GetTask(0, 1), nullptr);
    EXPECT_EQ(engine.GetTask(-1, 0), nullptr);
}

// One move over a small wizard, and where it leaves the engine.
struct MoveCase {
    const char* name;
    // A function rather than a finished list, because the scripted conditions need the call log of
    // the front end, which does not exist until the row is run.
    std::function<std::vector<DialogDesc>(ostra_test::CallLog*)> dialogs;
    int32_t startDialog;
    // -1 starts on the dialog itself, not on one of its sub-dialogs.
    int32_t startSub;
    std::function<int32_t(NavigationBackEnd&, RecordingUI&)> move;
    // Says nothing in the ShiftDialog rows, whose lambdas return a fixed 0.
    int32_t result;
    int32_t dialog;
    int32_t sub;
    int32_t finished;
    int32_t errors;
    Lines shown;
    Lines errorLines;
    // The checks of condition objects and the task states, in order.
    Lines checks;
};

// A lambda cannot deduce its return type from a braced list; passing the list through here gives
// every builder the type that the dialogs field expects.
std::vector<DialogDesc> plain(std::initializer_list<DialogDesc> dialogs) { return dialogs; }

int32_t next(NavigationBackEnd& engine, RecordingUI& ui) { return engine.ShiftDialogNext(&ui, 1); }

// Each row states a small wizard, a start position, one move and everything the move should leave
// behind. The trailing values are result, dialog, sub-dialog, finished, errors, pages shown, error
// lines and checks, in that order.
TEST_F(Navigation, MovesOnOneTable) {
    // The "0" is the Condition that makes navigation pass over this page. Some builders capture it
    // by reference, so it has to outlive the table.
    const DialogDesc skipped = page("Skipped", 0, "0");
    MoveCase cases[] = {
        {"ShiftDialog by 0 does nothing", [](auto*) { return plain({page("A"), page("B")}); }, 0, -1,
         [](auto& engine, auto& ui) {
             engine.ShiftDialog(&ui, 0);
             return 0;
         },
         0, 0, -1, 0, 0, {}, {}, {}},
        {"ShiftDialog by -2 passes over a dialog whose Condition is 0",
         [&](auto*) { return plain({page("A"), skipped, page("C"), page("D")}); }, 3, -1,
         [](auto& engine, auto& ui) {
             // The sign gives the direction. From D at 3, C at 2 is the first step, the page at 1
             // is passed over without counting, and A at 0 is the second. C is not shown on the
             // way, just the page where the move ends.
             engine.ShiftDialog(&ui, -2);
             return 0;
         },
         0, 0, -1, 0, 0, {"showDialog(0)"}, {}, {}},
        {"a forward shift skips a dialog whose Condition is 0",
         [&](auto*) { return plain({page("A"), skipped, page("C")}); }, 0, -1, next, 0, 2, -1, 0, 0,
         {"showDialog(2)"}, {}, {}},
        {"a malformed Condition does not skip",
         [](auto*) { return plain({page("A"), page("B", 0, "'a' = 'b'")}); }, 0, -1, next, 0, 1, -1, 0, 0,
         {"showDialog(1)"}, {}, {}},
        {"Finish sets finished on the next shift, before anything moves",
         [](auto*) { return plain({page("A"), page("Done", kSpecialFinish), page("After")}); }, 1, -1, next, 0, 1, -1,
         1, 0, {}, {}, {}},
        {"a finished sub-dialog ends the shift too",
         [](auto*) { return plain({withSubDialogs(page("S"), {page("S0", kSpecialFinish), page("S1")})}); }, 0, 0,
         next, 0, 0, 0, 1, 0, {}, {}, {}},
        {"an AutoNext dialog passes on", [](auto*) { return plain({page("A"), page("B", kSpecialAutoNext), page("C")}); },
         0, -1, next, 0, 2, -1, 0, 0, {"showDialog(1)", "showDialog(2)"}, {}, {}},
        {"an AutoNext dialog whose AutoCondition is 0 stays",
         [](auto*) {
             // AutoNext alone would pass on to C; an AutoCondition of 0 holds the wizard on B,
             // which has then been shown once.
             DialogDesc b = page("B", kSpecialAutoNext);
             b.autoCondition.assign("0");
             return plain({page("A"), b, page("C")});
         },
         0, -1, next, 0, 1, -1, 0, 0, {"showDialog(1)"}, {}, {}},
        {"a failing condition object is entered once more, then the shift refused",
         [](auto* log) { return plain({withCondition(page("A"), new ScriptedCondition("A", {0}, log)), page("B")}); },
         0, -1, next, -1, 0, -1, 0, 0, {"showDialog(0)"}, {}, {"check(A)", "check(A)"}},
        {"a condition object that holds when entered again lets the shift go on",
         [](auto* log) {
             // The script gives its answers in order. The first 0 makes the engine enter A again,
             // the second answer 1 lets the same shift go on to B. In the row above, the second
             // check fails as well, and the shift returns -1.
             return plain({withCondition(page("A"), new ScriptedCondition("A", {0, 1}, log)), page("B")});
         },
         0, -1, next, 0, 1, -1, 0, 0, {"showDialog(0)", "showDialog(1)"}, {}, {"check(A)", "check(A)"}},
        {"WeakCondition ignores the failed check",
         [](auto* log) {
             // With the weak flag, A is checked once and the 0 is ignored, so A is not entered
             // again as in the two rows before.
             return plain({withCondition(page("A", kSpecialWeakCondition), new ScriptedCondition("A", {0}, log)),
                           page("B")});
         },
         0, -1, next, 0, 1, -1, 0, 0, {"showDialog(1)"}, {}, {"check(A)"}},
        {"a page whose condition object fails keeps the user there",
         [](auto* log) {
             // The condition of B is tested on arrival. Its failure stops the wizard on B, but the
             // shift itself has succeeded and returns 0; compare the refusal with -1 when the page
             // being left fails.
             return plain({page("A"), withCondition(page("B"), new ScriptedCondition("B", {0}, log)), page("C")});
         },
         0, -1, next, 0, 1, -1, 0, 0, {"showDialog(1)"}, {}, {"check(B)"}},
        {"a page whose condition object holds does not take a step",
         [](auto* log) {
             // A shift by 1 ends on C: since the condition of B holds, B is shown but uses up no
             // step.
             return plain({page("A"), withCondition(page("B"), new ScriptedCondition("B", {1}, log)), page("C")});
         },
         0, -1, next, 0, 2, -1, 0, 0, {"showDialog(1)", "showDialog(2)"}, {}, {"check(B)"}},
        {"task states moving forward, a sub-dialog whose Condition is 0 skipped",
         [](auto*) {
             // Traced for two steps: S0 gets state 2, S1 is skipped with no state change, S2 is
             // shown as step one and gets 1, and After is step two. Leaving the whole dialog
             // writes no closing state for S2.
             return plain({withSubDialogs(page("S"), {page("S0"), page("S1", 0, "0"), page("S2")}), page("After")});
         },
         0, 0, [](auto& engine, auto& ui) { return engine.ShiftDialogNext(&ui, 2); }, 0, 1, -1, 0, 0,
         {"showSubDialog(0, 2)", "showDialog(1)"}, {}, {"SetTaskState(0, 0, 2)", "SetTaskState(0, 2, 1)"}},
        {"task states with errors",
         [](auto*) { return plain({withSubDialogs(page("S"), {page("S0"), page("S1")})}); }, 0, 0,
         [](auto& engine, auto& ui) {
             // The first argument raises the error flag, the second would mark the engine
             // finished. With errors present, the task left behind gets 3 where it would otherwise
             // get 2.
             engine.setFlags(1, 0);
             return engine.ShiftDialogNext(&ui, 1);
         },
         0, 0, 1, 0, 1, {"showSubDialog(0, 1)"}, {}, {"SetTaskState(0, 0, 3)", "SetTaskState(0, 1, 1)"}},
        {"task states moving back",
         [](auto*) { return plain({withSubDialogs(page("S"), {page("S0"), page("S1", 0, "0"), page("S2")})}); }, 0, 2,
         [](auto& engine, auto& ui) { return engine.ShiftDialogBack(&ui, 1); }, 0, 0, 0, 0, 0, {"showSubDialog(0, 0)"},
         {}, {"SetTaskState(0, 2, 0)", "SetTaskState(0, 1, 0)", "SetTaskState(0, 0, 1)"}},
        {"back into a dialog with sub-dialogs enters its last one",
         [](auto*) { return plain({withSubDialogs(page("S"), {page("S0"), page("S1")}), page("After")}); }, 1, -1,
         [](auto& engine, auto& ui) { return engine.ShiftDialogBack(&ui, 1); }, 0, 0, 1, 0, 0,
         {"showDialog(0)", "showSubDialog(0, 1)"}, {}, {"SetTaskState(0, 1, 1)"}},
        {"a shift past the last dialog",
         [](auto*) { return plain({page("A"), page("B")}); }, 1, -1, next, 0, 1, -1, 1, 1, {},
         {"ERROR: Bad dialog next shifting. Current dialogs: (1, -1) - Next dialogs: (2, 0)"}, {}},
        {"a shift past the end stops where the last accepted step put it",
         [](auto*) { return plain({page("A"), page("B")}); }, 0, -1,
         [](auto& engine, auto& ui) { return engine.ShiftDialogNext(&ui, 3); }, 0, 1, -1, 1, 1, {"showDialog(1)"},
         {"ERROR: Bad dialog next shifting. Current dialogs: (1, -1) - Next dialogs: (2, 0)"}, {}},
        {"a shift before the first dialog",
         [&](auto*) { return plain({skipped, page("B")}); }, 1, -1,
         [](auto& engine, auto& ui) { return engine.ShiftDialogBack(&ui, 1); }, 0, 1, -1, 1, 1, {},
         {"ERROR: Bad dialog back shifting. Current dialog: 1, current subdialog: -1"}, {}},
        {"a finished engine shifts no more",
         [](auto*) { return plain({page("A"), page("B")}); }, 0, -1,
         [](auto& engine, auto& ui) {
             // Finished is set by hand before the shift, which then returns 0 without moving or
             // logging an error.
             engine.setFlags(0, 1);
             return engine.ShiftDialogNext(&ui, 1);
         },
         0, 0, -1, 1, 0, {}, {}, {}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These locals hide the fixture's members of the same name, so flags, position and logs
        // start afresh in each row.
        NavigationBackEnd engine;
        RecordingUI ui;
        // Must be set before the move: the SetTaskState lines compared below come from the engine
        // and reach the front end's log through this pointer.
        engine.sequence = &ui.calls;
        for (const DialogDesc& dialog : c.dialogs(&ui.calls)) ASSERT_TRUE(engine.dialogs_.append(dialog));
        // Places the engine without entering the page, so no entry steps precede the move in the
        // log.
        engine.setPosition(c.startDialog, c.startSub);
        EXPECT_EQ(c.move(engine, ui), c.result);
        EXPECT_EQ(engine.GetCurrentDialog(), c.dialog);
        EXPECT_EQ(engine.GetCurrentSubDialog(), c.sub);
        EXPECT_EQ(engine.IsFinished(), c.finished);
        EXPECT_EQ(engine.HasErrors(), c.errors);
        Lines shownPages;
        Lines checks;
        for (const std::string& line : ui.calls.lines()) {
            if (line.compare(0, 4, "show") == 0 && line.compare(0, 12, "showControls") != 0) shownPages.push_back(line);
            // Condition checks and task states are kept in one list, which also fixes their order
            // relative to each other.
            if (line.compare(0, 6, "check(") == 0 || line.compare(0, 13, "SetTaskState(") == 0) checks.push_back(line);
        }
        EXPECT_EQ(shownPages, c.shown);
        EXPECT_EQ(checks, c.checks);
        Lines errors;
        for (const std::string& line : engine.log.lines())
            if (line.compare(0, 7, "ERROR: ") == 0) errors.push_back(line);
        EXPECT_EQ(errors, c.errorLines);
    }
}

// With no dialogs at all, the start still succeeds and reports 0 as the current dialog, although
// no such page exists. The first shift then logs its error and sets both flags while returning 0,
// so a caller must look at the flags and not at the result.
TEST_F(Navigation, AnEmptyDialogsElementEndsTheFirstShiftWithItsError) {
    EXPECT_EQ(engine.StartDialogs(&ui), 0);
    EXPECT_EQ(engine.GetCurrentDialog(), 0);
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    EXPECT_EQ(errorLines(), Lines{"ERROR: Bad dialog next shifting. Current dialogs: (0, -1) - Next dialogs: (0, -1)"});
    EXPECT_EQ(engine.HasErrors(), 1);
    EXPECT_EQ(engine.IsFinished(), 1);
    EXPECT_EQ(engine.CheckDialogCondition(&ui), 0);
    EXPECT_TRUE(shown().empty());
}

TEST_F(Navigation, CheckDialogConditionTestsTheCurrentPageAndWritesDlgCondition) {
    // Tells the engine which variable receives the outcome of a condition check.
    engine.nameDlgCondition("DLG");
    // A start value that no check would write makes it visible when a row leaves the variable
    // alone.
    ASSERT_EQ(engine.SetVariable("DLG", "unchanged"), 0);
    // Apps answers 1 on its first check and 0 on its second, so visiting it twice gives both
    // outcomes. S0 answers 0.
    build({page("Plain"), withCondition(page("Apps"), new ScriptedCondition("Apps", {1, 0}, &ui.calls)),
           withSubDialogs(page("S"), {withCondition(page("S0"), new ScriptedCondition("S0", {0}, &ui.calls))})});
    char value[32] = {};
    // The result is 2 for a page without a condition object, 1 when the condition holds, and 0
    // when it fails or there is no page to test. The rows depend on their order: the variable
    // keeps its last value, so the "1" written by Apps is still there for (2, -1) and (2, 1),
    // which write nothing.
    struct Case {
        int32_t dialog;
        int32_t sub;
        int32_t result;
        const char* variable;
    } cases[] = {
        {-1, -1, 0, "unchanged"}, {3, -1, 0, "unchanged"}, {0, -1, 2, "unchanged"}, {1, -1, 1, "1"},
        {2, -1, 0, "1"},          {2, 1, 0, "1"},          {2, 0, 0, "0"},          {1, -1, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dialog) + "," + std::to_string(c.sub));
        engine.setPosition(c.dialog, c.sub);
        EXPECT_EQ(engine.CheckDialogCondition(&ui), c.result);
        ASSERT_GE(engine.GetVariable("DLG", value, sizeof value), 0);
        EXPECT_STREQ(value, c.variable);
    }
    // Three checks for eight rows: a position that is out of range, has no condition object or is
    // a dialog with sub-dialogs asks no condition.
    EXPECT_EQ(ui.calls.of("check"), (Lines{"check(Apps)", "check(S0)", "check(Apps)"}));
}

// ConfirmExit returns 0 for both answers, so the result just says that the question was asked; the
// user's choice is read from IsExitConfirmed.
TEST_F(Navigation, ConfirmExitSetsTheFlagOnlyWhenTheUserConfirms) {
    EXPECT_EQ(engine.ConfirmExit(&ui), 0);
    EXPECT_EQ(engine.IsExitConfirmed(), 0);
    ui.answers.set("confirmCancel", ostra_test::Answer::of(1));
    EXPECT_EQ(engine.ConfirmExit(&ui), 0);
    EXPECT_EQ(engine.IsExitConfirmed(), 1);
}

}  // namespace

// The user cancels while a page is shown (at a prompt of the console): the move stops there, and
// the page's own operation does not start.
class CancellingUI : public RecordingUI {
public:
    // A negative sub makes the cancel happen on the dialog's own page, otherwise on that
    // sub-dialog.
    CancellingUI(NavigationBackEnd& engine, int32_t dialog, int32_t sub) : engine_(engine), dialog_(dialog), sub_(sub) {}
    int32_t showDialog(int32_t dialog) override {
        // The call is recorded before cancelling, so the page on which the user gives up still
        // counts as shown.
        int32_t result = RecordingUI::showDialog(dialog);
        // When the target is a sub-dialog, showing its parent must not cancel yet, hence the test
        // of sub_.
        if (dialog == dialog_ && sub_ < 0) cancel();
        return result;
    }
    int32_t showSubDialog(int32_t dialog, int32_t sub) override {
        int32_t result = RecordingUI::showSubDialog(dialog, sub);
        if (dialog == dialog_ && sub == sub_) cancel();
        return result;
    }

private:
    // Calls back into the engine while its move is still running, just as a prompt inside a page
    // would. The answer is set first, because the recorder does not confirm by default.
    void cancel() {
        answers.set("confirmCancel", ostra_test::Answer::of(1));
        (void)engine_.ConfirmExit(this);
    }
    // A reference, so the engine must outlive this front end; the test declares the engine first.
    NavigationBackEnd& engine_;
    int32_t dialog_;
    int32_t sub_;
};

// Each row cancels on dialog 1 or its first sub-dialog, with a page still to come that the move
// would reach if it went on. AutoNext rows matter most, because there the engine would move on
// without a further click.
TEST(NavigationCancelled, AnExitConfirmedWhileAPageIsShownEndsTheMoveThere) {
    struct Case {
        const char* name;
        std::vector<DialogDesc> dialogs;
        int32_t dialog;  // where the user cancels
        int32_t sub;
        Lines shown;
    } cases[] = {
        {"an AutoNext page before the copy",
         {page("Welcome"), page("Settings", kSpecialAutoNext), page("CopyProgress"), page("Finish", kSpecialFinish)},
         1, -1, {"showDialog(0)", "showDialog(1)"}},
        {"a plain page before the copy",
         {page("Welcome"), page("Settings"), page("CopyProgress"), page("Finish", kSpecialFinish)},
         1, -1, {"showDialog(0)", "showDialog(1)"}},
        {"the copy's own page",
         {page("Welcome"), page("CopyProgress", kSpecialAutoNext), page("Finish", kSpecialFinish)},
         1, -1, {"showDialog(0)", "showDialog(1)"}},
        {"the dialog of sub-dialogs, before its first",
         {page("Welcome"), withSubDialogs(page("Setup"), {page("CopyProgress"), page("Finish", kSpecialFinish)})},
         1, -1, {"showDialog(0)", "showDialog(1)"}},
        {"an AutoNext sub-dialog before the copy",
         {page("Welcome"), withSubDialogs(page("Setup"), {page("Options", kSpecialAutoNext), page("CopyProgress")}),
          page("Finish", kSpecialFinish)},
         1, 0, {"showDialog(0)", "showDialog(1)", "showSubDialog(1, 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationBackEnd engine;
        // The sequence pointer is not set here, so the log holds the front end's calls without the
        // engine's own steps.
        CancellingUI ui(engine, c.dialog, c.sub);
        for (const DialogDesc& dialog : c.dialogs) ASSERT_TRUE(engine.dialogs_.append(dialog));
        // Shows page 0, which no row cancels on, so the start is undisturbed.
        ASSERT_EQ(engine.StartDialogs(&ui), 0);
        // A move cut short by a confirmed exit still returns 0.
        EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
        EXPECT_EQ(engine.IsExitConfirmed(), 1);
        // Any later move enters nothing either.
        EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
        // Dialogs are collected first and sub-dialogs after them, not in call order. That matches
        // the expected lists because the one sub-dialog shown comes last.
        Lines shown = ui.calls.of("showDialog");
        for (const std::string& line : ui.calls.of("showSubDialog")) shown.push_back(line);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(ui.calls.of("showMessage").empty()) << "no operation started";
        // Cancelling counts neither as an error nor as finishing, so the caller has to ask
        // IsExitConfirmed to tell why the wizard stopped.
        EXPECT_EQ(engine.HasErrors(), 0);
        EXPECT_EQ(engine.IsFinished(), 0);
    }
}
