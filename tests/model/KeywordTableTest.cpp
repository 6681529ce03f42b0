/*
 * Pins the codes that the dialog model's keyword lookups give for the words of a description. A
 * single table runs through flags, controls, fields, triggers, alignments, font weights and theme
 * entries, each lookup wrapped as a call without arguments that yields an int32_t. Single words
 * give a code; lists separated by semicolons give the combined bits of their items. The second
 * test covers the optional list in which the flag lookups hand back the items they do not know.
 */
#include "model/KeywordTable.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/dialogs/DialogDesc.h"
#include "model/theme/ColourTheme.h"

namespace {

// Tells whether triggerTypeOf() recognises the word, which its return value cannot: VarChange is
// 0, and an unknown word such as "Explode" gives 0 too. A missing type counts as known, since it
// stands for VarChange.
bool knownType(const char* type) {
    bool known = false;
    triggerTypeOf(type, &known);
    return known;
}

// Every keyword table of the dialog model on one table: what the description may write, and
// the code that the readers get for it.
TEST(KeywordTable, DialogWordsGiveTheirCodesWithoutRegardToCase) {
    // The meaning of 0 differs by table. For controls and fields it says that no code was found;
    // for trigger types it is VarChange, so the separate known flag is needed; for theme entries
    // it is DialogBackground, so an unknown name gives -1.
    struct Row {
        const char* lookup;
        // Runs when the loop asks for it, after the trace is set. Bool answers are cast to 1 or 0,
        // so that one column holds every result.
        std::function<int32_t()> code;
        // Some results depend on more than the word: Center gives 22 with true as the second
        // argument and 0 with false. For font weights case matters: "Bold" gives 3, "bold" 0.
        int32_t expected;
    } rows[] = {
        {"Special: Finish, an empty item, AUTONEXT", [] { return specialFlagsOf("Finish;;AUTONEXT", nullptr); }, 12},
        {"Special: \"1\" is BadFinish", [] { return specialFlagOf("1"); }, 1},
        {"Special: badfinish", [] { return specialFlagOf("badfinish"); }, 1},
        {"Special: every item", [] {
             // Eight words fill all eight bits. By the other checks BadFinish is 1, Finish with
             // AutoNext 12 and Busy with Automated 96, which leaves 2 + 16 + 128 = 146 for the
             // remaining three.
             return specialFlagsOf("BadFinish;HasSubDialogs;AutoNext;Finish;WeakCondition;Busy;Automated;NoCaption",
                                   nullptr);
         },
         255},
        {"Special: separators only", [] { return specialFlagsOf(";;", nullptr); }, 0},
        {"Special: an unknown item", [] { return specialFlagOf("Fnish"); }, 0},
        {"control: hline", [] { return controlTypeOf("hline"); }, 12},
        {"control: TEXT", [] { return controlTypeOf("TEXT"); }, 10},
        {"control: PlainEditText", [] { return controlTypeOf("PlainEditText"); }, 20},
        {"control: Line is none", [] { return controlTypeOf("Line"); }, 0},
        {"control: Field is none", [] { return controlTypeOf("Field"); }, 0},
        {"control: no name", [] { return controlTypeOf(nullptr); }, 0},
        {"field Type: checkbox", [] { return fieldTypeOf("checkbox"); }, 31},
        {"field Type: TextWithLinks", [] { return fieldTypeOf("TextWithLinks"); }, 40},
        {"field Type: INSTALLPARAMETER", [] { return fieldTypeOf("INSTALLPARAMETER"); }, 34},
        {"field Type: unknown", [] { return fieldTypeOf("Slider"); }, 0},
        {"field Type: Info is never a Type", [] { return fieldTypeOf("Info"); }, 0},
        {"field Type: absent", [] { return fieldTypeOf(nullptr); }, 0},
        {"InstallParameter: Info", [] { return installParameterKindOf("Info"); }, 35},
        {"InstallParameter: info", [] { return installParameterKindOf("info"); }, 35},
        {"InstallParameter: EditBox", [] { return installParameterKindOf("EditBox"); }, 36},
        {"InstallParameter: Password is not a content", [] { return installParameterKindOf("Password"); }, 0},
        {"InstallParameter: empty", [] { return installParameterKindOf(""); }, 0},
        {"EvaluateOn: Start;End", [] { return triggerKindsOf("Start;End", nullptr); }, 5},
        {"EvaluateOn: Set and Start", [] { return triggerKindsOf("Set;Start", nullptr); }, 1},
        {"EvaluateOn: dynamic;evaldlg;DLGEVAL;button", [] {
             // 26 is 16 + 8 + 2, three bits from four words, so not every word has a bit of its
             // own.
             return triggerKindsOf("dynamic;evaldlg;DLGEVAL;button", nullptr);
         },
         26},
        {"EvaluateOn: absent", [] { return triggerKindsOf(nullptr, nullptr); }, 0},
        {"trigger Type: absent is VarChange", [] { return triggerTypeOf(nullptr, nullptr); }, 0},
        {"trigger Type: absent is known", [] { return static_cast<int32_t>(knownType(nullptr)); }, 1},
        {"trigger Type: varrecalculation", [] { return triggerTypeOf("varrecalculation", nullptr); }, 3},
        {"trigger Type: ui", [] { return triggerTypeOf("ui", nullptr); }, 6},
        {"trigger Type: DebugExpression", [] { return triggerTypeOf("DebugExpression", nullptr); }, 8},
        {"trigger Type: unknown reads as VarChange", [] { return triggerTypeOf("Explode", nullptr); }, 0},
        {"trigger Type: unknown is not known", [] { return static_cast<int32_t>(knownType("Explode")); }, 0},
        {"Value needed: VarChange", [] { return static_cast<int32_t>(triggerTypeNeedsValue(0)); }, 1},
        {"Value needed: StringReplace", [] { return static_cast<int32_t>(triggerTypeNeedsValue(4)); }, 1},
        {"Value needed: VarReset", [] { return static_cast<int32_t>(triggerTypeNeedsValue(2)); }, 0},
        {"Value needed: VarRecalculation", [] { return static_cast<int32_t>(triggerTypeNeedsValue(3)); }, 0},
        {"Value needed: FreeMemory", [] { return static_cast<int32_t>(triggerTypeNeedsValue(7)); }, 0},
        {"HAlign: Center on a control", [] { return horizontalAlignmentOf("Center", true); }, 22},
        {"HAlign: center on a button", [] { return horizontalAlignmentOf("center", false); }, 0},
        {"HAlign: RIGHT", [] { return horizontalAlignmentOf("RIGHT", false); }, 23},
        {"HAlign: top is no HAlign", [] { return horizontalAlignmentOf("top", true); }, 0},
        {"VAlign: bottom", [] { return verticalAlignmentOf("bottom", false); }, 24},
        {"VAlign: top", [] { return verticalAlignmentOf("top", true); }, 21},
        {"VAlign: absent", [] { return verticalAlignmentOf(nullptr, true); }, 0},
        {"FontWeight: Normal", [] { return parseFontWeight("Normal"); }, 1},
        {"FontWeight: Light", [] { return parseFontWeight("Light"); }, 2},
        {"FontWeight: Bold", [] { return parseFontWeight("Bold"); }, 3},
        {"FontWeight: bold compares with case", [] { return parseFontWeight("bold"); }, 0},
        {"FontWeight: Heavy", [] { return parseFontWeight("Heavy"); }, 0},
        {"FontWeight: absent", [] { return parseFontWeight(nullptr); }, 0},
        {"theme entry: DialogBackground", [] { return ColourTheme::entryOf("DialogBackground"); }, 0},
        {"theme entry: checkboxcheckmark", [] { return ColourTheme::entryOf("checkboxcheckmark"); }, 29},
        {"theme entry: STATICELEMENTS", [] { return ColourTheme::entryOf("STATICELEMENTS"); }, 19},
        {"theme entry: CustomGroup is none", [] { return ColourTheme::entryOf("CustomGroup"); }, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lookup);
        EXPECT_EQ(row.code(), row.expected);
    }
}

TEST(KeywordTable, UnknownListItemsAreHandedBackInOrder) {
    GrowableArray<String> unknown;
    // Busy and automated make 32 + 64 = 96. The unknown words add no bits, and the empty item
    // between the two semicolons is neither counted nor handed back.
    EXPECT_EQ(specialFlagsOf("Busy;Fnish;;automated;Later", &unknown), 96);
    ASSERT_EQ(unknown.count(), 2);
    EXPECT_STREQ(unknown[0].c_str(), "Fnish");
    EXPECT_STREQ(unknown[1].c_str(), "Later");

    GrowableArray<String> none;
    // An unknown word does not spoil the list: Start still gives its 1.
    EXPECT_EQ(triggerKindsOf("Start;Sometimes", &none), 1);
    ASSERT_EQ(none.count(), 1);
    EXPECT_STREQ(none[0].c_str(), "Sometimes");
}

}  // namespace
