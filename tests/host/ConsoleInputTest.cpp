#include "host/ConsoleInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/StandardInputSubstitute.h"

namespace {

using host::InputStatus;
using host::StandardInputSubstitute;

// Gives the chunks one per fill, then the end (or the abort).
class Chunks : public host::InputSource {
public:
    Chunks(std::vector<std::string> chunks, InputStatus last) : chunks_(std::move(chunks)), last_(last) {}
    InputStatus fill(char* data, size_t room, size_t& got) override {
        if (next_ == chunks_.size()) return last_;
        std::string& chunk = chunks_[next_];
        got = chunk.size() < room ? chunk.size() : room;
        std::memcpy(data, chunk.data(), got);
        chunk.erase(0, got);
        if (chunk.empty()) ++next_;
        return InputStatus::Read;
    }

private:
    std::vector<std::string> chunks_;
    size_t next_ = 0;
    InputStatus last_;
};

struct Step {
    char op;  // 'L' a line of at most max bytes; 'K' a key from a pipe, 'T' from a terminal
    size_t max;
    InputStatus status;
    std::string text;  // the line, or the key as one byte
};

constexpr InputStatus kRead = InputStatus::Read;
constexpr InputStatus kEnd = InputStatus::End;

TEST(HostInputBuffer, LinesAndKeysComeFromOneStreamOfBytes) {
    const std::string longLine(10000, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        InputStatus last;
        std::vector<Step> steps;
    } cases[] = {
        {"lines", {"abc\nde\r\n\nlast"}, kEnd,
         {{'L', 100, kRead, "abc"}, {'L', 100, kRead, "de"}, {'L', 100, kRead, ""}, {'L', 100, kRead, "last"},
          {'L', 100, kEnd, ""}, {'L', 100, kEnd, ""}, {'K', 0, kEnd, ""}}},
        {"CR LF across two reads", {"ab\r", "\ncd\n"}, kEnd, {{'L', 100, kRead, "ab"}, {'L', 100, kRead, "cd"}}},
        {"one CR goes", {"a\r\r\n"}, kEnd, {{'L', 100, kRead, "a\r"}}},
        {"a CR inside stays", {"a\rb\n"}, kEnd, {{'L', 100, kRead, "a\rb"}}},
        {"a last line's CR goes", {"yes\r"}, kEnd, {{'L', 100, kRead, "yes"}, {'L', 100, kEnd, ""}}},
        {"the rest of a long line is dropped", {"hello\nC:\\X\n"}, kEnd,
         {{'L', 4, kRead, "hell"}, {'L', 100, kRead, "C:\\X"}}},
        {"over several reads", {"abcd", "efgh", "ij\nk\n"}, kEnd, {{'L', 3, kRead, "abc"}, {'L', 100, kRead, "k"}}},
        {"a CR that fits goes", {"abc\r\n"}, kEnd, {{'L', 4, kRead, "abc"}, {'L', 3, kEnd, ""}}},
        {"a CR that does not fit", {"abcd\r\n"}, kEnd, {{'L', 4, kRead, "abcd"}, {'L', 3, kEnd, ""}}},
        {"no room", {"abc\nd\n"}, kEnd, {{'L', 0, kRead, ""}, {'L', 100, kRead, "d"}}},
        {"longer than the buffer", {longLine + "\nnext\n", longLine + "\n"}, kEnd,
         {{'L', 100, kRead, longLine.substr(0, 100)}, {'L', 100, kRead, "next"}, {'L', 20000, kRead, longLine}}},
        {"keys and lines share the bytes", {"ab\ncd\n"}, kEnd,
         {{'K', 0, kRead, "a"}, {'L', 100, kRead, "b"}, {'K', 0, kRead, "c"}, {'L', 100, kRead, "d"}}},
        {"a CR key takes its LF from a pipe", {"pw\r", "\nnext\n"}, kEnd,
         {{'K', 0, kRead, "p"}, {'K', 0, kRead, "w"}, {'K', 0, kRead, "\r"}, {'L', 100, kRead, "next"}}},
        {"and before another key", {"\r\nx"}, kEnd, {{'K', 0, kRead, "\r"}, {'K', 0, kRead, "x"}}},
        {"only a LF right after it", {"\rab\n"}, kEnd, {{'K', 0, kRead, "\r"}, {'L', 100, kRead, "ab"}}},
        {"not from a terminal", {"\r\nx\n"}, kEnd, {{'T', 0, kRead, "\r"}, {'L', 100, kRead, ""}}},
        {"aborted inside a line", {"abc"}, InputStatus::Aborted,
         {{'L', 100, InputStatus::Aborted, ""}, {'K', 0, InputStatus::Aborted, ""}}},
        {"nothing", {}, kEnd, {{'L', 100, kEnd, ""}, {'K', 0, kEnd, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chunks source(c.chunks, c.last);
        host::InputBuffer buffer;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            std::string text;
            InputStatus status;
            if (step.op == 'L') {
                status = buffer.readLine(source, text, step.max);
            } else {
                uint8_t key = 0;
                status = buffer.readKey(source, key, step.op == 'K');
                if (status == kRead) text.assign(1, char(key));
            }
            EXPECT_EQ(status, step.status);
            EXPECT_EQ(text, step.text);
        }
    }
}

TEST(HostConsoleInput, StandardInputIsReadWithoutTheCLibrary) {
    StandardInputSubstitute input(StandardInputSubstitute::Kind::Pipe);
    ASSERT_TRUE(input.ready());
    ASSERT_TRUE(input.type("first\r\nsecond\n"));
    std::string line;
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "first");
    // A key and a line share one buffer: nothing is lost between them.
    uint8_t key = 0;
    ASSERT_EQ(host::readConsoleKey(key), kRead);
    EXPECT_EQ(key, 's');
    // From a pipe the hidden mode changes nothing.
    host::beginHiddenInput();
    ASSERT_EQ(host::readConsoleKey(key), kRead);
    host::endHiddenInput();
    EXPECT_EQ(key, 'e');
    ASSERT_TRUE(input.type("third"));
    input.endInput();
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "cond");
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "third");
    EXPECT_EQ(host::readConsoleLine(line, 100), kEnd);
    EXPECT_EQ(host::readConsoleKey(key), kEnd);
    EXPECT_FALSE(host::consoleInputAborted());
}

