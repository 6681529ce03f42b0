// The parse as a whole: its result for missing, empty and damaged texts, the debug dump, the
// walk a translator receives, and texts whose markers stand at the very end.
#include "textui/markup/MarkupParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MarkupTrees.h"
#include "support/Memory.h"
#include "textui/markup/OGMTranslator.h"

namespace {

using markup_test::parseText;
using markup_test::shape;
using markup_test::withFlags;

// A parse that gets no text reports that in the status but leaves the last tree in place, so a
// caller can go on using root(). Before the first successful parse there is no such tree and
// root() is null. A parse with text replaces the tree whole: after "first" and "second" just
// "second" is left.
TEST(MarkupParser, MissingAndEmptyTextsKeepThePreviousTree) {
    MarkupParser parser{MarkupOptions()};
    MarkupResult result;
    EXPECT_EQ(parser.parse(result, nullptr).status, MarkupResult::kNoText);
    EXPECT_EQ(parser.root(), nullptr);
    parser.parse(result, "first");
    parser.parse(result, "second");
    EXPECT_EQ(shape(parser.root()), R"(DOC[PLN "second"])");
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        // Cleared by hand, so that the status checked below must come from this parse and not from
        // the round before.
        result.status = 0;
        parser.parse(result, text);
        EXPECT_EQ(result.status, text == nullptr ? MarkupResult::kNoText : MarkupResult::kEmptyText);
        EXPECT_EQ(result.line, -1);
        EXPECT_EQ(result.column, -1);
        EXPECT_EQ(shape(parser.root()), R"(DOC[PLN "second"])");
    }
    // The result is reset by each parse.
    result.status = MarkupResult::kBadUtf8;
    // The old kBadUtf8 would still be in the status if parse merged its findings into the result
    // instead of starting from 0.
    EXPECT_EQ(parser.parse(result, "ok").status, 0);
}

TEST(MarkupParser, Utf8Check) {
    constexpr uint8_t kCheck = MarkupOptions::kCheckUtf8;
    struct Case {
        const char* what;
        const char* text;
        uint8_t flags;
        uint8_t status;
        int32_t line;
        int32_t column;
        // Whether the document node got children. A fault found by the check leaves it without any
        // unless kKeepGoing is set too.
        bool built;
    } cases[] = {
        {"a bad byte after two characters of two bytes", "one\ntwo\n\xc3\xa9\xc3\xa9\xffx", kCheck,
         MarkupResult::kBadUtf8, 2, 2, false},
        {"with flag 4 the tree is built all the same", "one\ntwo\n\xc3\xa9\xc3\xa9\xffx",
         kCheck | MarkupOptions::kKeepGoing, MarkupResult::kBadUtf8, 2, 2, true},
        {"a sequence cut short at the end, indentation counted", "ok\n  \xe2\x82\xac \xe2\x82", kCheck,
         MarkupResult::kBadUtf8, 1, 4, false},
        {"a lead byte before a plain one", "\xc3(", kCheck, MarkupResult::kBadUtf8, 0, 0, false},
        {"a continuation byte alone", "ab\x80", kCheck, MarkupResult::kBadUtf8, 0, 2, false},
        {"only the first fault", "x\n\xff\n\xfe", kCheck, MarkupResult::kBadUtf8, 1, 0, false},
        {"a fault inside a quote keeps the column of its line", "ok\n> \xffx", kCheck | MarkupOptions::kKeepGoing,
         MarkupResult::kBadUtf8, 1, 2, true},
        {"four bytes are one character", "\xf0\x9f\x98\x80 fine", kCheck, 0, -1, -1, true},
        {"no check without flag 8", "\xff", 0, 0, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkupParser parser(withFlags(c.flags));
        MarkupResult result;
        parser.parse(result, c.text);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.line, c.line);
        EXPECT_EQ(result.column, c.column);
        // The document node exists even where the check stopped the parse, so a caller tells such
        // a parse by the missing children, not by a null root. The next line reads through the
        // pointer, hence the assert.
        ASSERT_NE(parser.root(), nullptr);
        EXPECT_EQ(parser.root()->childCount() > 0, c.built);
    }
}

