/*
 * Checks how the bytes of the console input become lines and keys, first on a buffer fed from
 * memory and then through the process's own standard input. In the two table tests each row gets a
 * scripted source and one buffer, and its reads run in order, so what one read leaves over is the
 * input of the next. The typed-line table also collects what the read echoes. The remaining tests
 * put a pipe or a terminal in the place of standard input. On the terminal they save its
 * attributes first and compare them again after each hidden or line mode.
 */
#include "host/ConsoleInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/StandardInputSubstitute.h"

namespace {

using host::InputStatus;
using host::StandardInputSubstitute;

// Gives the chunks one per fill, then the end (or the abort). A chunk is one write: once it is
// used, no byte comes within the wait for the rest of a key's sequence.
class Chunks : public host::InputSource {
public:
    // The status in last is given on each fill after the chunks are used up, so a row can go on
    // reading past the end and must get the same answer again.
    Chunks(std::vector<std::string> chunks, InputStatus last) : chunks_(std::move(chunks)), last_(last) {}
    // Hands out at most one chunk per call, so a row decides where a read is split, for instance
    // between a CR and its LF. Chunks must not be empty: an empty one would report Read with no
    // bytes.
    InputStatus fill(char* data, size_t room, size_t& got) override {
        if (next_ == chunks_.size()) return last_;
        std::string& chunk = chunks_[next_];
        got = chunk.size() < room ? chunk.size() : room;
        std::memcpy(data, chunk.data(), got);
        chunk.erase(0, got);
        // A chunk larger than the room stays in front with its rest, and the next fill goes on
        // with it.
        if (chunk.empty()) ++next_;
        return InputStatus::Read;
    }
    // Answers at once and ignores the time, so no row really waits. With {"\x1b", "x"} one chunk
    // is left after the Escape, so the answer is no and the Escape stands alone. After the last
    // chunk the answer is yes, which sends the buffer to fill, where it meets the end or the
    // abort.
    bool arrives(int32_t) override { return next_ == chunks_.size(); }

private:
    std::vector<std::string> chunks_;
    size_t next_ = 0;
    InputStatus last_;
};

struct Step {
    char op;  // 'L' a line of at most max bytes; 'K' a key from a pipe, 'T' from a terminal
    // Used by 'L' only; the key steps carry 0.
    size_t max;
    InputStatus status;
    // Empty for a step that ends or is aborted.
    std::string text;  // the line, or the key as one byte
};

constexpr InputStatus kRead = InputStatus::Read;
constexpr InputStatus kEnd = InputStatus::End;

// Covers reads without editing. The row with "hello" and a limit of 4 reads "hell", drops the "o"
// with the rest of that line, and the next read starts cleanly at "C:\X".
TEST(HostInputBuffer, LinesAndKeysComeFromOneStreamOfBytes) {
    // Read once with a limit of 100, where the rest has to be dropped over several fills, and once
    // with 20000, where all 10000 bytes have to come back.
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
        // Left, F1 (SS3), Delete, F5, Shift+Up, and F1 of the Linux console.
        {"key sequences are passed over", {"\x1b[Da\x1bOPb\x1b[3~c\x1b[15~d\x1b[1;2Ae\x1b[[Af"}, kEnd,
         {{'T', 0, kRead, "a"}, {'T', 0, kRead, "b"}, {'T', 0, kRead, "c"}, {'T', 0, kRead, "d"},
          {'T', 0, kRead, "e"}, {'T', 0, kRead, "f"}, {'T', 0, kEnd, ""}}},
        {"a lone Escape", {"\x1b", "x"}, kEnd, {{'T', 0, kRead, "x"}}},
        {"an Escape before a byte that starts no sequence", {"\x1bx\x1b\r"}, kEnd,
         {{'T', 0, kRead, "x"}, {'T', 0, kRead, "\r"}}},
        {"an Escape at the end", {"a\x1b"}, kEnd, {{'K', 0, kRead, "a"}, {'K', 0, kEnd, ""}}},
        {"a sequence cut short by the wait", {"\x1b[1", "~x"}, kEnd, {{'T', 0, kRead, "~"}, {'T', 0, kRead, "x"}}},
        {"lines keep what a file holds", {"a\x1b[Db\n"}, kEnd, {{'L', 100, kRead, "a\x1b[Db"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One source and one buffer for the whole row: bytes buffered by one step must still be
        // there for the next, whether it reads a line or a key.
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
                // The last argument tells a pipe from a terminal. For "\r\n" a pipe's CR key also
                // takes the LF, while at a terminal the LF stays and the next line read is empty.
                status = buffer.readKey(source, key, step.op == 'K');
                // The key is copied only after a successful read, so a step that ends compares
                // against an empty text.
                if (status == kRead) text.assign(1, char(key));
            }
            EXPECT_EQ(status, step.status);
            EXPECT_EQ(text, step.text);
        }
    }
}

// Gathers the echo of all the lines of a row in one string.
class Shown : public host::InputEcho {
public:
    void show(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Here the read does the editing that a terminal would otherwise do. In the Backspace row "ab",
// 0x7f, "c", 0x08, "d" leaves "ad", and each removal is echoed as back, blank, back. A character
// of several bytes is removed whole with a single such echo.
TEST(HostInputBuffer, ATypedLineKeepsItsCharactersAndPassesEveryOtherKeyOver) {
    // The byte that Ctrl+D sends. On an empty line it gives End; after text it finishes the line
    // as Enter does, and the End that follows in that row comes from the source.
    constexpr uint8_t kEndKey = 4;
    struct Line {
        InputStatus status;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        InputStatus last;
        // Counts bytes, not characters. With a limit of 4, "ab" and a three-byte character would
        // make 5, so that character is left out whole and the "c" after it still fits, giving
        // "abc".
        size_t max;
        std::vector<Line> lines;
        // The echo of the whole row. Each finished line adds a line feed, even when a CR, the end
        // key or the end of the input finished it; an End on an empty line adds nothing.
        std::string shown;
    } cases[] = {
        {"shown as typed", {"abc\n"}, kEnd, 64, {{kRead, "abc"}}, "abc\n"},
        {"a carriage return ends it too", {"ab\rcd\n"}, kEnd, 64, {{kRead, "ab"}, {kRead, "cd"}}, "ab\ncd\n"},
        {"Backspace and Delete", {"ab\x7f" "c\bd\n"}, kEnd, 64, {{kRead, "ad"}}, "ab\b \bc\b \bd\n"},
        {"nothing to remove", {"\x7fx\n"}, kEnd, 64, {{kRead, "x"}}, "x\n"},
        {"Ctrl+U", {"abc\x15" "de\n"}, kEnd, 64, {{kRead, "de"}}, "abc\b \b\b \b\b \bde\n"},
        // Left, Right, Home, End, Delete, F1, F5, Page Up and the Linux console's F1.
        {"key sequences", {"C:\\K\x1b[D\x1b[C\x1b[1~\x1b[4~\x1b[3~\x1bOP\x1b[15~\x1b[5~\x1b[[Aeys\n"}, kEnd, 64,
         {{kRead, "C:\\Keys"}}, "C:\\Keys\n"},
        {"a lone Escape", {"ab\x1b", "cd\n"}, kEnd, 64, {{kRead, "abcd"}}, "abcd\n"},
        {"an Escape before Enter", {"ab\x1b\n"}, kEnd, 64, {{kRead, "ab"}}, "ab\n"},
        {"other control characters", {"a\tb\x01\x1a\x03\x1c" "c\n"}, kEnd, 64, {{kRead, "abc"}}, "abc\n"},
        {"the end key on an empty line", {"\x04", "x\n"}, kEnd, 64, {{kEnd, ""}, {kRead, "x"}}, "x\n"},
        {"the end key after text", {"ab\x04"}, kEnd, 64, {{kRead, "ab"}, {kEnd, ""}}, "ab\n"},
        {"the end of the input after text", {"ab"}, kEnd, 64, {{kRead, "ab"}, {kEnd, ""}}, "ab\n"},
        {"characters of two and three bytes", {"\xc3\xa9t\xe2\x82\xac\x7f\n"}, kEnd, 64, {{kRead, "\xc3\xa9t"}},
         "\xc3\xa9t\xe2\x82\xac\b \b\n"},
        {"a single-byte character set", {"\xe9t\n"}, kEnd, 64, {{kRead, "\xe9t"}}, "\xe9t\n"},
        {"full", {"abcdef\n"}, kEnd, 4, {{kRead, "abcd"}}, "abcd\n"},
        {"a character that does not fit is left out whole", {"ab\xe2\x82\xac" "c\n"}, kEnd, 4, {{kRead, "abc"}},
         "abc\n"},
        {"aborted", {"abc"}, InputStatus::Aborted, 64, {{InputStatus::Aborted, ""}}, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chunks source(c.chunks, c.last);
        host::InputBuffer buffer;
        Shown shown;
        for (const Line& expected : c.lines) {
            // Starts with text in it, so the rows that expect an empty line after an end or an
            // abort prove that the read clears it.
            std::string line = "left over";
            EXPECT_EQ(buffer.readTypedLine(source, line, c.max, &shown, kEndKey), expected.status);
            EXPECT_EQ(line, expected.text);
        }
        EXPECT_EQ(shown.text, c.shown);
    }
    // Without an echo nothing is shown, and without an end key Ctrl+D is another control.
    Chunks source({"a\x04" "b\n"}, kEnd);
    host::InputBuffer buffer;
    std::string line;
    // The byte 4 is dropped like the other control characters, so "a", 4, "b" reads as "ab".
    EXPECT_EQ(buffer.readTypedLine(source, line, 64, nullptr, 0), kRead);
    EXPECT_EQ(line, "ab");
}

TEST(HostConsoleInput, StandardInputIsReadWithoutTheCLibrary) {
    StandardInputSubstitute input(StandardInputSubstitute::Kind::Pipe);
    ASSERT_TRUE(input.ready());
    // Both lines are there before the first read. What is fetched beyond "first" has to be kept
    // for the keys and lines that follow.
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
    // "third" has no line feed, so it is the end of the input that finishes this line. Without it
    // the second read below would go on waiting.
    input.endInput();
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    // The two key reads have already taken "s" and "e" from "second".
    EXPECT_EQ(line, "cond");
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "third");
    EXPECT_EQ(host::readConsoleLine(line, 100), kEnd);
    EXPECT_EQ(host::readConsoleKey(key), kEnd);
    // An ordinary end is not an abort, although both stop the reads.
    EXPECT_FALSE(host::consoleInputAborted());
}

TEST(HostConsoleInput, HiddenKeysOnATerminalAreReadAsTypedAndTheModeComesBack) {
    StandardInputSubstitute input(StandardInputSubstitute::Kind::Terminal);
    ASSERT_TRUE(input.ready());
    const std::string saved = input.terminalAttributes();
    ASSERT_FALSE(saved.empty());
    StandardInputSubstitute::Modes modes;
    ASSERT_TRUE(input.terminalModes(modes));
    // Both modes must be on at the start, or finding them off later would prove nothing.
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
    // Compares the attributes as a whole, so a setting other than echo and line editing that was
    // not put back would show too.
    EXPECT_EQ(input.terminalAttributes(), saved);
    host::endHiddenInput();  // a second end changes nothing
    EXPECT_EQ(input.terminalAttributes(), saved);

    // Lines are edited again.
    ASSERT_TRUE(input.type("lime\x7f\x7f" "ne\n"));
    std::string line;
    // No line mode was begun, so the terminal itself edits: the two 0x7f take "e" and "m" from
    // "lime", and "ne" makes it "line".
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "line");
}

// A line at a terminal: the terminal neither edits nor shows the keys while the line is read (from
// before its prompt shows), the read does, and the terminal's attributes come back after it.
TEST(HostConsoleInput, ALineTypedAtATerminalIsShownByTheReadWithoutItsKeySequences) {
    StandardInputSubstitute input(StandardInputSubstitute::Kind::Terminal);
    ASSERT_TRUE(input.ready());
    const std::string saved = input.terminalAttributes();
    // Comes before the typing, because keys typed while the terminal's own echo is on would be
    // shown by the terminal, sequences included.
    host::beginLineInput("Name: ");
    StandardInputSubstitute::Modes modes;
    ASSERT_TRUE(input.terminalModes(modes));
    EXPECT_FALSE(modes.echo);
    EXPECT_FALSE(modes.canonical);
    EXPECT_TRUE(modes.signals);
    // "Jo", then Left and Delete, which are passed over and move or remove nothing, then "hn", a
    // Backspace that takes the "n", "n" again, F1, and Enter.
    ASSERT_TRUE(input.type("Jo\x1b[D\x1b[3~hn\x7fn\x1bOP\n"));
    std::string line;
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "John");
    // There is no call to end the line mode: the read gives the terminal back when the line is
    // finished.
    EXPECT_EQ(input.terminalAttributes(), saved);
    // The terminal turns the line feed into CR LF.
    const std::string line1 = "John\b \bn\r\n";
    // Ten bytes: four letters, three for the removal, the "n" again, CR and LF. The prompt is not
    // among them.
    EXPECT_EQ(input.shown(line1.size()), line1);

