#include "support/tutils/console/ConsolePrint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/Console.h"
#include "host/Environment.h"

namespace {

using host::ConsoleStream;

constexpr const char* kColourVariable = "OSTRA_INSTALLER_COLOR_OUTPUT";

// Standard output goes to a file while the test runs, so the host's ANSI sequences arrive as
// bytes. Each test starts with colour enabled and the console's default attributes.
class ConsolePrint : public testing::Test {
protected:
    void SetUp() override {
        previous_ = host::getEnv(kColourVariable);
        host::unsetEnv(kColourVariable);
        resetColouredPrintState();
    }
    void TearDown() override {
        if (previous_) {
            host::setEnv(kColourVariable, *previous_);
        } else {
            host::unsetEnv(kColourVariable);
        }
        resetColouredPrintState();
        testing::internal::CaptureStdout();
        host::setConsoleAttributes(ConsoleStream::Output, host::kDefaultConsoleAttributes);
        testing::internal::GetCapturedStdout();
    }

    // What the print wrote, starting on the given attributes.
    static std::string printed(bool colour, const std::string& text,
                               uint16_t start = host::kDefaultConsoleAttributes) {
        testing::internal::CaptureStdout();
        host::setConsoleAttributes(ConsoleStream::Output, start);
        std::string prefix = host::ansiSequence(start);
        tutils_cprint(colour, text.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.compare(0, prefix.size(), prefix), 0) << out;
        EXPECT_EQ(host::consoleAttributes(ConsoleStream::Output), start) << "attributes not restored";
        return out.substr(prefix.size());
    }

    std::optional<std::string> previous_;
};

TEST_F(ConsolePrint, KnownSequencesBecomeAttributesOnTheSavedBackground) {
    struct Case {
        std::string text;
        uint16_t start;
        const char* output;
    } cases[] = {
        // One run, then the saved attributes again.
        {"plain text", 0x07, "plain text\x1b[0m"},
        {"\x1b[0;31mred\x1b[0m ok", 0x07, "\x1b[0;31mred\x1b[0m ok\x1b[0m"},
        {"a" TUTILS_COLOR_GREEN "b" TUTILS_COLOR_YELLOW "c" TUTILS_COLOR_MAGENTA "d", 0x07,
         "a\x1b[0;32mb\x1b[0;33mc\x1b[0;35md\x1b[0m"},
        // The two blues are shown as the console's green and blue, the light one intense.
        {TUTILS_COLOR_BLUE "x" TUTILS_COLOR_LIGHT_BLUE "y", 0x07, "\x1b[0;36mx\x1b[0;96my\x1b[0m"},
        // Grey on blue: the colours keep the blue background, the reset restores grey on blue.
        {"\x1b[0;32mon blue\x1b[0m.", 0x17, "\x1b[0;32;44mon blue\x1b[0;44m.\x1b[0;44m"},
        // Unknown sequences are dropped and change nothing, also one that only starts like red.
        {"a\x1b[4mb\x1b[0;31;1mc", 0x07, "abc\x1b[0m"},
        // A text that ends inside a sequence loses the sequence.
        {"tail\x1b[0;3", 0x07, "tail\x1b[0m"},
        // 63 bytes before the "m" are still a sequence (an unknown one).
        {"<\x1b[" + std::string(61, '1') + "m>", 0x07, "<>\x1b[0m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(printed(true, c.text, c.start), c.output);
    }
}

TEST_F(ConsolePrint, ASequenceWithoutEndStopsThePrint) {
    // 64 bytes without an "m": the diagnostic, then what came before; the rest is lost.
    std::string text = "before\x1b[" + std::string(62, '1') + "m after";
    EXPECT_EQ(printed(true, text), "tutils_cprint: Incorrect ESC length!\nbefore\x1b[0m");
}

TEST_F(ConsolePrint, WithoutColourSequencesAreRemoved) {
    struct Case {
        const char* text;
        const char* output;
    } cases[] = {
        {"\x1b[0;32mOK\x1b[0m", "OK"},
        {"a\x1b[4mb\x1b[0;31;1mc", "abc"},
        {"tail\x1b[0;3", "tail"},
        {"no sequences", "no sequences"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(printed(false, c.text, 0x17), c.output);
    }
}

TEST_F(ConsolePrint, TheEnvironmentTurnsColourOffForTheProcess) {
    host::setEnv(kColourVariable, "0");
    resetColouredPrintState();
    EXPECT_FALSE(colouredPrintEnabled());
    EXPECT_EQ(printed(true, "\x1b[0;31mred\x1b[0m"), "red");
    // Looked up once: a later change of the variable counts only after a reset.
    host::setEnv(kColourVariable, "1");
    EXPECT_FALSE(colouredPrintEnabled());

    struct Case {
        const char* value;  // null: not set
        bool enabled;
    } cases[] = {{nullptr, true}, {"1", true}, {"", true}, {"00", true}, {"0", false}};
    for (const Case& c : cases) {
        if (c.value) {
            host::setEnv(kColourVariable, c.value);
        } else {
            host::unsetEnv(kColourVariable);
        }
        resetColouredPrintState();
        EXPECT_EQ(colouredPrintEnabled(), c.enabled) << (c.value ? c.value : "(not set)");
    }
}

TEST_F(ConsolePrint, EmptyTextsPrintNothing) {
    testing::internal::CaptureStdout();
    tutils_cprint(true, nullptr);
    tutils_cprint(true, "");
    tutils_cprintf(true, nullptr);
    tutils_cprintf(true, "%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ConsolePrint, FormattedPrintOfAnyLength) {
    for (size_t length : {size_t(10), size_t(2047), size_t(2048), size_t(100000)}) {
        std::string body(length, 'x');
        testing::internal::CaptureStdout();
        tutils_cprintf(true, TUTILS_COLOR_RED "%s|%d", body.c_str(), 42);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x1b[0;31m" + body + "|42\x1b[0m") << length;
    }
}

TEST_F(ConsolePrint, WriteConsoleRunAppliesOnlyKnownSequences) {
    testing::internal::CaptureStdout();
    tutils_cprint(true, "x");  // saves the default attributes as the print state
    writeConsoleRun(ConsoleStream::Output, "run", TUTILS_COLOR_GREEN);
    uint16_t green = host::consoleAttributes(ConsoleStream::Output);
    writeConsoleRun(ConsoleStream::Output, "-", "\x1b[7m");
    uint16_t unchanged = host::consoleAttributes(ConsoleStream::Output);
    writeConsoleRun(ConsoleStream::Output, "", nullptr);
    writeConsoleRun(ConsoleStream::Output, "end", TUTILS_COLOR_RESET);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "x\x1b[0mrun\x1b[0;32m-end\x1b[0m");
    EXPECT_EQ(green, host::kForegroundGreen);
    EXPECT_EQ(unchanged, host::kForegroundGreen);
}

TEST_F(ConsolePrint, NoConsoleSizeWithoutAConsole) {
    int width = -1;
    int height = -2;
    testing::internal::CaptureStdout();
    bool known = getConsoleSize(width, height);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(known);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -2);
}

}  // namespace
