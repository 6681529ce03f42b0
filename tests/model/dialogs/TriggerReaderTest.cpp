// A dialog's triggers as the engine reads them: which are kept, with what, and what is warned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_common/DescribedBackEnd.h"

namespace {

using ostra_test::DescribedBackEnd;
using Lines = std::vector<std::string>;

// Flattens a trigger so that a mismatch prints all its fields at once. The text may hold a null
// pointer, which must not be appended to a std::string, hence the fallback to "".
std::string shown(const DialogTriggerDesc& t) {
    return "kinds " + std::to_string(t.kinds) + " type " + std::to_string(t.type) + " '" + t.variable + "' '" +
           t.value + "' '" + t.condition + "' '" + (t.text.c_str() != nullptr ? t.text.c_str() : "") + "' mask " +
           std::to_string(t.updateMask);
}

// Element names, types, evaluations and update items match in either case, as "trigger",
// "varchange", "button" and "controls" show. Evaluations combine as bits: Start is 1, Dynamic 2,
// End 4, DlgEval 8 and button 16, so "Start;End" gives 5. Set yields the same bit as Start, so
// "Set;Start" stays 1.
TEST(TriggerReader, TriggersWithAnEvaluationAndTheValueTheirTypeNeeds) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation><Dialogs><Options>
    <Trigger Type="VarChange" Variable="A" Value="1" UpdateList="Fields"/>
    <Trigger EvaluateOn="Start;End" Variable="A" Value="1"/>
    <Trigger EvaluateOn="Set;Start" Type="VarReset" Variable="B"/>
    <Trigger EvaluateOn="Dynamic" Type="varchange" Variable="C"/>
    <Trigger EvaluateOn="Dynamic" Variable="C"/>
    <Trigger EvaluateOn="End" Type="Explode" Variable="D"/>
    <Trigger EvaluateOn=";End;Sometimes;;" Type="Explode" Variable="E" Value="v"/>
    <Trigger EvaluateOn="Nope" Type="UI" Value="show"/>
    <Trigger EvaluateOn="button" Type="ui" Value="update" Condition="1" UpdateList="Buttons;controls">  run  </Trigger>
    <trigger EvaluateOn="DlgEval" Type="FreeMemory" UpdateList="Everything;Fields"/>
    <Trigger EvaluateOn="Dynamic" Variable="F" Value=""/>
    <Field>not a trigger</Field>
  </Options></Dialogs></OstraGroupInstallation>)"));
    DialogDesc dialog = engine.dialogOf("Options");
    // Six of the eleven triggers survive; the Field element is passed over without a warning.
    EXPECT_EQ(engine.readTrigger(dialog), 6);
    Lines kept;
    for (const DialogTriggerDesc& trigger : dialog.triggers) kept.push_back(shown(trigger));
    // The kept triggers stay in document order. VarReset and FreeMemory are accepted without a
    // Value, while VarChange needs one, even an empty one. The button trigger's text loses its
    // surrounding blanks.
    EXPECT_EQ(kept, Lines({
                        "kinds 5 type 0 'A' '1' '' '' mask 0",
                        "kinds 1 type 2 'B' '' '' '' mask 0",   // VarReset needs no Value
                        "kinds 4 type 0 'E' 'v' '' '' mask 0",  // an unknown Type reads as VarChange
                        "kinds 16 type 6 '' 'update' '1' 'run' mask 9",
                        "kinds 8 type 7 '' '' '' '' mask 2",   // an unknown UpdateList item adds nothing
                        "kinds 2 type 0 'F' '' '' '' mask 0",  // an empty Value is a Value
                    }));
    // One message serves both reasons for dropping a trigger: no usable evaluation, or a missing
    // Value.
    const char* dropped = "WARNING: Extracted a trigger with no type nor specified value (Parent dlg name: Options)";
    // Warnings come in document order, and within one trigger the evaluation is judged before the
    // type, as the two lines for E show. A trigger can warn and still be kept.
    EXPECT_EQ(engine.log.lines(),
              Lines({
                  dropped,  // no EvaluateOn
                  dropped,  // VarChange without Value
                  dropped,  // no Type, so VarChange, without Value
                  "WARNING: Unrecognized trigger type = Explode (Parent dlg name: Options)",
                  dropped,  // an unknown Type without Value
                  "WARNING: Unrecognized trigger evaluation: Sometimes (Parent dlg name: Options)",
                  "WARNING: Unrecognized trigger type = Explode (Parent dlg name: Options)",
                  "WARNING: Unrecognized trigger evaluation: Nope (Parent dlg name: Options)",
                  dropped,  // no known evaluation
              }));
}

// The 1500-character texts exceed all three buffers, so each is cut rather than refused: 1023
// characters remain of the variable and the value and 511 of the condition, which leaves room for
// the terminating null.
TEST(TriggerReader, TextsAreCutToTheirBuffersAndTheCountIncludesEarlierTriggers) {
    DescribedBackEnd engine;
    std::string name(1500, 'v');
    std::string attributes = "Variable=\"" + name + "\" Value=\"" + name + "\" Condition=\"" + name + "\"";
    ASSERT_TRUE(
        engine.describe("<Dialogs><Options><Trigger EvaluateOn=\"End\" " + attributes + "/></Options></Dialogs>"));
    DialogDesc dialog = engine.dialogOf("Options");
    // This blank trigger takes index 0, so the one read lands at index 1 and the returned 2 is the
    // length of the list, not the number read.
    ASSERT_TRUE(dialog.triggers.append(DialogTriggerDesc()));
    EXPECT_EQ(engine.readTrigger(dialog), 2);
    const DialogTriggerDesc& trigger = dialog.triggers[1];
    EXPECT_EQ(std::string(trigger.variable), name.substr(0, 1023));
    EXPECT_EQ(std::string(trigger.value), name.substr(0, 1023));
    EXPECT_EQ(std::string(trigger.condition), name.substr(0, 511));
}

}  // namespace