    // Ctrl+D on an empty line is the end of the input, at a line and at a hidden key; the
    // terminal goes on afterwards.
    host::beginLineInput("");
    // With line editing off, the terminal passes Ctrl+D on as a plain byte, so the read has to
    // turn it into the end of the input. No Enter is needed.
    ASSERT_TRUE(input.type("\x04"));
    EXPECT_EQ(host::readConsoleLine(line, 100), kEnd);
    host::beginHiddenInput("Key: ");
    // The first key read answers End for Ctrl+D. The second has to go on from there, pass over the
    // Left sequence and return "s".
    ASSERT_TRUE(input.type("\x04\x1b[Ds"));
    uint8_t key = 0;
    EXPECT_EQ(host::readConsoleKey(key), kEnd);
    ASSERT_EQ(host::readConsoleKey(key), kRead);
    EXPECT_EQ(key, 's');
    // A line read while hidden shows nothing.
    ASSERT_TRUE(input.type("pw\n"));
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    EXPECT_EQ(line, "pw");
    host::endHiddenInput();
    EXPECT_EQ(input.terminalAttributes(), saved);
    host::beginLineInput("");
    ASSERT_TRUE(input.type("x\n"));
    ASSERT_EQ(host::readConsoleLine(line, 100), kRead);
    // "x", CR and LF are the next three bytes shown. Had the "s" or the "pw" been echoed, they
    // would stand in front.
    EXPECT_EQ(input.shown(3), "x\r\n") << "nothing of the hidden keys";
}

}  // namespace
