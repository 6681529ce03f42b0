// Long texts printed a console page at a time: where the pauses come, the last pause that the
// text's length decides, a console whose size changes or goes away, and an exit confirmed at a
// pause.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textui/ConsoleUI.h"

#include "textui/FakeConsole.h"
#include "textui/PageWalkEngine.h"
#include "textui/ScriptedProvider.h"

namespace {

using ostra_test::FakeConsole;
using ostra_test::PageWalkEngine;
using ostra_test::ScriptedConsole;
using ostra_test::ScriptedProvider;

// A pause as the output shows it: the provider's mark, then the blank lines after it.
const std::string kPause = "<P>\n\n\n";

// "L01\n" to "Lnn\n" for lines first to last, the last without its line feed.
std::string lines(int first, int last) {
    std::string text;
    char line[8];
    for (int n = first; n <= last; ++n) {
        std::snprintf(line, sizeof line, "L%02d", n);
        text += line;
        if (n < last) text += '\n';
    }
    return text;
}

const std::string kTwentyFiveLines = lines(1, 25) + "\n";

// What printing the text paged printed on a console of the height (-1: none).
std::string paged(const std::string& text, int height, int32_t quiet) {
    FakeConsole console;
    if (height < 0)
        console.setNoConsole();
    else
        console.setSize(80, height);
    ScriptedConsole ui(0, quiet);
    ui.setConsoleIO(console);
    ScriptedProvider& provider = ui.script();
    provider.onPause = [&] { console.write("<P>"); };
    ui.printPaged(text.c_str());
    for (const std::string& call : provider.calls.of("pause"))
        EXPECT_EQ(call, "pause(\nPress ENTER for the next page...)");
    return console.output();
}

TEST(ConsolePaging, PausesAfterEachPageAndAtTheEndByTheTextsLength) {
    struct Case {
        const char* name;
        std::string text;
        int height;  // -1: no console
        int32_t quiet;
        std::string printed;
    } cases[] = {
        {"25 lines, 10 a page", kTwentyFiveLines, 12, 0,
         lines(1, 10) + kPause + "\n" + lines(11, 20) + kPause + "\n" + lines(21, 25) + "\n" + kPause},
        {"a length whose less one is a multiple of 10: no last pause", kTwentyFiveLines + "x", 12, 0,
         lines(1, 10) + kPause + "\n" + lines(11, 20) + kPause + "\n" + lines(21, 25) + "\nx"},
        {"one page exactly: its pause, and the last one by the length", lines(1, 10) + "\n", 12, 0,
         lines(1, 10) + kPause + "\n" + kPause},
        {"an empty text (length - 1 is -1)", "", 12, 0, kPause},
        {"a short text", "one line", 12, 0, "one line" + kPause},
        {"no console: whole", kTwentyFiveLines, -1, 0, kTwentyFiveLines},
        {"a console of 2 rows: whole", kTwentyFiveLines, 2, 0, kTwentyFiveLines},
        {"a console of 3 rows: a line a page", "a\nb\n", 3, 0, "a" + kPause + "\nb" + kPause + "\n"},
        {"quiet: no pages, but the last pause", kTwentyFiveLines, 12, 1, kTwentyFiveLines + kPause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paged(c.text, c.height, c.quiet), c.printed);
    }
}

// The size is read again at each pause, and the lines are counted on over the whole text: the
// next pause comes where their count is a multiple of the new page, not a whole new page later.
TEST(ConsolePaging, TheNextPageFollowsTheConsolesNewSize) {
    struct Case {
        const char* name;
        int height;  // after the first pause; -1: no console any more
        std::string printed;
    } cases[] = {
        {"lower", 7,
         lines(1, 10) + kPause + "\n" + lines(11, 15) + kPause + "\n" + lines(16, 20) + kPause + "\n" +
             lines(21, 25) + kPause + "\n" + kPause},
        {"lower, to a page that 10 lines do not fill whole", 8,
         lines(1, 10) + kPause + "\n" + lines(11, 12) + kPause + "\n" + lines(13, 18) + kPause + "\n" +
             lines(19, 24) + kPause + "\n" + lines(25, 25) + "\n" + kPause},
        {"taller", 16, lines(1, 10) + kPause + "\n" + lines(11, 14) + kPause + "\n" + lines(15, 25) + "\n" + kPause},
        {"gone: the rest whole, without a last pause", -1, lines(1, 10) + kPause + "\n" + lines(11, 25) + "\n"},
        {"too low: the same", 2, lines(1, 10) + kPause + "\n" + lines(11, 25) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole console;
        console.setSize(80, 12);
        ScriptedConsole ui(0, 0);
        ui.setConsoleIO(console);
        ScriptedProvider& provider = ui.script();
        provider.onPause = [&] {
            console.write("<P>");
            if (provider.calls.of("pause").size() == 1) console.setSize(c.height < 0 ? -1 : 80, c.height);
        };
        ui.printPaged(kTwentyFiveLines.c_str());
        EXPECT_EQ(console.output(), c.printed);
    }
}

TEST(ConsolePaging, AnExitConfirmedAtAPauseDropsTheRest) {
    FakeConsole console;
    console.setSize(80, 12);
    PageWalkEngine engine;
    ScriptedConsole ui(0, 0);
    ui.setConsoleIO(console);
    ui.setInstaller(&engine);
    ScriptedProvider& provider = ui.script();
    provider.onPause = [&] {
        console.write("<P>");
        engine.exitConfirmed = 1;
    };
    ui.printPaged(kTwentyFiveLines.c_str());
    EXPECT_EQ(console.output(), lines(1, 10) + kPause);
    // Once the exit is confirmed, nothing is printed at all.
    console.clearOutput();
    ui.printPaged("more");
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(provider.calls.of("pause").size(), 1u);
}

}  // namespace
