// The console's field prompts against a real engine: its variables, its condition language and
// its disk-space evaluator, asked through the interactive provider over a scripted console, the
// unattended provider, and a recorder of the choice a radio field offers.
#include "textui/ConsoleField.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedVolumeHook.h"
#include "host/File.h"
#include "model/FileSetDesc.h"
#include "support/errors/ErrorChain.h"
#include "textui/Automated.h"
#include "textui/User.h"

#include "model_common/DescribedBackEnd.h"
#include "textui/FakeConsole.h"

namespace {

using ConsoleInterface::makeConsoleField;
using ostra_test::DescribedBackEnd;
using ostra_test::FakeConsole;

// Stands for a variable the engine does not know, so that a check can tell an unset variable from
// one set to the empty string.
constexpr const char* kUnknown = "<unknown>";

// Describes a field bound to the variable V, the one that given() sets and stored() reads. An
// empty condition holds, so a field made without one is asked. The type is put in after set(),
// which does not take it. The check is an EXPECT because an ASSERT cannot be used in a function
// that returns a value.
DialogFieldDesc fieldOf(int32_t type, const char* label, const char* content = "", const char* condition = "",
                        const char* description = "", const char* enable = "") {
    DialogFieldDesc field;
    EXPECT_TRUE(field.set(label, "V", content, condition, description, enable, "", nullptr, nullptr));
    field.type = type;
    return field;
}

// What one ask did.
struct Asked {
    // No case expects -2, so a check of the result also fails when the factory gave no prompt and
    // nothing was asked.
    int32_t result = -2;
    std::string stored;
    std::string output;
    int reads = 0;
};

class ConsoleFields : public ::testing::Test {
protected:
    // The variable V with its value and default, as a page finds it.
    void given(const char* current, const char* defaultValue = "") {
        // Sets the value and the default together, so one call undoes whatever an earlier ask left
        // in V. A loop over cases has to call it before each ask.
        ASSERT_EQ(engine.setVariable("V", current, "", 0, defaultValue), 0);
    }

    std::string stored(const char* name = "V") {
        // GetVariable fills the caller's buffer and returns -1 for an unknown name; only then is
        // the buffer left out of the answer.
        char value[2048] = {};
        return engine.GetVariable(name, value, sizeof value) == -1 ? kUnknown : value;
    }

    // Asks the field with the interactive provider, the keys typed before; an aborted provider
    // when asked.
    Asked askUser(const DialogFieldDesc& field, const std::string& typed, bool aborted = false) {
        // The console is declared before the provider that refers to it, so it is destroyed after
        // it. Both are new for each ask: keys left over from one case cannot answer the next.
        FakeConsole console(typed);
        User user(false, console);
        // The abort comes before the ask, so the field meets a provider that has already given up,
        // whatever keys were typed.
        if (aborted) user.abort();
        Asked asked;
        std::unique_ptr<ConsoleInterface::ConsoleField> prompt = makeConsoleField(field.type);
        EXPECT_NE(prompt, nullptr);
        // The EXPECT above records the failure without leaving the function, so this return is
        // what keeps the null prompt from being used.
        if (prompt == nullptr) return asked;
        asked.result = prompt->ask(field, user, engine);
        asked.stored = stored();
        asked.output = console.output();
        asked.reads = console.reads();
        EXPECT_FALSE(console.hidden()) << "the hidden mode ends with the answer";
        EXPECT_EQ(console.unflushedReads(), 0);
        return asked;
    }

    // Asks the field unattended; the printed text in output.
    Asked askAutomated(const DialogFieldDesc& field) {
        Automated automated(nullptr, false);
        Asked asked;
        std::unique_ptr<ConsoleInterface::ConsoleField> prompt = makeConsoleField(field.type);
        EXPECT_NE(prompt, nullptr);
        if (prompt == nullptr) return asked;
        // This provider prints to the process's standard output and not to a FakeConsole. The
        // capture starts after the null check, because a return in between would leave it open,
        // and googletest allows one capture of stdout at a time.
        testing::internal::CaptureStdout();
        asked.result = prompt->ask(field, automated, engine);
        asked.output = testing::internal::GetCapturedStdout();
        asked.stored = stored();
        return asked;
    }