TEST(HostConsoleInput, HiddenKeysOnATerminalAreReadAsTypedAndTheModeComesBack) {
    StandardInputSubstitute input(StandardInputSubstitute::Kind::Terminal);
    ASSERT_TRUE(input.ready());
    const std::string saved = input.terminalAttributes();
    ASSERT_FALSE(saved.empty());
    StandardInputSubstitute::Modes modes;
    ASSERT_TRUE(input.terminalModes(modes));
    ASSERT_TRUE(modes.echo && modes.canonical);

    host::beginHiddenInput();
    ASSERT_TRUE(input.terminalModes(modes));
    EXPECT_FALSE(modes.echo);
    EXPECT_FALSE(modes.canonical);
    EXPECT_TRUE(modes.signals) << "Ctrl+C must still reach the console control handler";
    // Without line editing the key arrives before any Enter (else the read would wait here).
    ASSERT_FALSE(modes.canonical);
    ASSERT_TRUE(input.type("k"));
    uint8_t key = 0;
    ASSERT_EQ(host::readConsoleKey(key), kRead);
    EXPECT_EQ(key, 'k');
    host::endHiddenInput();
    EXPECT_EQ(input.terminalAttributes(), saved);
    host::endHiddenInput();  // a second end changes nothing
    EXPECT_EQ(input.terminalAttributes(), saved);

    // Lines are edited again.
    ASSERT_TRUE(input.type("lime\x7f\x7f" "ne\n"));
    std::string line;
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "line");
}

}  // namespace