// The status collects bits while the position belongs to the earliest problem. The rows build on
// one another in a single result, so their order matters: 16, then 24 with the bit 8 added, then
// 56 with 32 added. A bit already set changes nothing. A position of -1 means no problem, so it
// never counts as earlier: the first real one replaces it, and the last row leaves 1, 2 alone.
TEST(MarkupParser, MergingKeepsTheFirstProblem) {
    struct Step {
        MarkupResult merged;
        uint8_t status;
        int32_t line;
        int32_t column;
    } steps[] = {
        {{0, -1, -1}, 0, -1, -1},
        {{MarkupResult::kEmphasis, 3, 0}, 16, 3, 0},
        {{MarkupResult::kNoStructure, 1, 5}, 24, 1, 5},  // a lower line wins
        {{MarkupResult::kBadUtf8, 1, 2}, 56, 1, 2},      // on the same line, a lower column
        {{MarkupResult::kNoStructure, 1, 4}, 56, 1, 2},
        {{MarkupResult::kNoStructure, 4, 0}, 56, 1, 2},
        {{0, -1, -1}, 56, 1, 2},
    };
    MarkupResult result;
    for (const Step& step : steps) {
        result.merge(step.merged);
        EXPECT_EQ(result.status, step.status);
        EXPECT_EQ(result.line, step.line);
        EXPECT_EQ(result.column, step.column);
    }
}

TEST(MarkupParser, DebugDump) {
    const char* tree =
        "+[DOC ]\n"
        "|     +[ H1 ] : T\n"
        "|     +[UNLI]\n"
        "|     |     +[ LI ]\n"
        "|     |     |     +[PLN ] : a\n";
    const std::string expected = std::string(
                                     "   0 : [ H1 ] (   0) T\n"
                                     "   1 : [UNLI] (   1) a\n"
                                     "   2 : [BLNK] (   2)\n"
                                     "\n\n============ Topology Tree: ============\n\n") +
                                 tree + "\n\n" + "\n\n============ Finalized Tree: ============\n\n" + tree + "\n\n";
    EXPECT_EQ(markup_test::debugDump("# T\n- a\n"), expected);
}

// Before emphasis is resolved the paragraph is one plain node with its markers still in the text.
// Afterwards a composite node holds the bold "b" and the plain " c", whose own blank follows the
// one after the colon. The three line breaks that end each pattern make sure no further node
// follows.
TEST(MarkupParser, DebugDumpShowsTheTreeBeforeAndAfterEmphasis) {
    std::string dump = markup_test::debugDump("**b** c");
    EXPECT_NE(dump.find("Topology Tree: ============\n\n+[DOC ]\n|     +[PLN ] : **b** c\n\n\n"), std::string::npos);
    EXPECT_NE(dump.find("Finalized Tree: ============\n\n+[DOC ]\n|     +[CMPS]\n|     |     +[BOLD] : b\n"
                        "|     |     +[PLN ] :  c\n\n\n"),
              std::string::npos);
}

// Writes each call as a word: a begin call opens "name{", its end call closes "}", and a text
// stands in quotes.
class RecordingTranslator final : public OGMTranslator {
public:
    std::string calls;
    // Stays -1 until reserve is called, which tells no call apart from a call with any real size.
    // It is kept out of the calls string, so that string shows the walk alone.
    int64_t reserved = -1;

    void beginDocument() override { calls += "doc{"; }
    void endDocument() override { calls += "}"; }
    void beginHeading(int32_t level) override { calls += "h" + std::to_string(level) + "{"; }
    // The level goes after the brace, so a heading reads h1{'T'}1 and an end call with another
    // level than its begin call would show. Lists do the same with their type.
    void endHeading(int32_t level) override { calls += "}" + std::to_string(level); }
    void beginList(int32_t type) override { calls += "list" + std::to_string(type) + "{"; }
    void endList(int32_t type) override { calls += "}" + std::to_string(type); }
    void beginItem() override { calls += "li{"; }
    void endItem() override { calls += "}"; }
    void beginBold() override { calls += "b{"; }
    void endBold() override { calls += "}"; }
    void beginItalic() override { calls += "i{"; }
    void endItalic() override { calls += "}"; }
    void beginQuote() override { calls += "quote{"; }
    void endQuote() override { calls += "}"; }
    void beginParagraph() override { calls += "p{"; }
    void endParagraph() override { calls += "}"; }
    void beginComposite() override { calls += "mix{"; }
    void endComposite() override { calls += "}"; }
    void text(const char* text) override { calls += "'" + std::string(text) + "'"; }
    void reserve(int64_t size) override { reserved = size; }
};

