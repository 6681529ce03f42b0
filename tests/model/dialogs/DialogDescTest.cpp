/*
 * Checks how a dialog description is built, copied and grown, and what is left of it when a copy
 * fails. One helper builds a source dialog with an element in each list, a nested dialog and a
 * condition object, and most copying tests start from it. Copying is split in two: the condition
 * object and some strings are shared with the source, while the element records are duplicated.
 * Pointer comparisons and use counts tell the two apart, and later edits to the source confirm it.
 * The last test makes allocations fail one after another to show that a copy either succeeds whole
 * or changes nothing.
 */
#include "model/dialogs/DialogDesc.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Memory.h"

namespace {

// A minimal condition object. The tests look at its address and use count and do not call check().
class AlwaysLeave : public DlgCondition {
public:
    int32_t check(Installer*, InstallerUI*) override { return 1; }
};

// Appends a text control to the dialog's list. The local control dies on return, so the list has
// to hold a copy with its own text.
void addControl(DialogDesc& dialog, const char* name, const char* text) {
    DialogControlDesc control;
    control.type = kControlText;
    ASSERT_TRUE(control.set(name, "", "", text));
    ASSERT_TRUE(dialog.controls.append(control));
}

// A dialog with one of everything, two levels deep, and a condition object.
DialogDesc makeSource() {
    DialogDesc dialog("Setup", 7, 600, 400, 0xff112233, 0xff445566, kSpecialHasSubDialogs, "[A]='1'", "[B]='1'",
                      "embedded");
    // The pointer takes over the new object as its first holder. Tests expect a use count of
    // exactly 1 after the dialog has been returned by value, so the return must not leave a
    // further holder behind.
    dialog.conditionObject = CountedPtr<DlgCondition>(new AlwaysLeave);
    DialogFieldDesc field;
    EXPECT_TRUE(field.set("Folder", "INSTALL_DIR", "", "", "", "", "", "Where it goes", "bold"));
    field.type = kFieldDirectory;
    EXPECT_TRUE(dialog.fields.append(field));
    addControl(dialog, "Intro", "Hello");
    DialogButtonDesc button;
    button.set("&Next", "", "", "");
    button.dialogShift = 1;
    EXPECT_TRUE(dialog.buttons.append(button));
    DialogTaskDesc task;
    task.set("Step1", "Now", "Done", "Later", "", "");
    EXPECT_TRUE(dialog.tasks.append(task));
    DialogTriggerDesc trigger;
    trigger.set("A", "2", "");
    trigger.kinds = kTriggerOnEnter;
    EXPECT_TRUE(dialog.triggers.append(trigger));
    EXPECT_TRUE(dialog.retainList.append(String("Logo")));
    // The nested dialog gets its own name, index and size, and no condition object, so a test can
    // tell whether it holds the outer dialog's values or these.
    DialogDesc sub("Step1", 8, 760, 520, kUnsetColour, kUnsetColour, 0, "", nullptr, nullptr);
    addControl(sub, "SubText", "In the step");
    EXPECT_TRUE(dialog.subDialogs.append(sub));
    return dialog;
}

TEST(DialogDesc, NewDialogIs760By520WithNothingSet) {
    DialogDesc dialog;
    EXPECT_STREQ(dialog.name, "");
    // An index of -1 means that no element belongs to the dialog; 0 would be a valid index.
    EXPECT_EQ(dialog.tagIndex, -1);
    EXPECT_EQ(dialog.width, 760);
    EXPECT_EQ(dialog.height, 520);
    EXPECT_EQ(dialog.backgroundColour, 0xffffffu);
    EXPECT_EQ(dialog.foregroundColour, 0xffffffu);
    EXPECT_EQ(dialog.specialFlags, 0);
    EXPECT_EQ(dialog.conditionObject.get(), nullptr);
    EXPECT_EQ(dialog.conditionObject.useCount(), 0);
    EXPECT_STREQ(dialog.condition, "");
    // These two strings start as null, unlike the condition, which is an empty text. Code reading
    // them has to allow for a null pointer.
    EXPECT_EQ(dialog.autoCondition.c_str(), nullptr);
    EXPECT_EQ(dialog.installerAlias.c_str(), nullptr);
    // Each of these lists grows by 16 places at a time, the retain list by 100. The growth test
    // further down relies on the 16.
    for (int32_t step : {dialog.fields.step(), dialog.controls.step(), dialog.buttons.step(), dialog.tasks.step(),
                         dialog.subDialogs.step(), dialog.triggers.step()}) {
        EXPECT_EQ(step, 16);
    }
    EXPECT_EQ(dialog.retainList.step(), 100);
    EXPECT_EQ(dialog.fields.count() + dialog.controls.count() + dialog.buttons.count() + dialog.tasks.count() +
                  dialog.subDialogs.count() + dialog.triggers.count() + dialog.retainList.count(),
              0);

    // The null condition is stored as an empty text, while the null alias stays null.
    DialogDesc given("Welcome", 3, 500, 390, 0xff000000, 0xffffffff, kSpecialAutoNext, nullptr, "[X]='1'", nullptr);
    EXPECT_STREQ(given.name, "Welcome");
    EXPECT_EQ(given.tagIndex, 3);
    EXPECT_EQ(given.width, 500);
    EXPECT_EQ(given.height, 390);
    EXPECT_EQ(given.backgroundColour, 0xff000000u);
    EXPECT_EQ(given.foregroundColour, 0xffffffffu);
    EXPECT_EQ(given.specialFlags, kSpecialAutoNext);
    EXPECT_STREQ(given.condition, "");
    EXPECT_STREQ(given.autoCondition.c_str(), "[X]='1'");
    EXPECT_EQ(given.installerAlias.c_str(), nullptr);
    EXPECT_EQ(given.conditionObject.get(), nullptr);
    EXPECT_EQ(given.controls.step(), 16);
    EXPECT_EQ(given.retainList.step(), 100);
}

TEST(DialogDesc, AssignSharesTheConditionObjectAndStringsAndCopiesTheElements) {
    DialogDesc source = makeSource();
    // This count is the baseline: the assignment below must raise it to exactly 2.
    ASSERT_EQ(source.conditionObject.useCount(), 1);
    DialogDesc target;
    // Two old controls against one in the source show that assign replaces the list; appending
    // would leave three.
    addControl(target, "Old", "former text");
    addControl(target, "Old2", "former text 2");

    ASSERT_TRUE(target.assign(source));
    EXPECT_EQ(target.conditionObject.get(), source.conditionObject.get());
    EXPECT_EQ(source.conditionObject.useCount(), 2);
    // Equal addresses, not merely equal texts, prove that both dialogs use the same string buffer.
    EXPECT_EQ(target.autoCondition.c_str(), source.autoCondition.c_str());
    EXPECT_EQ(target.installerAlias.c_str(), source.installerAlias.c_str());
    ASSERT_EQ(target.retainList.count(), 1);
    EXPECT_EQ(target.retainList[0].c_str(), source.retainList[0].c_str());
    EXPECT_STREQ(target.name, "Setup");
    EXPECT_STREQ(target.condition, "[A]='1'");
    EXPECT_EQ(target.tagIndex, 7);
    EXPECT_EQ(target.width, 600);
    EXPECT_EQ(target.backgroundColour, 0xff112233u);
    EXPECT_EQ(target.specialFlags, kSpecialHasSubDialogs);
    // The target's own former controls are gone; the copied field makes Strings of its own.
    ASSERT_EQ(target.controls.count(), 1);
    // Here the addresses must differ. With a shared text, changing or destroying one dialog's
    // control would affect the other.
    EXPECT_NE(target.controls[0].text(), source.controls[0].text());
    ASSERT_EQ(target.fields.count(), 1);
    EXPECT_NE(target.fields[0].tooltip.c_str(), source.fields[0].tooltip.c_str());
    EXPECT_EQ(target.fields[0].type, kFieldDirectory);
    ASSERT_EQ(target.subDialogs.count(), 1);
    // The nested dialog is copied with its own lists, and it has no further level below it.
    EXPECT_EQ(target.subDialogs[0].subDialogs.count(), 0);

    // Later changes to the source reach none of the copies.
    source.fields[0].set("Changed", "", "", "", "", "", "", "changed", "");
    ASSERT_TRUE(source.controls[0].set("Changed", "", "", "changed"));
    source.buttons[0].set("Changed", "", "", "");
    source.tasks[0].set("Changed", "", "", "", "", "");
    source.triggers[0].set("Changed", "", "");
    ASSERT_TRUE(source.subDialogs[0].controls[0].set("Changed", "", "", "changed"));
    source.subDialogs[0].set("Changed", "");
    source.set("Changed", "");

    EXPECT_STREQ(target.name, "Setup");
    EXPECT_STREQ(target.fields[0].label, "Folder");
    EXPECT_STREQ(target.fields[0].tooltip.c_str(), "Where it goes");
    EXPECT_STREQ(target.controls[0].text(), "Hello");
    EXPECT_STREQ(target.buttons[0].label, "&Next");
    EXPECT_EQ(target.buttons[0].dialogShift, 1);
    EXPECT_STREQ(target.tasks[0].name, "Step1");
    EXPECT_STREQ(target.triggers[0].variable, "A");
    EXPECT_STREQ(target.subDialogs[0].name, "Step1");
    EXPECT_STREQ(target.subDialogs[0].controls[0].text(), "In the step");

    // The shared object outlives the source.
    source = DialogDesc();
    // Overwriting the source gives up its hold, so the count falls from 2 to 1 and the target
    // keeps the object alive alone.
    EXPECT_EQ(target.conditionObject.useCount(), 1);
}

// Covers sources that overlap the target. Emptying the target before the source has been copied
// would lose the very data being assigned.
TEST(DialogDesc, AssigningADialogToItselfOrToAPartOfItKeepsEverything) {
    DialogDesc dialog = makeSource();
    ASSERT_TRUE(dialog.assign(dialog));
    DialogDesc& same = dialog;
    // The first self-assignment went through assign(); this one goes through the operator, which
    // must cope as well.
    dialog = same;
    EXPECT_STREQ(dialog.name, "Setup");
    ASSERT_EQ(dialog.controls.count(), 1);
    EXPECT_STREQ(dialog.controls[0].text(), "Hello");
    EXPECT_EQ(dialog.fields.count(), 1);
    EXPECT_EQ(dialog.buttons.count(), 1);
    EXPECT_EQ(dialog.tasks.count(), 1);
    EXPECT_EQ(dialog.triggers.count(), 1);
    EXPECT_EQ(dialog.retainList.count(), 1);
    ASSERT_EQ(dialog.subDialogs.count(), 1);
    // Two self-assignments have neither added a holder nor dropped the one there was.
    EXPECT_EQ(dialog.conditionObject.useCount(), 1);

    // The source lives inside the target, which drops it while taking its copy.
    ASSERT_TRUE(dialog.assign(dialog.subDialogs[0]));
    // The dialog has become its former nested one: index 8 instead of 7, the nested control, no
    // nested dialogs and no condition object. Reading the source after the old list was released
    // would have been a use of freed memory.
    EXPECT_STREQ(dialog.name, "Step1");
    EXPECT_EQ(dialog.tagIndex, 8);
    ASSERT_EQ(dialog.controls.count(), 1);
    EXPECT_STREQ(dialog.controls[0].text(), "In the step");
    EXPECT_EQ(dialog.subDialogs.count(), 0);
    EXPECT_EQ(dialog.conditionObject.get(), nullptr);
}

// Seventeen is one more than the growth step, so the last append takes the capacity from 16 to 32
// and the existing controls must come through with their texts.
TEST(DialogDesc, SeventeenControlsKeepTheirTextsThroughGrowth) {
    DialogDesc dialog;
    for (int32_t i = 0; i < 17; ++i) {
        // The doubled backslash puts a backslash and an n into the text, which the control stores
        // as CR LF, as the expected texts below show.
        std::string text = "line " + std::to_string(i) + "\\nmore";
        addControl(dialog, ("c" + std::to_string(i)).c_str(), text.c_str());
    }
    ASSERT_EQ(dialog.controls.count(), 17);
    EXPECT_EQ(dialog.controls.capacity(), 32);
    DialogDesc copy(dialog);
    for (int32_t i = 0; i < 17; ++i) {
        std::string expected = "line " + std::to_string(i) + "\r\nmore";
        EXPECT_EQ(dialog.controls[i].text(), expected);
        EXPECT_EQ(copy.controls[i].text(), expected);
        EXPECT_EQ(std::string(dialog.controls[i].name), "c" + std::to_string(i));
    }
}

// Assign must be all or nothing. Each round lets a later allocation fail and checks that the
// target still has its own values; the loop ends with the first round in which the copy succeeds.
TEST(DialogDesc, AssignThatRunsOutOfMemoryLeavesTheTargetAsItWas) {
    DialogDesc source = makeSource();
    int32_t failures = 0;
    for (int32_t n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        // The target is built anew in each round, before the failure is armed, so the count covers
        // the allocations made by assign and not those of the setup.
        DialogDesc target("Target", 1, 10, 20, kUnsetColour, kUnsetColour, 0, "[T]", nullptr, nullptr);
        addControl(target, "Own", "own text");
        bool copied;
        {
            // The inner braces end the failure before the checks, which allocate memory
            // themselves.
            ScopedAllocationFailure failure(n);
            copied = target.assign(source);
        }
        if (copied) {
            EXPECT_STREQ(target.name, "Setup");
            break;
        }
        ++failures;
        EXPECT_STREQ(target.name, "Target");
        EXPECT_STREQ(target.condition, "[T]");
        EXPECT_EQ(target.width, 10);
        // No condition object either: a failed copy must not leave a share of the source's object
        // behind.
        EXPECT_EQ(target.conditionObject.get(), nullptr);
        EXPECT_EQ(target.fields.count() + target.subDialogs.count() + target.retainList.count(), 0);
        ASSERT_EQ(target.controls.count(), 1);
        EXPECT_STREQ(target.controls[0].text(), "own text");
        // Stops the test if assign keeps failing; otherwise the loop would have no end.
        ASSERT_LT(n, 1000);
    }
    // Guards against an empty success: had the first rounds copied at once, the checks on the
    // untouched target would not have run.
    EXPECT_GT(failures, 5);
}

}  // namespace
