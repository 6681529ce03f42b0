/*
 * Checks the console input provider by scripting what is typed and comparing the answer, the exact
 * text printed and the state left behind. A test usually gives a FakeConsole its keys, puts a User
 * over it, asks, and then looks at the console's records: the output, the number of reads and
 * flushes, and whether a prompt was still unflushed when a read began. Typed input is used up in
 * order, so tests that ask several questions of one console also show that no answer leaks into
 * the next question. The last test swaps the fake for the process's own standard input and output.
 */
#include "textui/User.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/StandardInputSubstitute.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

#include "textui/FakeConsole.h"

namespace {

using ostra_test::FakeConsole;

// What one getString call printed and gave.
struct Answered {
    bool result = false;
    std::string value;
    std::string output;
};

// Asks one string question on a new console and user, and checks on the way what holds for each
// answer here: the echo is back on, the prompt was flushed before the read, and nothing was
// aborted. The buffer is filled with '?' and not with zeros, so an answer left unwritten cannot
// pass for an empty one.
Answered askString(const std::string& typed, const char* prompt, const char* current, const char* defaultValue,
                   bool echo, int32_t size = 64) {
    FakeConsole console(typed);
    User user(false, console);
    std::vector<char> buffer(size > 0 ? size_t(size) : 1, '?');
    Answered answered;
    answered.result = user.getString(prompt, buffer.data(), size, current, defaultValue, echo);
    answered.value = buffer.data();
    answered.output = console.output();
    EXPECT_FALSE(console.hidden()) << "the hidden mode ends with the answer";
    EXPECT_EQ(console.unflushedReads(), 0) << "the prompt is flushed before the read";
    EXPECT_FALSE(user.aborted());
    return answered;
}

// An empty answer keeps the current value if there is one, else the default, and the brackets show
// which of the two it will be. Null counts as empty, and with neither value the prompt has no
// brackets. The size given includes the terminator, so "abcdef" in a buffer of 4 leaves "abc".
TEST(User, GetStringShowsTheValueAnEmptyAnswerKeeps) {
    struct Case {
        const char* typed;
        const char* current;
        const char* defaultValue;
        const char* output;
        const char* value;
    } cases[] = {
        {"\n", "C:\\A", "C:\\B", "Dir [C:\\A]:", "C:\\A"},
        {"\n", "", "C:\\B", "Dir [C:\\B]:", "C:\\B"},
        {"\n", nullptr, nullptr, "Dir:", ""},
        {"D:\\Typed\n", "C:\\A", "C:\\B", "Dir [C:\\A]:", "D:\\Typed"},
        // From a file written with CR LF line ends.
        {"D:\\Typed\r\n", "", "", "Dir:", "D:\\Typed"},
        // The end of the input is an empty answer, and ends the prompt's line.
        {"", "C:\\A", "C:\\B", "Dir [C:\\A]:\n", "C:\\A"},
        {"", "", "", "Dir:\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Answered answered = askString(c.typed, "Dir", c.current, c.defaultValue, true);
        EXPECT_TRUE(answered.result);
        EXPECT_EQ(answered.output, c.output);
        EXPECT_EQ(answered.value, c.value);
    }
    // The answer is cut to the buffer.
    EXPECT_EQ(askString("abcdef\n", "Dir", "", "", true, 4).value, "abc");
}

TEST(User, HiddenAnswersAreReadKeyByKeyAndNeverShown) {
    struct Case {
        // Some literals are split because a hex escape takes as many hex digits as follow: "\x7fc"
        // would be read as one escape, not as Delete and then c.
        const char* keys;
        // The buffer's size in bytes with its terminator: 4 leaves room for "abc" out of "abcdef".
        // Removal, by contrast, goes by character: one Backspace takes all three bytes of
        // "\xe2\x82\xac" and leaves the "a" before it, as half a character would be broken UTF-8.
        int32_t size;
        const char* value;
    } cases[] = {
        {"ab\x7f" "c\r", 64, "ac"},    // Delete, as Backspace sends it on Linux
        {"ab\b" "c\r", 64, "ac"},      // Backspace
        {"\b\r", 64, ""},              // nothing to remove at the start
        {"x\x1b", 64, "x"},            // a lone Escape is passed over; the end of input ends
        {"x\x1by\r", 64, "xy"},        // it ends nothing
        {"a\x1b[Db\x1bOP\x1b[3~c\r", 64, "abc"},  // Left, F1 and Delete are passed over whole
        {"a\x04\x01\tb\r", 64, "ab"},  // no other control character is kept
        {"ab\x15" "c\r", 64, "c"},     // Ctrl+U clears what was typed
        {"x\x03y\r", 64, "x"},         // Ctrl+C
        {"x\x1ay\r", 64, "x"},         // Ctrl+Z
        {"xy\n", 64, "xy"},            // line feed
        {"abcdef", 4, "abc"},          // full
        {"\xc3\xa9\x7f\r", 64, ""},    // a two-byte character goes whole
        {"a\xe2\x82\xac\b\r", 64, "a"},  // so does a three-byte one
        {"abc", 64, "abc"},            // the end of input ends the answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Answered answered = askString(c.keys, "Key", nullptr, nullptr, false, c.size);
        EXPECT_TRUE(answered.result);
        EXPECT_EQ(answered.value, c.value);
        EXPECT_EQ(answered.output, "Key:\n") << "no key is shown, and a line feed ends the answer";
    }
}

// The hidden prompt reaches the screen only once the terminal no longer echoes: a key typed as
// soon as the prompt shows is never shown either.
TEST(User, AHiddenPromptIsShownOnlyWithTheEchoOff) {
    // The first line is used up by the "Press Enter" of showMessage; the second, ended by a
    // carriage return as a key press gives it, is the hidden answer.
    FakeConsole console("Shown\nsecret\r");
    User user(false, console);
    user.showMessage("Before");
    char buffer[64] = {};
    ASSERT_TRUE(user.getString("Key", buffer, sizeof buffer, nullptr, nullptr, false));
    EXPECT_STREQ(buffer, "secret");
    // What had reached the screen when the echo went off. "Key:" must be missing here and present
    // in the full output below, which together prove the order.
    EXPECT_EQ(console.shownBeforeHidden(), "Before\nPress Enter to continue...");
    EXPECT_EQ(console.output(), "Before\nPress Enter to continue...Key:\n");
    EXPECT_EQ(console.unflushedReads(), 0);
}

// The mask has eight stars for the six letters of "s3cret" and for the seven of "d3fault" alike,
// so it does not give away the length. An empty answer still returns the kept value itself.
TEST(User, AHiddenPromptShowsOnlyThatAValueIsKept) {
    Answered again = askString("\r", "Pass", "s3cret", "", false);
    EXPECT_EQ(again.output, "Pass [********]:\n");
    EXPECT_EQ(again.value, "s3cret");
    EXPECT_EQ(askString("\r", "Pass", "", "d3fault", false).output, "Pass [********]:\n");
    Answered typed = askString("new\r", "Pass", "s3cret", "d3fault", false);
    EXPECT_EQ(typed.value, "new");
    EXPECT_EQ(typed.output.find("s3cret"), std::string::npos);
    EXPECT_EQ(typed.output.find("d3fault"), std::string::npos);
}

TEST(User, TheRestOfALongAnswerNeverAnswersTheNextQuestion) {
    // One piece of input for each call, in order: "hello" for showMessage, the path for "Dir", the
    // keys up to the carriage return for "Pin", and "next" for the pause. "Pin" has room for
    // "abc"; if "defgh" stayed behind, it would answer the pause and "next" would still be there
    // at the end.
    FakeConsole console("hello\nC:\\X\nabcdefgh\rnext\n");
    User user(false, console);
    user.showMessage("Read this.");
    char buffer[64] = {};
    ASSERT_TRUE(user.getString("Dir", buffer, sizeof buffer, "", "", true));
    EXPECT_EQ(std::string(buffer), "C:\\X");
    // A hidden answer that fills the buffer: the keys up to its end go with it.
    ASSERT_TRUE(user.getString("Pin", buffer, 4, "", "", false));
    EXPECT_EQ(std::string(buffer), "abc");
    user.pause("More?");
    EXPECT_EQ(console.output(), "Read this.\nPress Enter to continue...Dir:Pin:\nMore?");
    std::string rest;
    // Reads the console directly, past the user, to see that no input is left.
    EXPECT_EQ(console.readLine(rest, 100), host::InputStatus::End) << "the pause took \"next\"";
    EXPECT_EQ(console.unflushedReads(), 0);
}

struct YesNoCase {
    // 0 makes the first answer the default and 1 the second; 2 stands for no default, so an empty
    // line is refused.
    int32_t defaultIndex;
    const char* first;
    const char* second;
    bool caseSensitive;
    // Accepts a shortened answer, but just together with caseSensitive.
    bool prefix;
    const char* typed;
    int32_t result;
    int32_t asksAgain;  // how often "Please, answer with ..." is printed
};

// Without case the whole word must match, in whatever case: "y" is refused and "No" accepted. With
// case and prefix, a beginning will do if it fits one answer alone: for Yes and Yellow, "Y" and
// "Ye" fit both and are asked again, and "Yel" gives 1 after two repeats. Text longer than the
// answer, such as "OKAY", does not match.
TEST(User, GetYesNoMatchesTheAnswersAsAsked) {
    const YesNoCase cases[] = {
        {2, "yes", "no", false, false, "\nyes\n", 0, 1},  // no default: an empty line asks again
        {1, "yes", "no", false, false, "\n", 1, 0},
        {0, "yes", "no", false, false, "\n", 0, 0},
        {2, "OK", "Cancel", true, true, "O\n", 0, 0},
        {2, "OK", "Cancel", true, true, "C\n", 1, 0},
        {2, "OK", "Cancel", true, true, "ok\nCa\n", 1, 1},
        {2, "OK", "Cancel", true, true, "OKAY\nOK\n", 0, 1},  // longer than the answer
        {2, "OK", "Cancel", true, false, "O\nOK\n", 0, 1},   // with case, without prefix: whole
        {2, "yes", "no", false, false, "YES\n", 0, 0},
        {2, "yes", "no", false, true, "y\nNo\n", 1, 1},      // without case, the prefix flag does nothing
        {2, "yes", "no", false, false, "yes\r\n", 0, 0},
        {2, "Yes", "Yellow", true, true, "Y\nYe\nYel\n", 1, 2},  // both match: ask again
    };
    for (const YesNoCase& c : cases) {
        SCOPED_TRACE(c.typed);
        FakeConsole console(c.typed);
        User user(false, console);
        EXPECT_EQ(user.getYesNo("Go on?", c.defaultIndex, c.first, c.second, c.caseSensitive, c.prefix), c.result);
        const std::string output = console.output();
        const std::string again = std::string("Please, answer with ") + c.first + " or " + c.second + ": ";
        int32_t asked = 0;
        // The repeated prompt has its own wording, so the first question is not counted.
        for (size_t at = output.find(again); at != std::string::npos; at = output.find(again, at + 1)) ++asked;
        EXPECT_EQ(asked, c.asksAgain) << output;
        EXPECT_EQ(console.unflushedReads(), 0);
        EXPECT_FALSE(user.aborted());
    }
}

// An index other than 0 and 1, here 2 and -1, marks neither answer. "yes" is typed in each case,
// so the result is 0 even where "no" is the default: a default serves an empty answer and does not
// override a typed one.
TEST(User, GetYesNoMarksTheDefault) {
    const struct {
        int32_t defaultIndex;
        const char* output;
    } cases[] = {{0, "Go on? ([yes] or no): "}, {1, "Go on? (yes or [no]): "}, {2, "Go on? (yes or no): "},
                 {-1, "Go on? (yes or no): "}};
    for (const auto& c : cases) {
        FakeConsole console("yes\n");
        User user(false, console);
        EXPECT_EQ(user.getYesNo("Go on?", c.defaultIndex, "yes", "no", false, false), 0);
        EXPECT_EQ(console.output(), c.output);
    }
}

GrowableArray<String> optionsOf(std::initializer_list<const char*> texts) {
    GrowableArray<String> options(4);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    for (const char* text : texts) EXPECT_TRUE(options.append(String(text)));
    return options;
}

// Counts how often part occurs in text. Each search starts one character after the last hit, so
// overlapping hits would count too.
int32_t countOf(const std::string& text, const std::string& part) {
    int32_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The user types numbers from 1, and the result is the index from 0. Leading blanks, a plus sign
// and text after the digits are accepted: " 2abc" gives 1 and "+3" gives 2. Numbers too large for
// int32_t, such as 2147483648, must be refused as out of range and not wrap to something valid. An
// empty line without a default asks again with no message.
TEST(User, GetChoiceTakesTheNumberOfAnEnabledOption) {
    const GrowableArray<String> options = optionsOf({"One", "Two", "Three"});
    const uint8_t all[] = {1, 1, 1};
    const uint8_t secondOff[] = {1, 0, 1};
    struct Case {
        const char* typed;
        // An index from 0, shown to the user from 1: 0 prints "default is 1". Outside the list, as
        // 7 is here, it counts as no default.
        int32_t defaultIndex;
        // One byte for each option, 0 for a disabled one; null means that they are all enabled.
        const uint8_t* enabled;
        int32_t result;
        int32_t outOfRange;  // "Please, answer with a number (1 to 3)" lines
        int32_t disabled;    // "Choice 2 is disabled" lines
        const char* prompt;  // the prompt, printed once per read
        // Equals the number of lines read, since each refusal prints the prompt again: five typed
        // lines, five prompts.
        int32_t prompts;
    } cases[] = {
        {"0\n4\nx\n99999999999\n 2abc\n", -1, all, 1, 4, 0, "Enter your choice [1-3]: ", 5},
        {"-1\n2147483648\n+3\n", -1, all, 2, 2, 0, "Enter your choice [1-3]: ", 3},
        {"\n", 0, all, 0, 0, 0, "Enter your choice [1-3, default is 1]: ", 1},
        {"\n\n3\n", -1, all, 2, 0, 0, "Enter your choice [1-3]: ", 3},
        // A disabled default is none: not offered, and an empty line asks again.
        {"\n2\n1\n", 1, secondOff, 0, 0, 1, "Enter your choice [1-3]: ", 3},
        {"3\n", 7, all, 2, 0, 0, "Enter your choice [1-3]: ", 1},
        {"2\n", -1, nullptr, 1, 0, 0, "Enter your choice [1-3]: ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FakeConsole console(c.typed);
        User user(false, console);
        EXPECT_EQ(user.getChoice("Pick one", c.defaultIndex, options, c.enabled), c.result);
        const std::string output = console.output();
        // Searching backwards from position 0 can match just at the start, so this checks that the
        // output begins with the title and the numbered list.
        EXPECT_EQ(output.rfind("Pick one\n  1) One\n  2) Two\n  3) Three\n", 0), 0u) << output;
        EXPECT_EQ(countOf(output, "Please, answer with a number (1 to 3)\n"), c.outOfRange) << output;
        EXPECT_EQ(countOf(output, "Choice 2 is disabled, choose something else!\n"), c.disabled) << output;
        EXPECT_EQ(countOf(output, c.prompt), c.prompts) << output;
        EXPECT_EQ(console.unflushedReads(), 0);
        EXPECT_FALSE(user.aborted());
    }
}

// With all options disabled, or with no options, the answer is -1 without a read, although "1" is
// waiting and a default of 0 is given. The user is not marked as aborted, so a caller cannot take
// -1 alone as a sign of an abort.
TEST(User, AChoiceNobodyCanMakeIsNotAsked) {
    const uint8_t none[] = {0, 0};
    const GrowableArray<String> two = optionsOf({"One", "Two"});
    const GrowableArray<String> empty = optionsOf({});
    for (const GrowableArray<String>* options : {&two, &empty}) {
        FakeConsole console("1\n");
        User user(false, console);
        EXPECT_EQ(user.getChoice("Pick", 0, *options, none), -1);
        EXPECT_EQ(console.reads(), 0);
        EXPECT_FALSE(user.aborted());
        EXPECT_EQ(countOf(console.output(), "Enter your choice"), 0);
        EXPECT_EQ(console.unflushedReads(), 0);
    }
}

// At the end of the input a question with a default gives it, even after a wrong answer, and the
// user can go on. A question without one gives -1, marks the user as aborted and says why. A
// string question falls back on its kept value, so it succeeds.
TEST(User, TheEndOfInputGivesTheDefaultOrEndsTheAnswers) {
    const GrowableArray<String> options = optionsOf({"One", "Two"});
    const uint8_t all[] = {1, 1};
    // The buffer starts as "x", so 0 comes back only if the default was really written into it.
    auto stringKeeps = [](User& user) {
        char buffer[8] = "x";
        const bool answered = user.getString("Dir", buffer, sizeof buffer, "", "C:\\D", true);
        return answered && std::string(buffer) == "C:\\D" ? 0 : -1;
    };
    struct Case {
        const char* name;
        std::function<int32_t(User&)> ask;
        const char* typed;  // a wrong answer first, where there can be one
        int32_t result;
        bool aborted;  // and says so
    } cases[] = {
        {"yes/no without a default", [](User& u) { return u.getYesNo("Q", 2, "yes", "no", false, false); },
         "maybe\n", -1, true},
        {"yes/no with a default", [](User& u) { return u.getYesNo("Q", 1, "yes", "no", false, false); }, "maybe\n", 1,
         false},
        {"choice without a default", [&](User& u) { return u.getChoice("Pick", -1, options, all); }, "9\n", -1, true},
        {"choice with a default", [&](User& u) { return u.getChoice("Pick", 1, options, all); }, "9\n", 1, false},
        {"string", stringKeeps, "", 0, false},
    };
    for (const Case& c : cases) {
        // The mode changes the wording of the message, not the answers.
        for (bool uninstall : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (uninstall ? ", uninstalling" : ""));
            FakeConsole console(c.typed);
            User user(uninstall, console);
            EXPECT_EQ(c.ask(user), c.result);
            EXPECT_EQ(user.aborted(), c.aborted);
            // The line feed the missing Enter did not give, then why the run ends.
            const std::string output = console.output();
            const std::string said = uninstall ? "\nNo input: the uninstallation is cancelled.\n"
                                               : "\nNo input: the installation is cancelled.\n";
            // Compares the end of the output with the message. The size is tested first, since the
            // unsigned subtraction would wrap for an output shorter than the message.
            EXPECT_EQ(output.size() >= said.size() && output.compare(output.size() - said.size(), said.size(), said) == 0,
                      c.aborted)
                << output;
            // Holds for the answers by default too: the prompt's line is ended although no Enter
            // was typed.
            EXPECT_EQ(output.back(), '\n') << output;
            EXPECT_EQ(console.unflushedReads(), 0);
        }
    }
    // Once ended, nothing more is asked: the answers are -1 at once.
    FakeConsole console;
    User user(false, console);
    // Nothing is typed and there is no default, so this question ends the answers. The choice and
    // the string after it both have a default and must give -1 all the same: the abort goes before
    // the default.
    EXPECT_EQ(user.getYesNo("Q", 2, "yes", "no", false, false), -1);
    const int reads = console.reads();
    EXPECT_EQ(user.getChoice("Pick", 0, options, all), -1);
    EXPECT_EQ(stringKeeps(user), -1);
    EXPECT_EQ(console.reads(), reads + 2) << "each question still reads once, and the flag ends it";
}

// One flush in all for open and two calls of finish, whether or not finish reports an error, and
// none when uninstalling.
TEST(User, FinishFlushesOnceUnlessUninstalling) {
    for (bool uninstall : {false, true}) {
        FakeConsole console;
        User user(uninstall, console);
        EXPECT_TRUE(user.open());
        EXPECT_TRUE(user.finish(false));
        EXPECT_TRUE(user.finish(true));
        EXPECT_EQ(console.flushes(), uninstall ? 0 : 1);
        EXPECT_EQ(console.output(), "");
        EXPECT_EQ(user.uninstallMode(), uninstall);
    }
}

// The process's own console, with a pipe on standard input.
TEST(User, AnswersFromStandardInput) {
    host::StandardInputSubstitute input(host::StandardInputSubstitute::Kind::Pipe);
    ASSERT_TRUE(input.ready());
    ASSERT_TRUE(input.type("hello\r\nC:\\X\r\nyes\r\n"));
    // All input is written and closed before the first question, as this one thread both types and
    // reads. "Again?" then meets the end and takes its default, 1; with the pipe still open its
    // read would wait for ever.
    input.endInput();
    User user(false, hostConsoleIO());
    // The checks wait until the capture has ended, so that a failure's own text does not land in
    // the captured output.
    testing::internal::CaptureStdout();
    user.showMessage("Read this.");
    char buffer[64] = {};
    const bool answered = user.getString("Dir", buffer, sizeof buffer, "", "C:\\D", true);
    const int32_t yes = user.getYesNo("Go on?", 2, "yes", "no", false, false);
    const int32_t ended = user.getYesNo("Again?", 1, "yes", "no", false, false);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answered);
    EXPECT_EQ(std::string(buffer), "C:\\X");
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(user.aborted());
    // A pipe echoes nothing, so the prompts run together on one line. The final line feed is the
    // one written when the input ends at a prompt.
    EXPECT_EQ(output,
              "Read this.\nPress Enter to continue...Dir [C:\\D]:Go on? (yes or no): Again? (yes or [no]): \n");
}

}  // namespace
