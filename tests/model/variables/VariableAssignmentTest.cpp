// Setting, assigning and resetting variables, and their defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "host/Environment.h"

#include "VariableEngine.h"

namespace {

using ostra_test::Answer;
using ostra_test::ScopedEnvironment;
using ostra_test::VariableEngine;
using Lines = std::vector<std::string>;

// These are bits that can be combined. The texts from fields() show them as a number: 1 for
// recalculate, 2 for verbatim, 4 for temporary.
constexpr int32_t kRecalculate = InstallVariable::kRecalculate;
constexpr int32_t kVerbatim = InstallVariable::kVerbatim;
constexpr int32_t kTemporary = InstallVariable::kTemporary;

// Puts a whole record on one line, as flags, name=value, (expression) and [default], so that a
// single comparison also catches a field that should not have changed.
std::string fields(VariableEngine& engine, int32_t index) {
    const InstallVariable& v = engine.record(index);
    return std::to_string(v.flags) + " " + v.name.c_str() + "=" + v.value.c_str() + " (" + v.expression.c_str() +
           ") [" + v.defaultValue.c_str() + "]";
}

TEST(SetVariable, NewRecordsAndUpdates) {
    VariableEngine engine;
    // A new record: the value, else the default; texts with their doubled separators collapsed.
    EXPECT_EQ(engine.setVariable("MYVAR", "C:\\a\\\\b//c", "$X//y", kRecalculate, "d\\\\e"), 0);
    // With no value given, the default serves as the value too, and both end up in the record.
    EXPECT_EQ(engine.setVariable("Dflt", nullptr, nullptr, kTemporary, "from default"), 0);
    EXPECT_EQ(engine.setVariable("Verb", "a//b", "x\\\\y", kVerbatim, "d//e"), 0);
    ASSERT_EQ(engine.count(), 3);
    // Each doubled separator becomes one of the same sort: "C:\a\\b//c" turns into "C:\a\b/c",
    // with the backslash and the slash both kept.
    EXPECT_EQ(fields(engine, 0), "1 MYVAR=C:\\a\\b/c ($X/y) [d\\e]");
    EXPECT_EQ(fields(engine, 1), "4 Dflt=from default () [from default]");
    EXPECT_EQ(fields(engine, 2), "2 Verb=a//b (x\\\\y) [d//e]");

    // Another spelling updates the record and re-spells it; texts not given stay.
    EXPECT_EQ(engine.setVariable("MyVar", "new", nullptr, 0, nullptr), 0);
    EXPECT_EQ(engine.count(), 3);
    // The flags go from 1 to 0 because the given flags replace the old ones, while the expression
    // and the default, passed as null, stay.
    EXPECT_EQ(fields(engine, 0), "0 MyVar=new ($X/y) [d\\e]");
    EXPECT_EQ(engine.setVariable("myvar", nullptr, "$Z", kTemporary, "dd"), 0);
    // The value was passed as null this time and is still "new"; the other two texts are replaced.
    EXPECT_EQ(fields(engine, 0), "4 myvar=new ($Z) [dd]");

    // A verbatim variable keeps its texts through SetVariable, which keeps its flags.
    EXPECT_EQ(engine.SetVariable("verb", "c//d"), 0);
    EXPECT_EQ(fields(engine, 2), "2 verb=c//d (x\\\\y) [d//e]");
    // An update that is not verbatim collapses all three texts, given or not.
    EXPECT_EQ(engine.setVariable("Verb", nullptr, nullptr, 0, nullptr), 0);
    // All three texts were passed as null, yet losing the verbatim flag is enough to have the
    // stored ones collapsed.
    EXPECT_EQ(fields(engine, 2), "0 Verb=c/d (x\\y) [d/e]");

    // A share's path keeps the pair that begins it, in every text; what follows still collapses.
    EXPECT_EQ(engine.setVariable("SHARE", "\\\\server\\share$\\\\app", "\\\\s\\\\x", 0, "\\\\d\\\\e"), 0);
    // The first two backslashes stay a pair, while the pair after "share$" becomes one.
    EXPECT_EQ(fields(engine, 3), "0 SHARE=\\\\server\\share$\\app (\\\\s\\x) [\\\\d\\e]");
}

// Tells apart the two ways to update a record: setVariable stores the flags it is given unless
// asked to keep them, and SetVariable keeps them except for the recalculate flag.
TEST(SetVariable, TheKeepRequestAndTheRecalculateFlag) {
    VariableEngine engine;
    // Never stored, also on a new record.
    EXPECT_EQ(engine.setVariable("K", "v", nullptr, Installer::kKeepFlags | kVerbatim, nullptr), 0);
    EXPECT_EQ(engine.record(0).flags, kVerbatim);
    EXPECT_EQ(engine.setVariable("R", "v", "$K", kRecalculate | kTemporary, "d"), 0);
    EXPECT_EQ(engine.record(1).flags, kRecalculate | kTemporary);

    // SetVariable keeps the flags but clears the recalculate flag; expression and default stay.
    EXPECT_EQ(engine.SetVariable("R", "by hand"), 0);
    // Flags 5 become 4. A value set by hand would otherwise be overwritten by the next
    // recalculation.
    EXPECT_EQ(fields(engine, 1), "4 R=by hand ($K) [d]");
    // The keep request with the recalculate flag keeps it only where the record has it.
    engine.record(1).flags = kRecalculate | kTemporary;
    EXPECT_EQ(engine.setVariable("R", "again", nullptr, Installer::kKeepFlags | kRecalculate, nullptr), 0);
    EXPECT_EQ(engine.record(1).flags, kRecalculate | kTemporary);
    EXPECT_EQ(engine.setVariable("K", "x", nullptr, Installer::kKeepFlags | kRecalculate, nullptr), 0);
    // K has only the verbatim flag, so the recalculate flag in the request is not added to it.
    EXPECT_EQ(engine.record(0).flags, kVerbatim);
    // Without the keep request the given flags replace the record's.
    EXPECT_EQ(engine.setVariable("K", "y", nullptr, kTemporary, nullptr), 0);
    EXPECT_EQ(engine.record(0).flags, kTemporary);
}

// Overlong texts are shortened and the call still answers 0, so a caller is not told. A name keeps
// 1023 characters; the value, the expression and the default keep 1559 each.
TEST(SetVariable, TextsAreCut) {
    VariableEngine engine;
    const std::string name(1500, 'n');
    const std::string value(2000, 'v');
    EXPECT_EQ(engine.setVariable(name.c_str(), value.c_str(), value.c_str(), 0, value.c_str()), 0);
    const InstallVariable& v = engine.record(0);
    EXPECT_EQ(std::string(v.name), name.substr(0, 1023));
    EXPECT_EQ(std::string(v.value), value.substr(0, 1559));
    EXPECT_EQ(std::string(v.expression), value.substr(0, 1559));
    EXPECT_EQ(std::string(v.defaultValue), value.substr(0, 1559));
}

// Each refused name is tried through both functions, and the table must stay empty. Null and the
// empty name are refused in the same way as predefined names.
TEST(SetVariable, NamesThatCannotBeSet) {
    VariableEngine engine;
    // The two answers decide what SHELL/ names mean here: APPDATA is a known directory, so
    // SHELL/APPDATA is predefined and refused, while the failure for NOPE leaves SHELL/NOPE free
    // to be an ordinary variable.
    engine.answers.set("getSystemDirectory", "APPDATA", Answer::of(0, "C:\\Users\\me\\AppData\\Roaming"));
    engine.answers.set("getSystemDirectory", "NOPE", Answer::failure(-2, "Unknown system directory string ID: NOPE"));
    const char* refused[] = {nullptr, "", "GUI_INSTALL", "gui_install", "INSTALLER_STATE", "?x", "SHELL/APPDATA"};
    for (const char* name : refused) {
        EXPECT_EQ(engine.setVariable(name, "v", nullptr, 0, nullptr), -1) << (name ? name : "(null)");
        EXPECT_EQ(engine.SetVariable(name, "v"), -1) << (name ? name : "(null)");
    }
    EXPECT_EQ(engine.count(), 0);
    // Names that only look like predefined ones are the table's.
    EXPECT_EQ(engine.SetVariable("SHELL/NOPE", "mine"), 0);
    // Letter case matters for this name and not for GUI_INSTALL, whose lower-case form is refused
    // above.
    EXPECT_EQ(engine.SetVariable("installer_state", "mine too"), 0);
    ASSERT_EQ(engine.count(), 2);
    EXPECT_STREQ(engine.record(0).name, "SHELL/NOPE");
    EXPECT_STREQ(engine.record(1).name, "installer_state");
}

TEST(SetVariable, DollarNamesSetTheEnvironment) {
    constexpr const char* kName = "OSTRA_VARIABLE_TEST";
    // The environment belongs to the whole process, so a value left behind could reach the tests
    // that run later.
    ScopedEnvironment restore(kName, nullptr);
    VariableEngine engine;
    // The answer is -1 although the environment was changed. For names with a dollar sign it means
    // that no record was made, not that nothing happened.
    EXPECT_EQ(engine.setVariable("$OSTRA_VARIABLE_TEST", "value", nullptr, 0, "default"), -1);
    EXPECT_EQ(host::getEnv(kName), "value");
    EXPECT_EQ(engine.setVariable("$OSTRA_VARIABLE_TEST", nullptr, nullptr, 0, "default"), -1);
    EXPECT_EQ(host::getEnv(kName), "default");
    EXPECT_EQ(engine.SetVariable("$OSTRA_VARIABLE_TEST", "set"), -1);
    EXPECT_EQ(engine.lookUp("$OSTRA_VARIABLE_TEST"), "set");
    // Nothing at all: the empty text, which removes the variable.
    EXPECT_EQ(engine.setVariable("$OSTRA_VARIABLE_TEST", nullptr, nullptr, 0, nullptr), -1);
    EXPECT_FALSE(host::getEnv(kName));
    EXPECT_EQ(engine.count(), 0);
}

// The index of each record follows the order of creation: A is 0, B is 1 and D is 2.
TEST(SetVariable, UpdatesRecalculateTheOthersAndNewRecordsDoNot) {
    VariableEngine engine;
    engine.add("A", "old", "<$B>", kRecalculate);
    // B is new, so A keeps "old" although its expression uses B.
    EXPECT_EQ(engine.setVariable("B", "1", nullptr, 0, nullptr), 0);
    EXPECT_STREQ(engine.record(0).value, "old");
    // Nor is a new record that follows its expression computed when it is made.
    EXPECT_EQ(engine.setVariable("D", "given", "<$B>", kRecalculate, nullptr), 0);
    EXPECT_STREQ(engine.record(2).value, "given");
    EXPECT_STREQ(engine.record(0).value, "old");
    // B exists now, so this is an update. It recalculates A and D from the new value, and both
    // become "<2>".
    EXPECT_EQ(engine.SetVariable("B", "2"), 0);
    EXPECT_STREQ(engine.record(0).value, "<2>");
    EXPECT_STREQ(engine.record(2).value, "<2>");
}

// Takes the name from between the brackets and the value from between the first and the last
// quote. Quotes doubled inside the value are kept as they are.
TEST(AssignVariable, NameInBracketsValueInQuotes) {
    struct Case {
        const char* text;
        int32_t result;
        // Null marks a text that must be refused, and then no record may exist afterwards.
        const char* name;
        const char* value;
    } cases[] = {
        {"[Target]='C:\\Apps'", 0, "Target", "C:\\Apps"},
        {"[Quoted]='it''s'", 0, "Quoted", "it''s"},  // from the first quote to the last
        {"[Empty]=''", 0, "Empty", ""},
        {"[Plain]=text", 0, "Plain", "[Plain]=text"},  // without quotes: the whole text
        {"Whole", 0, "Whole", "Whole"},
        {"]x[='v'", -1, nullptr, nullptr},     // "]" before "["
        {"[Lone]='open", -1, nullptr, nullptr},  // one quote closes before it opens
        {"[GUI_INSTALL]='1'", -1, nullptr, nullptr},
        {nullptr, -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // A new engine for each row keeps the record at index 0 and the count at 1.
        VariableEngine engine;
        EXPECT_EQ(engine.AssignVariable(c.text), c.result);
        if (c.name == nullptr) {
            EXPECT_EQ(engine.count(), 0);
            continue;
        }
        ASSERT_EQ(engine.count(), 1);
        EXPECT_STREQ(engine.record(0).name, c.name);
        EXPECT_STREQ(engine.record(0).value, c.value);
    }
    // Both parts are cut to 1023 characters.
    VariableEngine engine;
    const std::string name(1100, 'n');
    // 1100 characters would fit into a value set through setVariable, which keeps 1559, so the cut
    // seen here comes from AssignVariable itself.
    const std::string value(1100, 'v');
    EXPECT_EQ(engine.AssignVariable(("[" + name + "]='" + value + "'").c_str()), 0);
    EXPECT_EQ(std::string(engine.record(0).name), name.substr(0, 1023));
    EXPECT_EQ(std::string(engine.record(0).value), value.substr(0, 1023));
}

// kResetToDefault takes the default and leaves the flags alone. The other kinds tried here expand
// the expression: kResetRecalculated also sets the recalculate flag, while 3 and 0 clear it. The
// temporary flag survives in each row that has it.
TEST(ResetVariable, ByKind) {
    const std::string kept = "WARNING: Could not expand the expression of variable \"";
    struct Case {
        int32_t kind;
        std::string expression;
        int32_t flags;
        std::string value;
        // For kind 3 on flags 5 this is 4: the recalculate bit goes and the temporary bit stays.
        int32_t flagsAfter;
        Lines log;
    } cases[] = {
        {Installer::kResetRecalculated, "<$B>", kTemporary, "<b>", kTemporary | kRecalculate, {}},
        {Installer::kResetToDefault, "<$B>", kTemporary | kRecalculate, "dflt", kTemporary | kRecalculate, {}},
        {3, "<$B>", kTemporary | kRecalculate, "<b>", kTemporary, {}},
        {0, "<$B>", kRecalculate, "<b>", 0, {}},
        // An expression that cannot be expanded leaves the value, and the flag follows the kind.
        {Installer::kResetRecalculated, "<$NOPE>", 0, "before", kRecalculate, {kept + "A\", its value is kept"}},
        {3, "lone $", kRecalculate, "before", 0, {kept + "A\", its value is kept"}},
        {3, "$L$L", 0, "before", 0, {kept + "A\", its value is kept"}},  // too long
        {3, "$L", 0, std::string(1000, 'l'), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.expression);
        VariableEngine engine;
        engine.add("B", "b");
        engine.add("A", "before", c.expression.c_str(), c.flags, "dflt");
        // Depends on A, and is left as it is.
        engine.add("C", "c", "$A", kRecalculate);
        // Makes the length rows possible: "$L" expands to 1000 characters and is accepted, "$L$L"
        // would need 2000 and is refused.
        engine.add("L", std::string(1000, 'l').c_str());
        // The record is named "A", so this also shows that the lookup ignores letter case.
        EXPECT_EQ(engine.ResetVariable("a", c.kind), 0);
        EXPECT_EQ(std::string(engine.record(1).value), c.value);
        EXPECT_EQ(engine.record(1).flags, c.flagsAfter);
        // Unlike an update through SetVariable, a reset does not recalculate the variables that
        // depend on the one it changed.
        EXPECT_STREQ(engine.record(2).value, "c");
        EXPECT_EQ(engine.log.lines(), c.log);
    }
}

// Predefined and environment names can be read but have no record to reset, so they get the same
// -1 as an unknown name or null.
TEST(ResetVariable, OnlyTableVariables) {
    VariableEngine engine;
    EXPECT_EQ(engine.ResetVariable("NOPE", 1), -1);
    EXPECT_EQ(engine.ResetVariable("GUI_INSTALL", 2), -1);
    EXPECT_EQ(engine.ResetVariable("$HOME", 2), -1);
    EXPECT_EQ(engine.ResetVariable(nullptr, 2), -1);
}

// The answer tells where the text came from: the index of the record for a table variable, here 0,
// and -2 for the other forms, which have no default and give their current value.
TEST(GetVariableDefault, TheRecordsDefaultOrTheValueOfOtherForms) {
    ScopedEnvironment variable("OSTRA_VARIABLE_TEST", "from the environment");
    VariableEngine engine;
    engine.add("V", "value", "", 0, "default");
    char buffer[32] = "stale";
    EXPECT_EQ(engine.GetVariableDefault("v", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "default");
    EXPECT_EQ(engine.GetVariableDefault("GUI_INSTALL", buffer, sizeof buffer), -2);
    EXPECT_STREQ(buffer, "0");
    EXPECT_EQ(engine.GetVariableDefault("$OSTRA_VARIABLE_TEST", buffer, sizeof buffer), -2);
    EXPECT_STREQ(buffer, "from the environment");
    EXPECT_EQ(engine.GetVariableDefault("?V", buffer, sizeof buffer), -2);
    EXPECT_STREQ(buffer, "1");
    // A buffer of 4 holds three characters and the terminator, so "default" is cut to "def". The
    // answer is still the index and gives no sign of the cut.
    EXPECT_EQ(engine.GetVariableDefault("V", buffer, 4), 0);
    EXPECT_STREQ(buffer, "def");
    // Fills the buffer again, so that the next check can show that an unknown name leaves it
    // untouched.
    copyBounded(buffer, "stale", sizeof buffer);
    EXPECT_EQ(engine.GetVariableDefault("NOPE", buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "stale");
    EXPECT_EQ(engine.GetVariableDefault(nullptr, buffer, sizeof buffer), -1);
    // A null buffer is refused even though V exists.
    EXPECT_EQ(engine.GetVariableDefault("V", nullptr, 8), -1);
}

}  // namespace
