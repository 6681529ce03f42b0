// The task list of a dialog with sub-dialogs as the engine reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_common/DescribedBackEnd.h"

namespace {

using ostra_test::DescribedBackEnd;
using Lines = std::vector<std::string>;

// Gives the task names in list order, so a comparison covers both which tasks were found and their
// sequence.
Lines names(const DialogDesc& dialog) {
    Lines found;
    for (const DialogTaskDesc& task : dialog.tasks) found.push_back(task.name);
    return found;
}

// Gives each test a new engine with the same three dialogs: Setup, whose only list is spelled in
// lower case, Steps with both elements, and Bare with neither.
class TaskListReader : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // description that didn't load.
        ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation><Dialogs>
  <Setup>
    <tasklist><Ignored/></tasklist>
    <SubDialogs>
      <Options CurrentLabel="Choosing" FinishLabel="Chosen" UnreachedLabel="To choose" ShowCondition=")" +
                                    std::string(600, 'c') + R"(" EnableCondition="[A]"/>
      <Copy/>
    </SubDialogs>
  </Setup>
  <Steps>
    <SubDialogs><Unlisted/></SubDialogs>
    <TaskList><One/><Two ShowCondition="1"/></TaskList>
  </Steps>
  <Bare><Text>only a text</Text></Bare>
</Dialogs></OstraGroupInstallation>)"));
    }

    DescribedBackEnd engine;
};

TEST_F(TaskListReader, SubDialogsStandInForAMissingTaskList) {
    // The flag is handed to dialogOf because readTaskList checks it, and the elements here carry
    // no Special attribute.
    DialogDesc dialog = engine.dialogOf("Setup", kSpecialHasSubDialogs);
    EXPECT_EQ(engine.readTaskList(dialog), 0);
    // The lower-case 'tasklist' does not count as a TaskList, so Ignored is absent and the names
    // come from SubDialogs.
    EXPECT_EQ(names(dialog), Lines({"Options", "Copy"}));
    const DialogTaskDesc& options = dialog.tasks[0];
    EXPECT_EQ(options.state, 0);
    EXPECT_EQ(Lines({options.currentLabel, options.finishLabel, options.unreachedLabel, options.enableCondition}),
              Lines({"Choosing", "Chosen", "To choose", "[A]"}));
    // Of the 600 characters given, the first 511 are kept, without a warning.
    EXPECT_EQ(std::string(options.showCondition), std::string(511, 'c'));
    // Copy has no attributes, and its texts read as empty.
    EXPECT_EQ(Lines({dialog.tasks[1].currentLabel, dialog.tasks[1].showCondition}), Lines({"", ""}));
    EXPECT_TRUE(engine.log.lines().empty());
}

TEST_F(TaskListReader, ATaskListComesBeforeTheSubDialogs) {
    DialogDesc dialog = engine.dialogOf("Steps", kSpecialHasSubDialogs);
    EXPECT_EQ(engine.readTaskList(dialog), 0);
    // Steps has SubDialogs first in the description, yet the TaskList wins and Unlisted does not
    // appear.
    EXPECT_EQ(names(dialog), Lines({"One", "Two"}));
    EXPECT_STREQ(dialog.tasks[1].showCondition, "1");
}

TEST_F(TaskListReader, NeitherChildOrNoFlagGivesNoTasks) {
    DialogDesc bare = engine.dialogOf("Bare", kSpecialHasSubDialogs);
    EXPECT_EQ(engine.readTaskList(bare), -1);
    EXPECT_EQ(bare.tasks.count(), 0);
    EXPECT_EQ(engine.log.lines(), Lines({"ERROR: Could NOT find <TaskList> nor <SubDialogs> tag! (parent: Bare)"}));

    // Drops the error about Bare, so the empty log expected below speaks for the second dialog
    // alone.
    engine.log.clear();
    // Steps does have a TaskList, but without the sub-dialogs flag it isn't read: the same -1 as
    // for Bare, this time with nothing logged.
    DialogDesc unflagged = engine.dialogOf("Steps", kSpecialFinish);
    EXPECT_EQ(engine.readTaskList(unflagged), -1);
    EXPECT_EQ(unflagged.tasks.count(), 0);
    EXPECT_TRUE(engine.log.lines().empty());
}

}  // namespace