    // Members are built in the order of their declaration and destroyed in reverse: the machine
    // root is in place before the engine exists and outlives it.
    ostra_test::ScopedMachineRoot root;
    DescribedBackEnd engine;
};

// Checks the factory and the predicate isConsoleFieldType against one table. Both must give the
// same verdict for a type, so a new prompt has to be made known to both and gets a row here.
TEST(ConsoleFieldFactory, OnePromptForEachTypeTheConsoleAsks) {
    struct Case {
        int32_t type;
        const std::type_info* prompt;  // null: none
    } cases[] = {
        {kFieldDirectory, &typeid(ConsoleInterface::DirectoryField)},
        {kFieldCheckBox, &typeid(ConsoleInterface::CheckboxField)},
        {kFieldRadioButtons, &typeid(ConsoleInterface::RadioField)},
        {kFieldEditBox, &typeid(ConsoleInterface::PlainTextField)},
        {kFieldPassword, &typeid(ConsoleInterface::PasswordField)},
        {kFieldDiskSpace, &typeid(ConsoleInterface::DiskSpaceField)},
        {kFieldInstallParameter, nullptr},
        {kFieldInfo, nullptr},
        {kFieldTextWithLinks, nullptr},
        {kFieldNone, nullptr},
        {33, nullptr},
        {39, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<ConsoleInterface::ConsoleField> prompt = makeConsoleField(c.type);
        EXPECT_EQ(ConsoleInterface::isConsoleFieldType(c.type), c.prompt != nullptr);
        if (c.prompt == nullptr) {
            EXPECT_EQ(prompt, nullptr);
        } else {
            ASSERT_NE(prompt, nullptr);
            // On a reference to a polymorphic object typeid gives the type of the object itself;
            // on the unique_ptr it would give the pointer's type. The comparison is exact, so a
            // class derived from the expected one would fail.
            const ConsoleInterface::ConsoleField& made = *prompt;
            EXPECT_EQ(typeid(made), *c.prompt);
        }
    }
}

// Asks each of the six prompt types under each of the five conditions, 30 asks in all. A false
// condition must give 0 without a read, a printed character or a change of V; a condition that
// holds must give 1 and read at least once.
TEST_F(ConsoleFields, AFieldWhoseConditionIsFalseIsNotAsked) {
    // The conditions name SHOW in brackets, and the engine puts its value there: '[SHOW]'=='1' is
    // judged as '0'=='1' and fails, '[SHOW]'=='0' as '0'=='0' and holds.
    ASSERT_EQ(engine.setVariable("SHOW", "0", "", 0, ""), 0);
    const int32_t types[] = {kFieldDirectory, kFieldCheckBox, kFieldRadioButtons,
                             kFieldEditBox,   kFieldPassword, kFieldDiskSpace};
    struct Case {
        const char* condition;
        bool asked;
    } cases[] = {
        {"0", false},
        {"'[SHOW]'=='1'", false},
        {"", true},
        {"'[SHOW]'=='0'", true},
        // A malformed condition counts as holding.
        {DescribedBackEnd::kMalformed, true},
    };
    for (int32_t type : types) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " " + c.condition);
            // Set again for each ask, since a field that was asked may have replaced the value,
            // and the next false condition is checked against "keep".
            given("keep");
            // The disk-space field names a variable that is not tracked: its message is empty.
            Asked asked = askUser(fieldOf(type, "Field", "A;B", c.condition), "\n\n\n");
            if (c.asked) {
                EXPECT_EQ(asked.result, 1);
                EXPECT_GT(asked.reads, 0);
            } else {
                EXPECT_EQ(asked.result, 0);
                EXPECT_EQ(asked.stored, "keep");
                EXPECT_EQ(asked.output, "");
                EXPECT_EQ(asked.reads, 0);
            }
        }
    }
}

