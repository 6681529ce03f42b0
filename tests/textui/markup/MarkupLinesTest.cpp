// How the parser reads lines: their kinds and texts, their indentation, and the extent of the
// block that starts at each, as the debug dump lists them and as the tree shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "MarkupTrees.h"
#include "textui/markup/MarkupParser.h"

namespace {

using markup_test::parseText;

struct DumpedLine {
    std::string kind;
    int32_t blockEnd;
    std::string text;
};

// The dump's list of lines: "%4d : [kind] (%4d)", then a blank and the text when there is one.
// A quote's parser dumps its own lines after them, numbered from 0 again.
std::vector<DumpedLine> dumpedLines(const char* text, uint8_t flags) {
    std::string dump = markup_test::debugDump(text, flags);
    dump = dump.substr(0, dump.find("\n\n===="));
    std::vector<DumpedLine> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line) && std::stoi(line.substr(0, 4)) == int32_t(lines.size());) {
        lines.push_back({line.substr(8, 4), std::stoi(line.substr(15, 4)), line.size() > 21 ? line.substr(21) : ""});
    }
    return lines;
}

TEST(MarkupLines, KindAndTextOfALine) {
    constexpr uint8_t kLetters = MarkupOptions::kLetteredItems;
    struct Case {
        const char* text;
        uint8_t flags;
        const char* kind;
        const char* lineText;
    } cases[] = {
        {"##Word", 0, " H2 ", "Word"},         // no blank needed after the marks
        {"####### x", 0, " H6 ", "# x"},       // a seventh mark starts the text
        {"#", 0, " H1 ", ""},
        {"\t# h", 0, " H1 ", "h"},
        {"1.a", 0, "PLN ", "1.a"},
        {"1.", 0, "PLN ", "1."},
        {"1", 0, "PLN ", "1"},
        {"1. a", 0, "OLNU", "a"},
        {"42.\t\tb", 0, "OLNU", "b"},
        {"-a", 0, "PLN ", "-a"},
        {"- a", 0, "UNLI", "a"},
        {"+ a", 0, "UNLI", "a"},
        {"* a", 0, "UNLI", "a"},
        {"-\ta", 0, "UNLI", "a"},
        {"- ", 0, "UNLI", ""},
        {"*", 0, "PLN ", "*"},
        {"-", 0, "PLN ", "-"},
        {"a. x", 0, "PLN ", "a. x"},           // lettered items only when asked for
        {"a. x", kLetters, "OLAL", "x"},
        {"z.", kLetters, "OLAL", ""},
        {"a.x", kLetters, "PLN ", "a.x"},
        {"A. x", kLetters, "PLN ", "A. x"},
        {"ab. x", kLetters, "PLN ", "ab. x"},
        {"> q", 0, "BLKQ", "q"},
        {">", 0, "BLKQ", ""},
        {">q", 0, "BLKQ", ""},                 // the character after the marker goes, whatever it is
        {">>q", 0, "BLKQ", "q"},
        {">\xc3\xa9x", 0, "BLKQ", "x"},        // and goes whole
        {"   spaced  ", 0, "PLN ", "spaced  "},
        {" \t ", 0, "BLNK", ""},
        {"\v\f", 0, "BLNK", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<DumpedLine> lines = dumpedLines(c.text, c.flags);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].kind, c.kind);
        EXPECT_EQ(lines[0].text, c.lineText);
        EXPECT_EQ(lines[1].kind, "BLNK");
    }
}

