// The blocks the parser makes of the lines: paragraphs, plain runs, headings, lists with their
// items, and quotes, each with the lines that opened it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "MarkupTrees.h"
#include "support/Memory.h"
#include "textui/markup/MarkupNode.h"
#include "textui/markup/MarkupParser.h"

namespace {

using markup_test::parseText;
using markup_test::withFlags;

// The case names below call this flag 1 and the next one flag 2.
constexpr uint8_t kLists = MarkupOptions::kListsKeepParagraph;
constexpr uint8_t kLetters = MarkupOptions::kLetteredItems;

// The tree is written on one line: a node's kind, then its text in quotes or its children in
// brackets. LI[PLN "a"] is an item holding one plain run.
struct Case {
    const char* what;
    const char* text;
    uint8_t flags;
    const char* tree;
};

// Takes the count separately because the array arrives as a pointer. Status 0 is required of each
// case, so a text with an unclosed emphasis marker does not belong in these tables.
void expectTrees(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        markup_test::Parsed parsed = parseText(c.text, withFlags(c.flags));
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(parsed.result.status, 0);
    }
}

// Each node's kind and line, depth first.
std::string lines(const MarkupNode* node) {
    // A parent comes before its children, and the nesting itself is not shown: two trees of
    // different shape can give the same string.
    std::string out = markup_test::kindName(node->kind) + ":" + std::to_string(node->line);
    for (int32_t i = 0; i < node->childCount(); ++i) out += " " + lines(node->child(i));
    return out;
}