// Each type tidies its answer in its own way. A folder gets backslashes, single separators and
// trimmed ends, but keeps its drive letter's case and inner blanks: "c:/a//b/" becomes "c:\a\b\".
// An edit box is trimmed, a password is not. An empty line takes the value in brackets, which is
// the current value or, when that is empty, the default. For a password the brackets show eight
// asterisks whatever the length, for "s3cret" as for "dflt".
TEST_F(ConsoleFields, TextAnswersAreStoredAsTheirTypeWantsThem) {
    struct Case {
        int32_t type;
        const char* current;
        const char* defaultValue;
        const char* typed;
        const char* output;
        const char* stored;
    } cases[] = {
        // The closing separator stays; the engine collapses nothing more in a stored value.
        {kFieldDirectory, "", "", "c:/a//b/\n", "Folder:", "c:\\a\\b\\"},
        {kFieldDirectory, "", "", "  D:\\x \n", "Folder:", "D:\\x"},
        {kFieldDirectory, "", "", "C:\\a \\b\n", "Folder:", "C:\\a\\b"},
        {kFieldDirectory, "", "C:\\Prog", "\n", "Folder [C:\\Prog]:", "C:\\Prog"},
        {kFieldDirectory, "C:\\Now", "C:\\Prog", "\n", "Folder [C:\\Now]:", "C:\\Now"},
        // Blanks are an answer, not an empty one: trimmed, they leave nothing.
        {kFieldEditBox, "old", "", "   \n", "Name [old]:", ""},
        {kFieldEditBox, "", "", "  a b \t\n", "Name:", "a b"},
        {kFieldEditBox, "", "", "", "Name:\n", ""},  // the end of the input ends the line
        // A hidden answer is typed key by key, kept as typed, and never shown.
        {kFieldPassword, "", "", "  p w  \r", "Password:\n", "  p w  "},
        {kFieldPassword, "s3cret", "", "\r", "Password [********]:\n", "s3cret"},
        {kFieldPassword, "", "dflt", "\r", "Password [********]:\n", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        given(c.current, c.defaultValue);
        // The expected outputs start with this label, so it has to follow the type in the same way
        // as the table does.
        const char* label = c.type == kFieldDirectory ? "Folder" : c.type == kFieldEditBox ? "Name" : "Password";
        Asked asked = askUser(fieldOf(c.type, label), c.typed);
        EXPECT_EQ(asked.result, 1);
        EXPECT_EQ(asked.output, c.output);
        EXPECT_EQ(asked.stored, c.stored);
    }
}

TEST_F(ConsoleFields, AFolderThatNamesNoPlaceOfTheMachineIsRefusedAndAskedAgain) {
    // The tail shared by the refusals, from the end of the reason to the second prompt. It ends in
    // "Folder:", which is right while V is empty.
    const std::string again = ". Choose a folder on one of the machine's drives (C:\\).\nFolder:";
    struct Case {
        const char* current;
        const char* typed;
        const char* output;
        const char* stored;
    } cases[] = {
        // A rooted path is the machine's C: drive; the answer names its drive from then on.
        {"", "/tmp/x\n", "Folder:", "C:\\tmp\\x"},
        {"", "\\\\?\\D:\\y\n", "Folder:", "D:\\y"},
        {"", "\\\\server\\share\nD:\\x\n", "", "D:\\x"},
        {"", "apps\\tool\nC:\\apps\n", "", "C:\\apps"},
        {"", "C:\\..\\..\\x\n\n", "", ""},
        // A value the page found is refused as well when it is kept; the end of the input keeps it.
        {"keep", "\n", "", "keep"},
    };
    // Runs in step with cases, index by index: a case added above needs an entry here at the same
    // place. An empty entry means that nothing is refused and the case's own output counts. The
    // last one cuts the closing colon off the shared tail to put " [keep]:" in its place, because
    // the second prompt offers the current value again.
    const std::string refusals[] = {
        "",
        "",
        "Folder:\\\\server\\share (not a path of this machine: a network path)" + again,
        "Folder:apps\\tool (not a path of this machine: it names no drive and no root)" + again,
        "Folder:C:\\..\\..\\x (not a path of this machine: it climbs above the root of drive C:)" + again,
        "Folder [keep]:keep (not a path of this machine: it names no drive and no root)" + again.substr(0, again.size() - 1) +
            " [keep]:\n",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.typed);
        given(c.current);
        Asked asked = askUser(fieldOf(kFieldDirectory, "Folder"), c.typed);
        EXPECT_EQ(asked.result, 1);
        // Where a refusal is listed, it is the whole expected output, from the first prompt to the
        // last, and the case's own output is not looked at.
        EXPECT_EQ(asked.output, refusals[i].empty() ? std::string(c.output) : refusals[i]);
        EXPECT_EQ(asked.stored, c.stored);
    }
}