TEST(MarkupLines, LineEndsAndTheClosingEmptyLine) {
    struct Case {
        const char* text;
        std::vector<std::string> kinds;
    } cases[] = {
        {"a", {"PLN ", "BLNK"}},
        {"a\n", {"PLN ", "BLNK"}},
        {"a\n\n", {"PLN ", "BLNK", "BLNK"}},
        {"\n", {"BLNK", "BLNK"}},
        {"a\r\n# b\r\n", {"PLN ", " H1 ", "BLNK"}},
        {"a\rb", {"PLN ", "BLNK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> kinds;
        for (const DumpedLine& line : dumpedLines(c.text, 0)) kinds.push_back(line.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    EXPECT_EQ(dumpedLines("a\rb\r\n", 0)[0].text, "ab");
}

// The third line's level, told by where its item lands: beside "a" (0), beside "b" (1) or
// under "b" (2).
TEST(MarkupLines, IndentationLevels) {
    const std::string levelTrees[] = {
        R"(DOC[UNLI[LI[PLN "a", UNLI[LI[PLN "b"]]], LI[PLN "c"]]])",
        R"(DOC[UNLI[LI[PLN "a", UNLI[LI[PLN "b"], LI[PLN "c"]]]]])",
        R"(DOC[UNLI[LI[PLN "a", UNLI[LI[PLN "b", UNLI[LI[PLN "c"]]]]]]])",
    };
    struct Case {
        const char* indent;
        int32_t blanksPerLevel;
        int32_t level;
    } cases[] = {
        {"", 4, 0},
        {" ", 4, 1},  // blanks short of a level still make one
        {"    ", 4, 1},
        {"       ", 4, 1},
        {"        ", 4, 2},
        {"\t", 4, 1},
        {"\t\t", 4, 2},
        {"  \t", 4, 1},  // the tab restarts the blank count
        {"\t   ", 4, 1},
        {"  \t    ", 4, 2},
        {" \v", 4, 1},
        {"\v", 4, 0},  // other white space counts for nothing
        {"  ", 2, 1},
        {"    ", 2, 2},
        {" ", 0, 1},  // fewer than one blank per level reads as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.indent << "\" at " << c.blanksPerLevel);
        MarkupOptions options;
        options.blanksPerLevel = c.blanksPerLevel;
        std::string text = std::string("- a\n\t- b\n") + c.indent + "- c";
        EXPECT_EQ(parseText(text.c_str(), options).tree, levelTrees[c.level]);
    }
}

// One row per way the scan of a block goes from one state to the next; each row's first line
// starts the block, and the row gives the block's last line.
TEST(MarkupLines, BlockExtent) {
    constexpr uint8_t kLists = MarkupOptions::kListsKeepParagraph;
    struct Case {
        const char* what;
        const char* text;
        uint8_t flags;
        int32_t end;
    } cases[] = {
        {"a blank line alone", "\n", 0, 0},
        {"a heading alone", "# h\nx", 0, 0},
        {"lines run out in a gap: the one before the final line", "a\nb", 0, 1},
        {"blank lines at the end stay in the gap", "- a\n\n", 0, 1},

        {"cont: a blank line ends in a gap", "- a", 0, 0},
        {"cont: a shallower line ends the block", "\t- a\n- b", 0, 0},
        {"cont: a shallower plain line is lazy", "\t- a\nb\n- c", 0, 1},
        {"cont: a plain line is lazy", "- a\nb", 0, 1},
        {"cont: a deeper line goes deep", "- a\n\t- b\n- c", 0, 2},
        {"cont: a list line at the same level continues", "- a\n- b", 0, 1},
        {"cont: a quote ends a paragraph", "a\n> b", 0, 0},
        {"cont: a quote ends a paragraph with flag 1", "a\n> b", kLists, 0},
        {"cont: a list line ends a paragraph", "a\n- b", 0, 0},
        {"cont: with flag 1 it continues it", "a\n- b", kLists, 1},
        {"cont: with flag 1 at the same level, cont", "a\n- b\nc\n> d", kLists, 2},
        {"cont: with flag 1 deeper, deep", "a\n\t- b\nc\n> d", kLists, 3},
        {"cont: a heading continues a paragraph", "a\n# h", 0, 1},
        {"cont: a deeper heading goes deep", "a\n\t# h\n> q", 0, 2},

        {"gap: blank lines stay, the list's marker continues", "- a\n\n\n- b", 0, 3},
        {"gap: a shallower line ends the block", "\t- a\n\n- b", 0, 1},
        {"gap: a deeper line goes deep", "- a\n\n\tb", 0, 2},
        {"gap: a paragraph ends at the next", "a\n\nb", 0, 1},
        {"gap: another marker ends a list", "- a\n\n1. b", 0, 1},

        {"deep: a blank line goes to the gap", "- a\n\t- b\n\n- c", 0, 3},
        {"deep: a shallower plain line is lazy", "\t- a\n\t\t- b\nc\n- d", 0, 2},
        {"deep: a shallower line ends the block", "\t- a\n\t\t- b\n- c", 0, 1},
        {"deep: anything else stays", "- a\n\t- b\n# h\n> q", 0, 3},

        {"lazy: plain lines stay", "- a\nb\nc", 0, 2},
        {"lazy: a blank line goes to the gap", "- a\nb\n\n- c", 0, 3},
        {"lazy: a quote ends a paragraph", "a\nb\n> c", 0, 1},
        {"lazy: a shallower line ends the block", "\t- a\nb\n- c", 0, 1},
        {"lazy: a deeper line goes deep", "- a\nb\n\t- c\n- d", 0, 3},
        {"lazy: the list's marker continues", "- a\nb\n- c", 0, 2},
        {"lazy: a number continues bullets", "- a\nb\n1. c", 0, 2},
        {"lazy: bullets continue numbers", "1. a\nb\n- c", 0, 2},
        {"lazy: letters do not continue numbers", "1. a\nb\na. c", MarkupOptions::kLetteredItems, 1},
        {"lazy: after a blank line markers do not mix", "\t- a\n\n\t\t- x\ny\n\t1. c", 0, 3},
        {"lazy: with flag 1 a list line stays in a paragraph", "a\nb\n- c", kLists, 2},
        {"lazy: without it the list line ends it", "a\nb\n- c", 0, 1},
        {"lazy: a heading ends a list", "- a\nb\n# h", 0, 1},
    };
    for (const Case& c : cases) {
        for (uint8_t keepGoing : {uint8_t{0}, MarkupOptions::kKeepGoing}) {
            SCOPED_TRACE(testing::Message() << c.what << (keepGoing ? ", flag 4" : ""));
            EXPECT_EQ(dumpedLines(c.text, c.flags | keepGoing)[0].blockEnd, c.end);
        }
    }
}

TEST(MarkupLines, EveryLineHasTheEndOfTheBlockItWouldStart) {
    std::vector<int32_t> ends;
    for (const DumpedLine& line : dumpedLines("a\n\nb\n- c\n  d", 0)) ends.push_back(line.blockEnd);
    EXPECT_EQ(ends, (std::vector<int32_t>{1, 1, 2, 4, 4, 5}));
}

}  // namespace
