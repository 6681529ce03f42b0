// Which parts of a page refer to a variable, so a front end refreshes only those.
#include <gtest/gtest.h>

#include "model/InstallVariable.h"
#include "model/navigation/NavigationBackEnd.h"
#include "support/strings/CString.h"

namespace {

using navigation_test::NavigationBackEnd;
using navigation_test::page;
using navigation_test::withSubDialogs;

DialogFieldDesc field(const char* condition, const char* enable, const char* variable, const char* validation) {
    DialogFieldDesc made;
    made.condition = condition;
    made.enable = enable;
    made.variable = variable;
    made.validationVariable = validation;
    return made;
}

// The condition and variable go through copyBounded with the descriptor's own size constants, so
// neither text can be written past its field.
DialogTriggerDesc trigger(int32_t type, const char* condition, const char* variable, int32_t updateMask) {
    DialogTriggerDesc made;
    made.type = type;
    copyBounded(made.condition, condition, DialogTriggerDesc::kConditionSize);
    copyBounded(made.variable, variable, DialogTriggerDesc::kVariableSize);
    made.updateMask = updateMask;
    return made;
}

// One engine holds three pages, and each row asks for one variable's bits on one of them. The
// result is an OR of bits: AGREED gives 9 on Controls, which is 8 from the button's condition plus
// the 1 that every name gets there.
TEST(VariableDependencies, BitsOnOneTable) {
    NavigationBackEnd engine;
    // TOTAL carries kRecalculate and FIXED does not. A change of SIZE therefore reaches the field
    // showing TOTAL and gives 2, while PLAIN gives 0 although FIXED is built from it.
    ASSERT_EQ(engine.setVariable("TOTAL", "", "$SIZE+1", InstallVariable::kRecalculate, ""), 0);
    ASSERT_EQ(engine.setVariable("FIXED", "", "$PLAIN", 0, ""), 0);
    // An embedded installation whose variable is recalculated from one of its own.
    auto* embedded = new NavigationBackEnd();
    // The alias is what ties the field variable "emb/PART" to this installation. CORE is then
    // found through PART's value and gives 2 on the outer page.
    embedded->embeddedAlias_.assign("emb");
    ASSERT_TRUE(engine.embeddedInstallers_.append(embedded));
    ASSERT_EQ(embedded->setVariable("PART", "", "$CORE", InstallVariable::kRecalculate, ""), 0);

    DialogDesc fields = page("Fields");
    (void)fields.fields.append(field("[SHOWN]=1", "", "", ""));
    (void)fields.fields.append(field("", "[ENABLED]=1", "", ""));
    (void)fields.fields.append(field("", "", "TOTAL", ""));
    (void)fields.fields.append(field("", "", "FIXED", ""));
    (void)fields.fields.append(field("", "", "emb/PART", ""));

    DialogDesc controls = page("Controls");
    (void)controls.fields.append(field("", "", "", "VALID"));
    DialogControlDesc control;
    ASSERT_TRUE(control.set("Note", "[VALID]=1;[TEXT]=1", "", ""));
    (void)controls.controls.append(control);
    DialogButtonDesc button;
    button.enableCondition = "[AGREED]=1";
    (void)controls.buttons.append(button);
    (void)controls.triggers.append(trigger(kTriggerVarChange, "[MODE]='x'", "OTHER", kUpdateControls | kUpdateButtons));
    (void)controls.triggers.append(trigger(kTriggerDiskSpace, "", "DISK", 0));

    // The sub-dialog gets its own trigger, while the task stays on the parent. STEP therefore
    // gives 4 with sub 0 and with sub -1, but SUBTRIG gives 4 only with sub 0.
    DialogDesc tasks = withSubDialogs(page("Tasks"), {page("Sub0")});
    DialogTaskDesc task;
    copyBounded(task.enableCondition, "[STEP]=1", DialogTaskDesc::kTextSize);
    (void)tasks.tasks.append(task);
    (void)tasks.subDialogs[0].triggers.append(trigger(kTriggerVarChange, "[SUBTRIG]=1", "", kUpdateTasks));

    // The order of these appends fixes the dialog numbers in the table: Fields is 0, Controls 1
    // and Tasks 2. Number 3 and number -1 lie outside the list and must give 0.
    ASSERT_TRUE(engine.dialogs_.append(fields));
    ASSERT_TRUE(engine.dialogs_.append(controls));
    ASSERT_TRUE(engine.dialogs_.append(tasks));

    struct Case {
        const char* name;
        int32_t dialog;
        // -1 asks about the page without a sub-dialog. Tasks has one sub-dialog, so sub 1 is past
        // the end, and SUBTRIG gives 0 there.
        int32_t sub;
        // DISK gives 3 on Controls, but its prefix DIS gives only the 1 that ANY also gets, so
        // names must match whole.
        int32_t bits;
    } cases[] = {
        {"SHOWN", 0, -1, 2},   {"ENABLED", 0, -1, 2},  {"SIZE", 0, -1, 2},   {"PLAIN", 0, -1, 0},
        {"CORE", 0, -1, 2},    {"TOTAL", 0, -1, 0},    {"TEXT", 1, -1, 1},   {"ANY", 1, -1, 1},
        {"AGREED", 1, -1, 9},  {"MODE", 1, -1, 9},     {"DISK", 1, -1, 3},   {"DIS", 1, -1, 1},
        {"STEP", 2, 0, 4},     {"STEP", 2, -1, 4},     {"SUBTRIG", 2, 0, 4}, {"SUBTRIG", 2, -1, 0},
        {"SUBTRIG", 2, 1, 0},  {"SHOWN", 3, -1, 0},    {"SHOWN", -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.dialog) + "," + std::to_string(c.sub));
        EXPECT_EQ(engine.GetVariableDependencies(c.name, c.dialog, c.sub), c.bits);
    }
    // A null name is accepted and depends on nothing.
    EXPECT_EQ(engine.GetVariableDependencies(nullptr, 0, -1), 0);
}

}  // namespace
