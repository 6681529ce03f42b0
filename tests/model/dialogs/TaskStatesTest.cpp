// The task list on screen: the stored state of each task, its label and the disabled state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_common/DescribedBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::RecordingUI;
using Lines = std::vector<std::string>;

// The using declarations make the position members public here, so a test can put the engine on a
// page by plain assignment, with no navigation call that would report task states of its own.
class TaskEngine : public ostra_test::DescribedBackEnd {
public:
    using Installer::currentDialog_;
    using Installer::currentSubDialog_;
};

// One dialog with three tasks, each for a different rule: task 0 has all its labels, task 1 has
// just the current one, and task 2 has an enable condition.
class TaskStates : public ::testing::Test {
protected:
    void SetUp() override {
        DialogDesc setup;
        setup.set("Setup", "");
        setup.specialFlags = kSpecialHasSubDialogs;
        DialogTaskDesc task;
        task.set("Options", "Choosing", "Chosen", "To choose", "", "");
        ASSERT_TRUE(setup.tasks.append(task));
        task.set("Copy", "Copying", "", "", "", "");
        ASSERT_TRUE(setup.tasks.append(task));
        task.set("Extras", "Adding", "Added", "Extras later", "", "[EXTRAS]");
        ASSERT_TRUE(setup.tasks.append(task));
        ASSERT_TRUE(engine.dialogs_.append(setup));
        // EXTRAS has to exist with the value 0 before the tests run, so that task 2 starts out
        // disabled; tests that need it enabled set the variable to 1.
        ASSERT_EQ(engine.setVariable("EXTRAS", "0", "", 0, ""), 0);
    }

    const DialogTaskDesc& task(int32_t index) { return engine.dialogs_[0].tasks[index]; }

    TaskEngine engine;
    RecordingUI ui;
};

// States 0 and 4 share the unreached label, 2 and 3 the finish label. A state outside 0 to 4, such
// as 7 or -1, still reaches the front end with its number, but with an empty label.
TEST_F(TaskStates, EachStateShowsItsLabel) {
    struct Case {
        int32_t task;
        int32_t state;
        const char* shown;
    } cases[] = {
        {0, 0, "setTaskState(Options, To choose, 0)"},
        {0, 1, "setTaskState(Options, Choosing, 1)"},
        {0, 2, "setTaskState(Options, Chosen, 2)"},
        {0, 3, "setTaskState(Options, Chosen, 3)"},
        {0, 4, "setTaskState(Options, To choose, 4)"},
        {0, 7, "setTaskState(Options, , 7)"},
        {0, -1, "setTaskState(Options, , -1)"},
        // Without a FinishLabel or an UnreachedLabel the CurrentLabel stands in.
        {1, 2, "setTaskState(Copy, Copying, 2)"},
        {1, 3, "setTaskState(Copy, Copying, 3)"},
        {1, 0, "setTaskState(Copy, Copying, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The cases share one recorder, so without this the expected single line would follow
        // those of earlier cases.
        ui.calls.clear();
        EXPECT_EQ(engine.SetTaskState(&ui, 0, c.task, c.state), 0);
        EXPECT_EQ(ui.calls.lines(), Lines({c.shown}));
    }
}

// Showing 4 after 2 leaves 2 stored, so the disabled look does not lose the state the task had.
TEST_F(TaskStates, StateFourIsShownButNeverStored) {
    ASSERT_EQ(engine.SetTaskState(&ui, 0, 0, 2), 0);
    ASSERT_EQ(engine.SetTaskState(&ui, 0, 0, 4), 0);
    EXPECT_EQ(task(0).state, 2);
    ASSERT_EQ(engine.SetTaskState(&ui, 0, 0, 7), 0);
    EXPECT_EQ(task(0).state, 7) << "any other state is stored as given";
}

TEST_F(TaskStates, ADisabledTaskComesBackAsAheadOnceItsConditionHolds) {
    ASSERT_EQ(engine.SetTaskState(&ui, 0, 2, 0), 0);
    EXPECT_EQ(task(2).state, 0);
    ASSERT_EQ(engine.SetTaskState(&ui, 0, 2, 1), 0) << "only a task ahead is shown disabled";

    // UpdateTasks works from the current position: with sub-dialog 1 current, task 2 lies ahead
    // and is reported.
    engine.currentDialog_ = 0;
    engine.currentSubDialog_ = 1;
    // Puts the stored state back to 0 after the 1 above, because UpdateTasks shows an enabled task
    // in its stored state.
    ASSERT_EQ(engine.SetTaskState(&ui, 0, 2, 0), 0);
    ASSERT_EQ(engine.UpdateTasks(&ui), 0);
    ASSERT_EQ(engine.SetVariable("EXTRAS", "1"), 0);
    ASSERT_EQ(engine.UpdateTasks(&ui), 0);
    // One line per call: the request for 0 is shown as 4, 1 is shown as it is, 0 is again shown as
    // 4, the first update repeats 4, and the update after EXTRAS became 1 shows 0.
    EXPECT_EQ(ui.calls.lines(), Lines({"setTaskState(Extras, Extras later, 4)", "setTaskState(Extras, Adding, 1)",
                                       "setTaskState(Extras, Extras later, 4)", "setTaskState(Extras, Extras later, 4)",
                                       "setTaskState(Extras, Extras later, 0)"}));
    EXPECT_EQ(task(2).state, 0);
}

TEST_F(TaskStates, UpdateTasksTouchesOnlyTheTasksAheadThatHaveAnEnableCondition) {
    ASSERT_EQ(engine.UpdateTasks(&ui), 0);
    EXPECT_TRUE(ui.calls.lines().empty()) << "no dialog is current";

    engine.currentDialog_ = 0;
    // With -1 all three tasks count as ahead, yet tasks 0 and 1 have no condition and so produce
    // no line.
    engine.currentSubDialog_ = -1;
    ASSERT_EQ(engine.SetVariable("EXTRAS", "1"), 0);
    ASSERT_EQ(engine.SetTaskState(&ui, 0, 2, 2), 0);
    ui.calls.clear();
    ASSERT_EQ(engine.UpdateTasks(&ui), 0);
    EXPECT_EQ(ui.calls.lines(), Lines({"setTaskState(Extras, Added, 2)"})) << "its stored state while enabled";

    ui.calls.clear();
    engine.currentSubDialog_ = 2;
    ASSERT_EQ(engine.UpdateTasks(&ui), 0);
    EXPECT_TRUE(ui.calls.lines().empty()) << "the current task is not ahead";
}

// A null front end or a bad dialog index is answered with -1, whereas a bad task index gives 0 and
// is silently ignored. Task 0 keeps state 0, so the refused calls stored nothing.
TEST_F(TaskStates, OutOfRangeAndNoFrontEnd) {
    EXPECT_EQ(engine.SetTaskState(nullptr, 0, 0, 1), -1);
    EXPECT_EQ(engine.SetTaskState(&ui, 1, 0, 1), -1);
    EXPECT_EQ(engine.SetTaskState(&ui, -1, 0, 1), -1);
    EXPECT_EQ(engine.SetTaskState(&ui, 0, 3, 1), 0);
    EXPECT_EQ(engine.SetTaskState(&ui, 0, -1, 1), 0);
    EXPECT_TRUE(ui.calls.lines().empty());
    EXPECT_EQ(task(0).state, 0);
}

}  // namespace