// After an abort the default is stored and not the current value: "typed before" is lost even
// where the default is empty. The default is tidied as a typed answer is, so "D:/Default/" becomes
// "D:\Default\" and "  dflt " loses its blanks, while the password's stay.
TEST_F(ConsoleFields, AnAbortedTextAnswerStoresTheDefault) {
    struct Case {
        int32_t type;
        const char* defaultValue;
        const char* stored;
    } cases[] = {
        {kFieldDirectory, "D:/Default/", "D:\\Default\\"},
        {kFieldEditBox, "  dflt ", "dflt"},
        {kFieldPassword, " dflt ", " dflt "},
        {kFieldEditBox, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        given("typed before", c.defaultValue);
        Asked asked = askUser(fieldOf(c.type, "Text"), "never read\n", true);
        EXPECT_EQ(asked.result, 1);
        EXPECT_EQ(asked.stored, c.stored);
    }
}

// Only a current value that reads as 0 or 1 becomes the default, shown in brackets; with another
// value an empty line has nothing to stand for. Yes is stored as "1" and no as "0".
TEST_F(ConsoleFields, ACheckBoxOffersItsCurrentValueAsTheDefault) {
    struct Case {
        const char* current;
        const char* typed;
        const char* output;
        const char* stored;
    } cases[] = {
        {"1", "\n", "Install it (no or [yes]): ", "1"},
        {"0", "\n", "Install it ([no] or yes): ", "0"},
        {"0", "yes\n", "Install it ([no] or yes): ", "1"},
        {"1", "NO\n", "Install it (no or [yes]): ", "0"},
        // Read as a number is read at a prompt: leading blanks, a sign, trailing text.
        {" +1 ticked", "\n", "Install it (no or [yes]): ", "1"},
        // No default: a word, a number out of range for an answer or for a number at all.
        {"yes", "no\n", "Install it (no or yes): ", "0"},
        {"2", "yes\n", "Install it (no or yes): ", "1"},
        {"-1", "yes\n", "Install it (no or yes): ", "1"},
        {"99999999999", "yes\n", "Install it (no or yes): ", "1"},
        {"-99999999999", "no\n", "Install it (no or yes): ", "0"},
        // 2^32 + 1, which a number read modulo 2^32 would take for 1.
        {"4294967297", "no\n", "Install it (no or yes): ", "0"},
        // Only the whole answer counts, in any case.
        {"", "y\nYes\n", "Install it (no or yes): Please, answer with no or yes: ", "1"},
        // The end of the input without a default ends the answers, and says so.
        {"", "", "Install it (no or yes): \nNo input: the installation is cancelled.\n", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " / " + c.typed);
        given(c.current);
        Asked asked = askUser(fieldOf(kFieldCheckBox, "Install it"), c.typed);
        EXPECT_EQ(asked.result, 1);
        EXPECT_EQ(asked.output, c.output);
        EXPECT_EQ(asked.stored, c.stored);
    }
    // An aborted check box stores -1, neither the current "1" nor the typed yes. This differs from
    // the text fields, which fall back on their default.
    given("1");
    EXPECT_EQ(askUser(fieldOf(kFieldCheckBox, "Install it"), "yes\n", true).stored, "-1");
}

// A provider that answers a choice as the test says and keeps what the choice offered.
class ChoiceRecorder : public InputProvider {
public:
    // What getChoice returns: an index into the options as offered, not a written position, or -1
    // for no answer.
    int32_t answer = -1;
    // The options with "|" between them, their enabled flags as digits, the default index.
    std::string options;
    // One digit for each option, or "?" when no flags came with the choice, which keeps a missing
    // array apart from one that enables everything.
    std::string enabled;
    // No case expects -9, so the value shows that the choice was never offered.
    int32_t defaultIndex = -9;
    int32_t choices = 0;

    bool open() override { return true; }
    // The replies to the other questions are fixed and leave no record; the count of choices is
    // what proves that the radio field asked through getChoice.
    bool getString(const char*, char*, int32_t, const char*, const char*, bool) override { return false; }
    int32_t getYesNo(const char*, int32_t, const char*, const char*, bool, bool) override { return -1; }
    // Appends to the recorded texts without clearing them, so a recorder serves for one ask.
    int32_t getChoice(const char*, int32_t index, const GrowableArray<String>& offered,
                      const uint8_t* flags) override {
        ++choices;
        defaultIndex = index;
        for (int32_t i = 0; i < offered.count(); ++i) {
            if (i > 0) options += "|";
            // A String may hand out a null pointer, and appending null to a std::string is
            // undefined; the empty text is used in its place.
            options += offered[i].c_str() != nullptr ? offered[i].c_str() : "";
            enabled += flags != nullptr ? (flags[i] != 0 ? "1" : "0") : "?";
        }
        return answer;
    }
    void showMessage(const char*) override {}
    bool finish(bool) override { return true; }
};

// The variable holds the position as written in the content, while the provider sees only the
// options that are not empty. With "A;;C" the offered indexes 0 and 1 stand for positions 0 and 2:
// answer 1 stores "2", and a current "2" is offered as default 1. Descriptions go with the offered
// options, and none is shown when there are more of them than options. Conditions go with the
// written positions, after empty conditions are dropped, and an option without one is enabled.
TEST_F(ConsoleFields, ARadioFieldOffersItsOptionsAndStoresTheirWrittenPositions) {
    // Makes the conditions on EXTRA come out as 0 and 1; with the malformed third one, which
    // enables, the flags are "011".
    ASSERT_EQ(engine.setVariable("EXTRA", "0", "", 0, ""), 0);
    struct Case {
        const char* name;
        const char* content;
        const char* description;
        const char* enable;
        const char* current;
        int32_t answer;
        const char* options;
        const char* enabled;
        int32_t defaultIndex;
        const char* stored;
    } cases[] = {
        {"descriptions beside the first options", "A;B;C", "first;second", "", "", 2, "A: first|B: second|C", "111",
         -1, "2"},
        {"more descriptions than options", "A;B", "x;y;z", "", "", 0, "A|B", "11", -1, "0"},
        {"empty descriptions dropped", "A;B;C", "first;;second", "", "", 0, "A: first|B: second|C", "111", -1, "0"},
        {"an empty option is not offered, its position kept", "A;;C", "", "", "", 1, "A|C", "11", -1, "2"},
        {"the current value names C", "A;;C", "", "", "2", 1, "A|C", "11", 1, "2"},
        {"the current value names the empty piece", "A;;C", "", "", "1", 0, "A|C", "11", -1, "0"},
        {"an empty first piece", ";B", "", "", "1", 0, "B", "1", 0, "1"},
        {"a closing separator adds no piece", "A;B;", "p;q;r", "", "2", 1, "A|B", "11", -1, "1"},
        {"descriptions count the shown options", "A;;C", "p;q", "", "", 0, "A: p|C: q", "11", -1, "0"},
        {"the third option has no condition", "A;B;C", "", "0|1", "", 1, "A|B|C", "011", -1, "1"},
        {"an empty condition is dropped", "A;B", "", "|0", "", 1, "A|B", "01", -1, "1"},
        {"conditions by written position", "A;;C", "", "1|1|0", "", 0, "A|C", "10", -1, "0"},
        {"conditions on variables, a malformed one enabling", "A;B;C", "", "'[EXTRA]'=='1'|'[EXTRA]'=='0'|'a' = 'b'",
         "", 1, "A|B|C", "011", -1, "1"},
        {"a current value past the options", "A;B;C", "", "", "7", -1, "A|B|C", "111", -1, "-1"},
        {"a current value past any number", "A;B;C", "", "", "99999999999", -1, "A|B|C", "111", -1, "-1"},
        {"2^32 + 2, not 2", "A;B;C", "", "", "4294967298", -1, "A|B|C", "111", -1, "-1"},
        {"a negative current value", "A;B;C", "", "", "-1", 0, "A|B|C", "111", -1, "0"},
        {"a current value read as typed", "A;B;C", "", "", " 2x", 2, "A|B|C", "111", 2, "2"},
        {"an abort", "A;B;C", "", "", "1", -1, "A|B|C", "111", 1, "-1"},
        {"no options", "", "", "", "0", -1, "", "", -1, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        given(c.current);
        // New for each case, as the recorder adds to what it holds.
        ChoiceRecorder recorder;
        recorder.answer = c.answer;
        ConsoleInterface::RadioField prompt;
        EXPECT_EQ(prompt.ask(fieldOf(kFieldRadioButtons, "Pick", c.content, "", c.description, c.enable), recorder,
                             engine),
                  1);
        // The choice is offered even when there are no options or the answer is -1; ask still
        // returns 1, and -1 is stored as it is.
        EXPECT_EQ(recorder.choices, 1);
        EXPECT_EQ(recorder.options, c.options);
        EXPECT_EQ(recorder.enabled, c.enabled);
        EXPECT_EQ(recorder.defaultIndex, c.defaultIndex);
        EXPECT_EQ(stored(), c.stored);
    }
}

TEST_F(ConsoleFields, ARadioFieldAskedOnTheConsole) {
    given("2");
    // The menu counts the offered options from 1, the variable counts the written pieces from 0.
    // Here both say 2 for Pro, but by different ways: it is the second line of the menu and the
    // third piece of the content. Choosing 1 therefore stores "0".
    Asked asked = askUser(fieldOf(kFieldRadioButtons, "Edition", "Home;;Pro", "", "small;large"), "1\n");
    EXPECT_EQ(asked.output, "Edition\n  1) Home: small\n  2) Pro: large\nEnter your choice [1-2, default is 2]: ");
    EXPECT_EQ(asked.stored, "0");

    given("");
    // "0|1" disables Home and enables Pro; Max has no condition and can be chosen. The refused 1
    // costs one line of the input, and 3 then stores position 2.
    asked = askUser(fieldOf(kFieldRadioButtons, "Edition", "Home;Pro;Max", "", "", "0|1"), "1\n3\n");
    EXPECT_EQ(asked.output,
              "Edition\n  1) Home\n  2) Pro\n  3) Max\nEnter your choice [1-3]: Choice 1 is disabled, choose "
              "something else!\nEnter your choice [1-3]: ");
    EXPECT_EQ(asked.stored, "2");

    given("1");
    // The abort stores -1, although the current value 1 would have been the default.
    EXPECT_EQ(askUser(fieldOf(kFieldRadioButtons, "Edition", "Home;Pro"), "2\n", true).stored, "-1");
}

// Three destinations: two on drive C (2 GiB free), one on drive D (512 MiB free), each with files
// that a component's condition selects.
class DiskSpaceFields : public ConsoleFields {
protected:
    static constexpr uint64_t kMiB = uint64_t{1} << 20;

    // Builds what the evaluator needs, in order: the destinations' variables, their tracking, a
    // file set, the files in it, and last the news of the component's value. A fatal failure in
    // here keeps the test's body from running.
    void SetUp() override {
        for (const char* directory : {"drive_c/Prog", "drive_d"})
            ostra_test::writeNativeFile(root.path() + "/" + directory + "/keep", "");
        ASSERT_EQ(engine.setVariable("APP_DIR", "C:\\Prog\\App", "", 0, ""), 0);
        ASSERT_EQ(engine.setVariable("DATA_DIR", "C:\\Prog\\Data", "", 0, ""), 0);
        ASSERT_EQ(engine.setVariable("OTHER_DIR", "D:\\Other", "", 0, ""), 0);
        ASSERT_EQ(engine.setVariable("COMP", "1", "", 0, ""), 0);
        DiskSpaceEvaluator& evaluator = *engine.GetDiskSpaceEvaluator();
        // COMP is left out on purpose of the tracking: a field that names it is the case of an
        // evaluation that fails.
        for (const char* name : {"APP_DIR", "DATA_DIR", "OTHER_DIR"}) evaluator.addTrackedVariable(name);
        evaluator.addFileSet(FileSetDesc());
        // The sizes add up by drive: 6 + 4 = 10 MiB on C and 1.5 MiB on D. The last one multiplies
        // before it divides, since 3 / 2 alone would be 1 in whole numbers.
        addFile("[APP_DIR]\\bin", 6 * kMiB);
        addFile("[DATA_DIR]", 4 * kMiB);
        addFile("[OTHER_DIR]", 3 * kMiB / 2);
        ScopedErrorChain error;
        // COMP was set before the files were there, so the evaluator is told its value again now
        // that their conditions refer to it.
        evaluator.onVariableChanged(error.out(), "COMP", "1");
        ASSERT_FALSE(error);
    }

    void addFile(const char* dest, uint64_t size) {
        InstallFileDesc file;
        file.dest = dest;
        file.condition = "[COMP]";
        file.size = static_cast<decltype(file.size)>(size);
        // An ASSERT in a helper leaves only the helper, so SetUp would go on to the next file; the
        // message names the destination that failed.
        ASSERT_EQ(engine.GetDiskSpaceEvaluator()->addFile(file, 0), 0) << dest;
    }

    // Answers volume queries with fixed figures, so the expected texts do not depend on the disks
    // of the machine that runs the tests. As a member of the derived class the hook is in place
    // before SetUp runs and goes before the engine does.
    ostra_test::ScopedVolumeHook volumes{[](std::string_view path, host::VolumeQuery, host::VolumeFacts& facts) {
        // An empty path has no first character to read, so it is given a null character and ends
        // in the error below. The cast to unsigned char is needed because toupper is undefined for
        // negative values.
        const char drive = path.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        if (drive != 'C' && drive != 'D') return host::Result::error(host::kErrorNotReady, path);
        // Paths on one drive get one id, which is what makes them the same volume: C:\Prog\App and
        // C:\Prog\Data share a line.
        facts.id = static_cast<uint64_t>(drive);
        facts.space.freeBytes = drive == 'C' ? 2048 * kMiB : 512 * kMiB;
        return host::Result::success();
    }};
};

// The two destinations on C appear under C:\Prog, the folder they share, with their 6 and 4 MB
// added. The text has no closing line feed: the interactive provider puts one before its pause,
// the unattended one prints the text as it stands.
constexpr const char* kTwoVolumes =
    "C:\\Prog : Free space 2.0 GB, Required space 10.0 MB\nD:\\Other : Free space 512.0 MB, Required space 1.5 MB";

TEST_F(DiskSpaceFields, OneLinePerVolumeShownAsOneMessage) {
    given("keep");
    Asked asked = askUser(fieldOf(kFieldDiskSpace, "Space", "APP_DIR;DATA_DIR;OTHER_DIR"), "\n");
    EXPECT_EQ(asked.result, 1);
    EXPECT_EQ(asked.output, std::string(kTwoVolumes) + "\nPress Enter to continue...");
    EXPECT_EQ(asked.reads, 1);
    EXPECT_EQ(asked.stored, "keep") << "the disk-space field writes no variable";
    EXPECT_EQ(stored("APP_DIR"), "C:\\Prog\\App");

    // Unattended, the text alone: the next line may join it.
    asked = askAutomated(fieldOf(kFieldDiskSpace, "Space", "APP_DIR;DATA_DIR;OTHER_DIR"));
    EXPECT_EQ(asked.result, 1);
    EXPECT_EQ(asked.output, kTwoVolumes);
}

// The result is 0 when the condition is false or no name is left once the empty ones are dropped,
// and then nothing is printed. A failed evaluation still counts as asked: it gives 1 and pauses
// after an empty message.
TEST_F(DiskSpaceFields, WhatIsShownWhenThereIsNothingToEvaluate) {
    struct Case {
        const char* name;
        const char* content;
        const char* condition;
        int32_t result;
        const char* output;
    } cases[] = {
        {"one destination", "OTHER_DIR", "", 1,
         "D:\\Other : Free space 512.0 MB, Required space 1.5 MB\nPress Enter to continue..."},
        {"empty names dropped", ";OTHER_DIR;", "", 1,
         "D:\\Other : Free space 512.0 MB, Required space 1.5 MB\nPress Enter to continue..."},
        // The evaluation fails and its error is dropped (a leak would fail the sanitised run).
        {"an untracked name", "APP_DIR;COMP", "", 1, "\nPress Enter to continue..."},
        {"an empty content", "", "", 0, ""},
        {"only separators", ";;", "", 0, ""},
        {"a false condition", "APP_DIR", "0", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Asked asked = askUser(fieldOf(kFieldDiskSpace, "Space", c.content, c.condition), "\n");
        EXPECT_EQ(asked.result, c.result);
        EXPECT_EQ(asked.output, c.output);
    }
}

// An unattended answer is the current value, passed through the same storing as a typed one:
// "C:/a//b" is tidied, and "2" for "A;;C" goes to the offered index 1 and back to "2". The folder
// "x" is kept, though at the console a value that names no drive is refused. A value that gives no
// valid choice, such as 5 of three options or "yes" for a check box, is stored as -1.
TEST_F(ConsoleFields, UnattendedAnswersKeepWhatThePageFound) {
    struct Case {
        DialogFieldDesc field;
        const char* current;
        const char* stored;
    } cases[] = {
        {fieldOf(kFieldDirectory, "Folder"), "", ""},
        {fieldOf(kFieldDirectory, "Folder"), "x", "x"},
        {fieldOf(kFieldDirectory, "Folder"), "C:/a//b", "C:\\a\\b"},
        {fieldOf(kFieldEditBox, "Name"), "", ""},
        {fieldOf(kFieldEditBox, "Name"), "x", "x"},
        {fieldOf(kFieldPassword, "Password"), "", ""},
        {fieldOf(kFieldPassword, "Password"), " x ", " x "},
        {fieldOf(kFieldRadioButtons, "Pick", "A;B;C"), "5", "-1"},
        {fieldOf(kFieldRadioButtons, "Pick", "A;;C"), "2", "2"},
        {fieldOf(kFieldCheckBox, "Tick"), "yes", "-1"},
        {fieldOf(kFieldCheckBox, "Tick"), "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field.type) + " " + c.current);
        // The default is set so that a wrong fall back on it would show: with an empty current
        // value the text fields must store the empty string.
        given(c.current, "the default");
        Asked asked = askAutomated(c.field);
        EXPECT_EQ(asked.result, 1);
        EXPECT_EQ(asked.stored, c.stored);
        EXPECT_EQ(asked.output, "") << "nothing is printed";
    }
}

}  // namespace
