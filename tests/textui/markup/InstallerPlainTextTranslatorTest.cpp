#include "textui/markup/InstallerPlainTextTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Translations.h"
#include "support/Memory.h"

namespace {

using markup_test::consoleLayout;
using markup_test::resultOf;
using markup_test::translateMarkup;

constexpr uint8_t kBold = TextLayoutOptions::kAnsiBold;
constexpr uint8_t kIndent = TextLayoutOptions::kIndentItems;
constexpr uint8_t kWrap = TextLayoutOptions::kWrap;
constexpr uint8_t kLine = TextLayoutOptions::kLineBuffer;

TextLayoutOptions layout(uint8_t flags, int32_t width, int32_t indent = 2) {
    return TextLayoutOptions{flags, ' ', '-', indent, width};
}

std::string textOf(const char* markup, const TextLayoutOptions& options) {
    InstallerPlainTextTranslator translator(options);
    translateMarkup(markup, translator);
    return resultOf(translator);
}

// One text, wrapped outside any list.
std::string wrapped(const char* text, int32_t width) {
    InstallerPlainTextTranslator translator(layout(kWrap, width));
    translator.text(text);
    return resultOf(translator);
}

// Lines are filled while the words and one blank after each fit the width, and a full line's
// spare columns widen its first gaps.
TEST(InstallerPlainTextTranslator, WrapsAndJustifies) {
    const std::string eighty(80, 'e');
    struct Case {
        const char* text;
        int32_t width;
        std::string expected;
    } cases[] = {
        {"aaaa bbbbb cc ddddddd eeee", 12, "aaaa  bbbbb\ncc  ddddddd\neeee\n"},
        // 100 characters: 13 words fill 78 of the 80 columns, so the first 2 gaps get a second
        // blank; the last line keeps single blanks.
        {"alpha bravo cocoa delta eagle fable gamma hotel igloo joker kayak lemon mango nacho opera pizza quiz", 80,
         "alpha  bravo  cocoa delta eagle fable gamma hotel igloo joker kayak lemon mango\n"
         "nacho opera pizza quiz\n"},
        {eighty.c_str(), 80, eighty + "\n"},  // as wide as the width: one line as it is
        {"a  b   c", 8, "a  b   c\n"},     // a text that fits keeps its blanks
        {"  aa   bb  ", 4, "aa\nbb\n"},     // runs of blanks make no empty words
        {"a bb ccc dddd eeeee", 9, "a bb ccc\ndddd\neeeee\n"},  // a line as wide as the room
        // 4 spare columns over 3 words: 1 + 4 / 3 blanks per gap, one more in the first 4 % 3.
        {"a b c dddddddddd", 10, "a   b  c\ndddddddddd\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapped(c.text, c.width), c.expected) << c.text << " at " << c.width;
    }
}

// Words are cut only when one of them is at least as wide as the whole width, and then every
// word longer than a line's room is.
TEST(InstallerPlainTextTranslator, CutsOnlyWordsWiderThanTheWidth) {
    const std::string x200(200, 'x');
    EXPECT_EQ(wrapped(x200.c_str(), 80),
              std::string(80, 'x') + "\n" + std::string(80, 'x') + "\n" + std::string(40, 'x') + "\n");
    // 79 is below the width: nothing is cut, and the long word stands alone on its line.
    const std::string short79 = "aaa " + std::string(79, 'y');
    EXPECT_EQ(wrapped(short79.c_str(), 80), "aaa\n" + std::string(79, 'y') + "\n");
    // One word of the width makes the other long ones cut too.
    EXPECT_EQ(wrapped("abcdefghij klmnopq rs", 5), "abcde\nfghij\nklmno\npq\nrs\n");
    // Cuts never split a character: "é" is two bytes, so three bytes of room take one.
    EXPECT_EQ(wrapped("\xc3\xa9\xc3\xa9\xc3\xa9", 3), "\xc3\xa9\n\xc3\xa9\n\xc3\xa9\n");
    EXPECT_EQ(wrapped("\xc3\xa9\xc3\xa9", 1), "\xc3\xa9\n\xc3\xa9\n");  // a character wider than the room goes whole
}

// Without room (a width of 0, or a prefix as wide as the width) a line still takes one
// character, so the wrap ends.
TEST(InstallerPlainTextTranslator, WrapEndsWithoutRoom) {
    EXPECT_EQ(wrapped("ab c", 0), "a\nb\nc\n");
    EXPECT_EQ(wrapped("ab c", -5), "a\nb\nc\n");

    InstallerPlainTextTranslator translator(layout(kIndent | kWrap, 20));
    for (int32_t level = 0; level < 40; ++level) translator.beginList(OGMTranslator::kBullets);
    translator.beginItem();
    translator.text("abcdefghijklmnopqrstuvwxy");  // 25 characters behind a prefix of 2 + 39 x 2
    std::string expected = std::string(78, ' ') + "- a\n";
    for (char c = 'b'; c <= 'y'; ++c) expected += std::string(80, ' ') + c + "\n";
    EXPECT_EQ(resultOf(translator), expected);
}

// A long word cut at a narrow width makes a piece per column. The list of pieces doubles as it
// grows, so the wrap stays linear: grown by a fixed step, it was copied whole every few pieces.
TEST(InstallerPlainTextTranslator, ManyPiecesGrowTheirListByDoubling) {
    const std::string word(100000, 'x');
    InstallerPlainTextTranslator translator(layout(kWrap, 1));
    constexpr int32_t kFarAhead = 1000000;
    {
        ScopedAllocationFailure counting(kFarAhead);
        translator.text(word.c_str());
        EXPECT_LT(kFarAhead - allocationsUntilFailure(), 100);
    }
    EXPECT_EQ(resultOf(translator).size(), 2 * word.size());
}

TEST(InstallerPlainTextTranslator, Markers) {
    struct Case {
        const char* markup;
        TextLayoutOptions options;
        const char* expected;
    } cases[] = {
        {"- a\n- b", layout(0, 0), "- a\n- b\n"},
        {"- a\n- b", TextLayoutOptions{0, ' ', '*', 2, 0}, "* a\n* b\n"},
        {"1. a\n1. b\n7. c", layout(0, 0), "1. a\n2. b\n3. c\n"},  // numbered by count, not by source
        {"a. a\nq. b", layout(0, 0), "a. a\nb. b\n"},
        // Indented by (depth - 1) x indent fill characters.
        // Indented by (depth - 1) x indent fill characters; an item's own text line is ended
        // before a nested item.
        {"- a\n    1. b\n        a. c\n- d", TextLayoutOptions{kIndent, '.', '-', 3, 0},
         "- a\n...1. b\n......a. c\n\n\n- d\n"},
        {"- a\n    1. b", layout(0, 0), "- a\n1. b\n\n"},  // not indented without the flag
        // A list after a list counts from the start again.
        {"1. a\n2. b\n\nx\n\n1. c", layout(0, 0), "1. a\n\n2. b\n\nx\n1. c\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOf(c.markup, c.options), c.expected) << c.markup;
    }
}

// Past z the letters go on as spreadsheet columns do, and a continuation line starts under the
// text of an item with a longer marker.
TEST(InstallerPlainTextTranslator, LetteredItemsPastZ) {
    std::string markup;
    for (int32_t item = 1; item <= 703; ++item) markup += "a. " + std::to_string(item) + "\n";
    const std::string text = textOf(markup.c_str(), layout(0, 0));
    std::vector<std::string> lines;
    for (size_t at = 0, feed; (feed = text.find('\n', at)) != std::string::npos; at = feed + 1)
        lines.push_back(text.substr(at, feed - at));
    ASSERT_EQ(lines.size(), 703u);
    const struct {
        size_t item;
        const char* line;
    } cases[] = {{26, "z. 26"}, {27, "aa. 27"}, {52, "az. 52"}, {53, "ba. 53"}, {702, "zz. 702"}, {703, "aaa. 703"}};
    for (const auto& c : cases) EXPECT_EQ(lines[c.item - 1], c.line);

    InstallerPlainTextTranslator translator(layout(kIndent | kWrap, 14));
    translator.beginList(OGMTranslator::kLetters);
    for (int32_t item = 1; item <= 703; ++item) {
        translator.beginItem();
        translator.text(item == 27 || item == 703 ? "one two three" : "n");
        translator.endItem();
    }
    const std::string wrapped = resultOf(translator);
    EXPECT_NE(wrapped.find("z. n\n\naa. one  two\n    three\n\nab. n\n"), std::string::npos);
    const std::string last = "zz. n\n\naaa. one  two\n     three\n\n";
    ASSERT_GT(wrapped.size(), last.size());
    EXPECT_EQ(wrapped.substr(wrapped.size() - last.size()), last);
}

// Continuation lines of an item start under its text: the marker's width plus the list's own
// indentation.
TEST(InstallerPlainTextTranslator, ContinuationLinesUnderTheItemsText) {
    InstallerPlainTextTranslator translator(layout(kIndent | kWrap, 20));
    translator.beginList(OGMTranslator::kBullets);
    translator.beginItem();
    translator.text("x");
    translator.beginList(OGMTranslator::kNumbers);
    for (int32_t item = 1; item <= 9; ++item) {
        translator.beginItem();
        translator.text("n");
        translator.endItem();
    }
    translator.beginItem();
    translator.text("one two thre four five six");
    translator.endItem();
    std::string expected = "- x\n";
    for (int32_t item = 1; item <= 9; ++item) expected += "  " + std::to_string(item) + ". n\n\n";
    expected += "  10. one  two thre\n      four five six\n\n";
    EXPECT_EQ(resultOf(translator), expected);
}

// A word wider than the width behind a prefix of 4 is cut into pieces of the 76 columns left;
// one of 78 is not cut and runs to column 82.
TEST(InstallerPlainTextTranslator, LongWordsInAnItem) {
    struct Case {
        int32_t length;
        std::string expected;
    } cases[] = {
        {200, "  - " + std::string(76, 'x') + "\n    " + std::string(76, 'x') + "\n    " + std::string(48, 'x') + "\n"},
        {78, "  - " + std::string(78, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        InstallerPlainTextTranslator translator(layout(kIndent | kWrap, 80));
        translator.beginList(OGMTranslator::kBullets);
        translator.beginList(OGMTranslator::kBullets);
        translator.beginItem();
        translator.text(std::string(static_cast<size_t>(c.length), 'x').c_str());
        EXPECT_EQ(resultOf(translator), c.expected) << c.length;
    }
}

TEST(InstallerPlainTextTranslator, TheGoldenTextOnTheConsole) {
    EXPECT_EQ(textOf(markup_test::kGolden, consoleLayout(80)),
              "Title\n\n\n"
              "Some intro text.\n\n"
              "- one\n\n"
              "- two\n"
              "  1. sub\n\n"
              "quoted\n\n");
}

TEST(InstallerPlainTextTranslator, LineBufferAndBold) {
    struct Case {
        const char* markup;
        uint8_t flags;
        int32_t width;
        const char* expected;
    } cases[] = {
        // The runs of a paragraph are wrapped as one text.
        {"one *two* three four\n\nz", kWrap | kLine, 14, "one two three\nfour\n\nz\n"},
        // Without the line buffer each run is a text of its own.
        {"one *two* three four\n\nz", kWrap, 14, "one \ntwo\n three four\n\nz\n"},
        {"one *two*", kLine, 0, "one two"},  // a composite adds no line feed
        {"# T\n\na **b** _c_", kBold | kWrap | kLine, 80, "\033[1mT\n\033[0m\n\na \033[1mb\033[0m \033[1mc\033[0m\n"},
        {"# T\n\na **b** c", kBold, 80, "\033[1mT\033[0m\n\na \033[1mb\033[0m c"},
        // Collected but not wrapped: the bold sequences stay where they stand in the text.
        {"a **b** c", kBold | kLine, 80, "a \033[1mb\033[0m c"},
        // A heading's runs are one line too.
        {"# Install *now*\n\nx", kWrap | kLine, 80, "Install now\n\n\nx\n"},
        {"## Install *now*", kBold | kWrap | kLine, 80, "\033[1mInstall \033[1mnow\033[0m\n\033[0m\n\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOf(c.markup, layout(c.flags, c.width)), c.expected) << c.markup << " with flags " << int{c.flags};
    }
}

// The marker stands on the first line of an item's first text; every later text of the item,
// a second paragraph among them, has its own lines, all indented under the item's text.
TEST(InstallerPlainTextTranslator, TextsOfAnItemAfterItsMarker) {
    struct Case {
        const char* markup;
        int32_t width;
        const char* expected;
    } cases[] = {
        // The item's text is a paragraph (items apart by a blank line), after other text.
        {"intro\n\n- one *two* three four five six\n\n- b", 16,
         "intro\n\n- one two three\n  four five six\n\n\n- b\n\n\n"},
        {"- b\n\n  second para here", 12, "- b\n\n  second\n  para here\n\n"},
        {"- b\n\n  second para here\n\n- c", 12, "- b\n\n  second\n  para here\n\n\n- c\n\n\n"},
        // A text that fits is written as it is, without indentation.
        {"- b\n\n  second", 12, "- b\n\nsecond\n\n"},
        // A quote and a heading inside an item start their own lines too.
        {"- b\n\n    > quoted text here", 12, "- b\n\n  quoted\n  text here\n\n"},
        {"- b\n\n    # heading words here", 12, "- b\n\n  heading\n  words\n  here\n\n\n\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOf(c.markup, consoleLayout(c.width)), c.expected) << c.markup;
    }
}

// Item and list ends without a list, as a walk that does not come from the parser may call
// them: no marker, nothing popped, and the translator goes on.
TEST(InstallerPlainTextTranslator, ItemsWithoutAList) {
    InstallerPlainTextTranslator translator(consoleLayout(80));
    translator.beginItem();
    translator.text("loose");
    translator.endItem();
    translator.endList(OGMTranslator::kNumbers);
    translator.endList(OGMTranslator::kNumbers);
    translator.beginList(OGMTranslator::kNumbers);
    translator.beginItem();
    translator.text("x");
    translator.endItem();
    translator.endList(OGMTranslator::kNumbers);
    EXPECT_STREQ(translator.c_str(), "loose\n\n1. x\n\n");
    String out;
    translator.getResult(out);
    EXPECT_STREQ(out.c_str(), "loose\n\n1. x\n\n");
}

// As the graphical plain-text control lays the text out: items indented by tabs, no wrap. Texts
// are written as they are, and a nested item or quote starts a line of its own.
TEST(InstallerPlainTextTranslator, TheGoldenTextUnwrapped) {
    EXPECT_EQ(textOf(markup_test::kGolden, TextLayoutOptions{kIndent, '\t', '-', 1, 0}),
              "Title\n\n"
              "Some intro text.\n"
              "- one\n"
              "- two\n"
              "\t1. sub\n"
              "quoted\n");
}

}  // namespace