// The list types arrive as 0 for bullets, 1 for numbers and 2 for letters. In this text each p{
// comes from a block with a blank line after it, while the last one, with nothing after it,
// arrives as mix{ although it too is plain text with emphasis.
TEST(MarkupParser, TranslateWalksTheTree) {
    MarkupParser parser(withFlags(MarkupOptions::kLetteredItems));
    MarkupResult result;
    parser.parse(result, "# T\n###### six\n\nplain *it* **b**\n\n- a\n\n1. n\n\na. l\n\n> q\n\nend _e_");
    ASSERT_EQ(result.status, 0);
    RecordingTranslator translator;
    parser.translate(translator);
    EXPECT_EQ(translator.calls,
              "doc{h1{'T'}1h6{'six'}6p{'plain 'i{'it'}' 'b{'b'}}list0{li{p{'a'}}}0list1{li{p{'n'}}}1"
              "list2{li{p{'l'}}}2quote{p{'q'}}mix{'end 'i{'e'}}}");
    EXPECT_EQ(translator.reserved, MarkupParser::kTextBlockSize);
}

// The size passed to reserve follows the parser's text block, not the length of the current text:
// 20000 characters need 20001 bytes with the closing zero, while the short text of the test before
// gets the whole kTextBlockSize.
TEST(MarkupParser, TranslateReservesForTheText) {
    std::string text(20000, 'x');
    MarkupParser parser{MarkupOptions()};
    RecordingTranslator translator;
    parser.translate(translator);
    EXPECT_EQ(translator.calls, "");  // no tree yet: no calls at all
    EXPECT_EQ(translator.reserved, -1);
    MarkupResult result;
    parser.parse(result, text.c_str());
    parser.translate(translator);
    EXPECT_EQ(translator.reserved, 20001);
    // A later, shorter text keeps the builder's grown block.
    parser.parse(result, "short");
    parser.translate(translator);
    EXPECT_EQ(translator.reserved, 20001);
}

// Markers and escapes at the very end of a line or text: the parser copies each text to a block
// of exactly its size, so a read past the end shows under the address sanitizer.
TEST(MarkupParser, MarkersAtTheEnd) {
    // A backslash with nothing after it stays in the text as it is. An escaped marker loses its
    // backslash and cannot close a run, so *\* gives the plain text "**". An item without text
    // still holds a plain node, which shape() prints as a bare PLN.
    struct Case {
        const char* text;
        uint8_t flags;
        const char* tree;
    } cases[] = {
        {"1.", 0, R"(DOC[PLN "1."])"},
        {"1. ", 0, R"(DOC[OLNU[LI[PLN]]])"},
        {"*", 0, R"(DOC[PLN "*"])"},
        {"-", 0, R"(DOC[PLN "-"])"},
        {"#", 0, R"(DOC[H1])"},
        {"######", 0, R"(DOC[H6])"},
        {">", 0, R"(DOC[BLKQ])"},
        {"a.", MarkupOptions::kLetteredItems, R"(DOC[OLAL[LI[PLN]]])"},
        {"\\", 0, R"(DOC[PLN "\"])"},
        {"a\\", 0, R"(DOC[PLN "a\"])"},
        {"x*\\", 0, R"(DOC[PLN "x*\"])"},
        {"*\\*", 0, R"(DOC[PLN "**"])"},
        {"**a\\", 0, R"(DOC[PLN "**a\"])"},
        {"*a*\\", 0, R"(DOC[CMPS[ITAL "a", PLN "\"]])"},
        {"*x*", 0, R"(DOC[ITAL "x"])"},
        {"x **y**", 0, R"(DOC[CMPS[PLN "x ", BOLD "y"]])"},
        {"__", 0, R"(DOC[PLN "__"])"},
        {"_*", 0, R"(DOC[PLN "_*"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseText(c.text, withFlags(c.flags)).tree, c.tree);
    }
}

// Whichever allocation fails, the parse ends without harm, and the next one is whole.
TEST(MarkupParser, ExhaustedMemory) {
    const char* text = "# T\n\npara *it*\n\n- a\n\t- b\n\n> q\n> - r";
    const std::string whole = parseText(text).tree;
    // One parser serves all rounds, so anything a failed parse left broken in it would show in the
    // next parse.
    MarkupParser parser{MarkupOptions()};
    MarkupResult result;
    int32_t failing = 1;
    for (;; ++failing) {
        {
            // Makes the allocation with this number fail. The inner braces end its life before the
            // second parse, which must run with memory available. The number rises by one each
            // round until a parse finishes with the countdown not used up, so every allocation
            // reached on the way has failed once.
            ScopedAllocationFailure failure(failing);
            parser.parse(result, text);
            if (allocationsUntilFailure() > 0) break;  // the parse needed fewer allocations
        }
        parser.parse(result, text);
        ASSERT_EQ(shape(parser.root()), whole) << failing;
    }
    // Guards against a loop that ends at once and proves nothing: more than 10 means that at least
    // ten rounds had a failing allocation. The status below is that of the last parse, which the
    // break left untouched.
    EXPECT_GT(failing, 10);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
