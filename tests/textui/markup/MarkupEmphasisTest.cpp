// Emphasis: the runs the markers make of a text, the escapes, and the texts whose markers form
// no emphasis.
#include <gtest/gtest.h>

#include <cstdint>

#include "MarkupTrees.h"
#include "textui/markup/MarkupParser.h"

namespace {

using markup_test::parseText;
using markup_test::withFlags;

constexpr uint8_t kUnresolved = MarkupResult::kEmphasis;

TEST(MarkupEmphasis, RunsEscapesAndUnresolvedMarkers) {
    struct Case {
        const char* text;
        uint8_t flags;
        const char* tree;
        uint8_t status;
        int32_t line;
    } cases[] = {
        {"**word**", 0, R"(DOC[BOLD "word"])", 0, -1},
        {"a *b* c", 0, R"(DOC[CMPS[PLN "a ", ITAL "b", PLN " c"]])", 0, -1},
        {"\\*b\\*", 0, R"(DOC[PLN "*b*"])", 0, -1},
        {"*a**", 0, R"(DOC[ITAL "a*"])", 0, -1},
        {"5 ** 2", 0, R"(DOC[PLN "5 ** 2"])", kUnresolved, 1},
        {"snake_case_name", 0, R"(DOC[CMPS[PLN "snake", ITAL "case", PLN "name"]])", 0, -1},
        {"file_name.txt", 0, R"(DOC[PLN "file_name.txt"])", 0, -1},
        {"__bold__ and _it_", 0, R"(DOC[CMPS[BOLD "bold", PLN " and ", ITAL "it"]])", 0, -1},
        {"\\# not a heading", 0, R"(DOC[PLN "# not a heading"])", 0, -1},
        {"a \\\\ b \\q", 0, R"(DOC[PLN "a \ b \q"])", 0, -1},  // only the escapable lose it
        // The character after a construct is taken without a look: here no escape.
        {"*a*\\*b*", 0, R"(DOC[CMPS[ITAL "a", PLN "\", ITAL "b"]])", 0, -1},
        {"*a*_b_", 0, R"(DOC[CMPS[ITAL "a", ITAL "b"]])", 0, -1},
        // Runs inside a node with a kind of its own become its children.
        {"# **T**", 0, R"(DOC[H1[BOLD "T"]])", 0, -1},
        {"**a**\n\nx", 0, R"(DOC[PAR[BOLD "a"], PLN "x"])", 0, -1},
        {"- **a** b", 0, R"(DOC[UNLI[LI[CMPS[BOLD "a", PLN " b"]]]])", 0, -1},
        // A plain text that is one run is resolved again as that run.
        {"**a *b* c**", 0, R"(DOC[BOLD[PLN "a ", ITAL "b", PLN " c"]])", 0, -1},
        {"**a\\*b**", 0, R"(DOC[BOLD "a*b"])", 0, -1},
        // An unclosed marker leaves the node as it was, unless flag 4 keeps what resolved.
        {"*a* and **b", 0, R"(DOC[PLN "*a* and **b"])", kUnresolved, 1},
        {"*a* and **b", MarkupOptions::kKeepGoing, R"(DOC[CMPS[ITAL "a", PLN " and **b"]])", kUnresolved, 1},
        {"**b", 0, R"(DOC[PLN "**b"])", kUnresolved, 1},
        // The line after the node's, or after the enclosing one's for an item's text.
        {"x\n\n- 5 ** 2", 0, R"(DOC[PAR "x", UNLI[LI[PLN "5 ** 2"]]])", kUnresolved, 3},
        {"intro\n\n> 5 ** 2", 0, R"(DOC[PAR "intro", BLKQ[PLN "5 ** 2"]])", kUnresolved, 3},
        {"a ** b\n\nc ** d", MarkupOptions::kKeepGoing, R"(DOC[PAR "a ** b", PLN "c ** d"])", kUnresolved, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        markup_test::Parsed parsed = parseText(c.text, withFlags(c.flags));
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(parsed.result.status, c.status);
        EXPECT_EQ(parsed.result.line, c.line);
        EXPECT_EQ(parsed.result.column, c.line < 0 ? -1 : 0);
    }
}

// A quote's own parse resolves no emphasis; the outer one does it once over the whole tree.
TEST(MarkupEmphasis, QuotesAreResolvedWithTheWholeTree) {
    EXPECT_EQ(parseText("> *a* \\_b").tree, R"(DOC[BLKQ[CMPS[ITAL "a", PLN " _b"]]])");
}

}  // namespace