TEST(MarkupBlocks, ParagraphsHeadingsAndPlainRuns) {
    const Case cases[] = {
        {"a blank line makes a paragraph; the last block is plain",
         "para one\nstill\n\nsecond", 0, R"(DOC[PAR "para one still", PLN "second"])"},
        {"a heading is its line alone", "# T\ntext", 0, R"(DOC[H1 "T", PLN "text"])"},
        {"a heading inside a paragraph joins it whole", "a\n# h", 0, R"(DOC[PLN "a # h"])"},
        {"a list line ends a paragraph", "a\n- b", 0, R"(DOC[PLN "a", UNLI[LI[PLN "b"]]])"},
        {"with flag 1 it joins it, marker and all", "a\n- b", kLists, R"(DOC[PLN "a - b"])"},
        {"lazy lines join the paragraph by their text", "a\n   b", 0, R"(DOC[PLN "a b"])"},
        {"lettered lines are text without flag 2", "a. x\nb. y", 0, R"(DOC[PLN "a. x b. y"])"},
    };
    expectTrees(cases, std::size(cases));
}

TEST(MarkupBlocks, Lists) {
    // The same change of marker is read in three ways here. With no blank line in the list so far,
    // "1. b" is one more item; right after a blank line it starts a new list; and with a blank
    // line only earlier in the list, "1. c" becomes a list nested in the item before it. Blank
    // lines also decide PAR or PLN for the items together: one blank in the single gap of "-
    // a\n\n- b" makes both paragraphs, one in the two gaps of "- a\n\n- b\n- c" makes none.
    const Case cases[] = {
        {"markers mix without blank lines", "- a\n1. b\n- c", 0,
         R"(DOC[UNLI[LI[PLN "a"], LI[PLN "b"], LI[PLN "c"]]])"},
        {"after a blank line another marker starts another list", "- a\n\n1. b\n- c", 0,
         R"(DOC[UNLI[LI[PAR "a"]], OLNU[LI[PLN "b"], LI[PLN "c"]]])"},
        {"plain lines continue an item", "- a\nmore\n- c", 0, R"(DOC[UNLI[LI[PLN "a more"], LI[PLN "c"]]])"},
        {"deeper items nest", "- a\n\t- b\n- c", 0, R"(DOC[UNLI[LI[PLN "a", UNLI[LI[PLN "b"]]], LI[PLN "c"]]])"},
        {"blank lines between the items make paragraphs", "- a\n\n- b", 0, R"(DOC[UNLI[LI[PAR "a"], LI[PAR "b"]]])"},
        {"too few blank lines leave them plain", "- a\n\n- b\n- c", 0,
         R"(DOC[UNLI[LI[PLN "a"], LI[PLN "b"], LI[PLN "c"]]])"},
        {"further blocks of an item", "- a\n\n\tmore text\n\n- b", 0,
         R"(DOC[UNLI[LI[PAR "a", PAR "more text"], LI[PAR "b"]]])"},
        {"a list inside an item stays inside it", "- a\n\n- b\n1. c\n- d", 0,
         R"(DOC[UNLI[LI[PLN "a"], LI[PLN "b", OLNU[LI[PLN "c"]]], LI[PLN "d"]]])"},
        {"a quote inside an item", "- a\n\t> q", 0, R"(DOC[UNLI[LI[PLN "a", BLKQ[PLN "q"]]]])"},
        {"lettered lists with flag 2", "a. x\nb. y", kLetters, R"(DOC[OLAL[LI[PLN "x"], LI[PLN "y"]]])"},
        {"an item with no text", "- \n- b", 0, R"(DOC[UNLI[LI[PLN], LI[PLN "b"]]])"},
    };
    expectTrees(cases, std::size(cases));
}

TEST(MarkupBlocks, Quotes) {
    // In the case of two blanks per level the markers stand two columns apart, and that is enough
    // to nest b under a. The last case sets kLists and still gets a separate list, unlike the same
    // lines outside a quote.
    const Case cases[] = {
        {"quote lines are one quote", "> a\n> b", 0, R"(DOC[BLKQ[PLN "a b"]])"},
        {"a marker alone is an empty quote", ">", 0, R"(DOC[BLKQ])"},
        {"quotes nest", "> > x", 0, R"(DOC[BLKQ[BLKQ[PLN "x"]]])"},
        {"a lazy line continues a quote", "> a\nb", 0, R"(DOC[BLKQ[PLN "a b"]])"},
        {"a quote ends a paragraph", "a\n> q", 0, R"(DOC[PLN "a", BLKQ[PLN "q"]])"},
        {"a quote's blank line stays in it", "> q\n\nafter", 0, R"(DOC[BLKQ[PAR "q"], PLN "after"])"},
        {"a list in a quote", "> - a\n> - b", 0, R"(DOC[BLKQ[UNLI[LI[PLN "a"], LI[PLN "b"]]]])"},
        {"a quote counts two blanks per level", ">   - a\n>     - b", 0,
         R"(DOC[BLKQ[UNLI[LI[PLN "a", UNLI[LI[PLN "b"]]]]]])"},
        {"inside a quote list lines end paragraphs, whatever flag 1", "> a\n> - b", kLists,
         R"(DOC[BLKQ[PLN "a", UNLI[LI[PLN "b"]]]])"},
    };
    expectTrees(cases, std::size(cases));
}

TEST(MarkupBlocks, JoinCharacter) {
    MarkupOptions options;
    options.joinCharacter = '\n';
    EXPECT_EQ(parseText("a\nb\n\n- c\nd", options).tree, "DOC[PAR \"a\nb\", UNLI[LI[PLN \"c\nd\"]]]");
    // A zero character joins the lines with nothing between them, so "a" and "b" become "ab" and
    // the text is not cut short.
    options.joinCharacter = '\0';
    EXPECT_EQ(parseText("a\nb", options).tree, R"(DOC[PLN "ab"])");
}

// A quote's nodes carry the lines of the whole text, not of the quote's own text.
TEST(MarkupBlocks, NodesKnowTheirLines) {
    MarkupParser parser{MarkupOptions()};
    MarkupResult result;
    parser.parse(result, "text\n\n> a\n>\n> - b\n> > c");
    EXPECT_EQ(lines(parser.root()), "DOC:-1 PAR:0 BLKQ:2 PAR:2 UNLI:4 LI:4 PLN:-1 BLKQ:5 PLN:5");
}

// A node of many children (a text of many paragraphs, a line of many emphasis runs) doubles its
// array once the first slots are full, so building it stays linear: grown by a fixed step, the
// array was copied whole every few children.
TEST(MarkupBlocks, ManyChildrenGrowTheirArrayByDoubling) {
    constexpr int32_t kChildren = 100000;
    // More than the loop can use up, so the countdown serves as a counter and no allocation fails:
    // what is missing from it afterwards is the number made.
    constexpr int32_t kFarAhead = 1000000;
    MarkupNode root(MarkupKind::Document, -1);
    {
        ScopedAllocationFailure counting(kFarAhead);
        for (int32_t i = 0; i < kChildren; ++i) ASSERT_NE(root.addChild(MarkupKind::Plain, i), nullptr);
        // Doubling needs at most 17 steps to reach 100000 slots, since 2^17 is 131072, while
        // growing by, say, 8 slots would take about 12500.
        EXPECT_LT(kFarAhead - allocationsUntilFailure(), 100);
    }
    // Must hold before the last child is read by its index below; that child's line then shows
    // that the order survived the moves to larger arrays.
    ASSERT_EQ(root.childCount(), kChildren);
    EXPECT_EQ(root.child(kChildren - 1)->line, kChildren - 1);
}

}  // namespace
