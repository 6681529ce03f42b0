/*
 * Checks the in-place text edits, the extraction between two delimiters, the replacement of
 * several strings at once and the sort of its matches, mostly against tables of expected results.
 * The editing calls change the caller's characters, so a row is first copied into a std::string
 * and later compared as a C string, because the std::string keeps its old size when the text
 * inside gets shorter. Calls that fill a String mostly start from one with stale content and must
 * return that same object. Near the end, allocations are made to fail one after the other to show
 * that a replacement is either whole or null.
 */
#include "support/strings/TextEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/ShownString.h"
#include "support/Memory.h"
#include "support/strings/CharSet.h"

namespace {

using ostra_test::shown;

TEST(TextEditing, RemoveCharacter) {
    struct Case {
        const char* text;
        char c;
        // Limits the removals, counted from the left: with 2, "a,b,,c" loses the comma after a and
        // the first of the pair, which gives "ab,c". -1 sets no limit and 0 removes nothing.
        int32_t maxCount;
        const char* expected;
        int32_t removed;
    } cases[] = {
        {"a,b,,c", ',', -1, "abc", 3},
        {"a,b,,c", ',', 2, "ab,c", 2},
        {"a,b,,c", ',', 0, "a,b,,c", 0},
        {",,,", ',', -1, "", 3},
        {"abc", ',', -1, "abc", 0},
        {"abc", '\0', -1, "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string buffer = c.text;
        EXPECT_EQ(removeCharacter(buffer.data(), c.c, c.maxCount), c.removed);
        EXPECT_STREQ(buffer.c_str(), c.expected);
    }
    // A null text gives -1, so it can be told from a text without the character, which gives 0.
    EXPECT_EQ(removeCharacter(nullptr, ',', -1), -1);
}

TEST(TextEditing, CollapseCharRuns) {
    CharSet whitespace = getWhitespaceCharSet();
    CharSet digits;
    makeCharRange(digits, '0', '9');
    struct Case {
        const char* text;
        // '\0' stands for no particular character. Without a set, each run of equal characters
        // then shrinks to one, so "aabbbcaa" becomes "abca" with 4 removed. With a set, its
        // members go wherever they stand, so "ab12c3" loses its three digits.
        char c;
        // Null collapses runs of c itself. Otherwise the members of the set that touch c on one
        // side are removed: in "a9\123" the digits behind the backslash go, while the 9 in front
        // of it stays.
        const CharSet* set;
        // Chooses the side of c that is cleaned when there is a set. Without one, the two
        // "aabbbcaa" rows show the same text and count for both directions.
        bool backward;
        const char* expected;
        int32_t removed;
    } cases[] = {
        {"a\\\\\\b\\", '\\', nullptr, false, "a\\b\\", 2},
        {"x//y//", '/', nullptr, true, "x/y/", 2},
        {"a  \\  b \\", '\\', &whitespace, true, "a\\  b\\", 3},  // blanks in front of each backslash
        {"a  \\  b \\", '\\', &whitespace, false, "a  \\b \\", 2},  // blanks behind it
        {"aabbbcaa", '\0', nullptr, false, "abca", 4},
        {"aabbbcaa", '\0', nullptr, true, "abca", 4},
        {"ab12c3", '\0', &digits, false, "abc", 3},
        {"a9\\123", '\\', &digits, false, "a9\\", 3},
        {"abc", '\\', nullptr, false, "abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.backward ? " backward" : " forward"));
        std::string buffer = c.text;
        EXPECT_EQ(collapseCharRuns(buffer.data(), c.c, c.set, c.backward), c.removed);
        EXPECT_STREQ(buffer.c_str(), c.expected);
    }
    char empty[] = "";
    // An empty text counts as no input and gives -1 like null does. A text that was scanned and
    // left unchanged gives 0, as in the "abc" row.
    EXPECT_EQ(collapseCharRuns(empty, '\\', nullptr, false), -1);
    EXPECT_EQ(collapseCharRuns(nullptr, '\\', nullptr, true), -1);
}

TEST(TextEditing, RemoveEscapes) {
    struct Case {
        const char* text;
        // An escape character is dropped only when the character behind it is in this list. At the
        // end of the text, or with an empty list, it stays. The scan moves past the protected
        // character, so four backslashes are two pairs and become two.
        const char* escapable;
        const char* expected;
        int32_t removed;
    } cases[] = {
        {"a\\\\b", "\\\"", "a\\b", 1},                    // two backslashes become one
        {"say \\\"hi\\\"", "\"\\", "say \"hi\"", 2},
        {"\\\\\\\"", "\\\"", "\\\"", 2},                  // the kept backslash escapes nothing
        {"\\\\\\\\", "\\", "\\\\", 2},
        {"\\n\\t", "\"", "\\n\\t", 0},                     // not escapable: copied
        {"end\\", "\\", "end\\", 0},
        {"a\\b", "", "a\\b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string buffer = c.text;
        EXPECT_EQ(removeEscapes(buffer.data(), '\\', c.escapable), c.removed);
        EXPECT_STREQ(buffer.c_str(), c.expected);
    }
    EXPECT_EQ(removeEscapes(nullptr, '\\', "\\"), -1);
}

TEST(TextEditing, TrimWhitespace) {
    struct Case {
        const char* text;
        const char* expected;
        // Counts both ends together. In the first row two leading blanks plus the blank, tab,
        // carriage return and line feed at the end make 6, of which trimTrailingWhitespace removes
        // the last 4. The blank between a and b is kept.
        int32_t removed;
        const char* trailingCut;  // what trimTrailingWhitespace leaves
        int32_t trailingRemoved;
    } cases[] = {
        {"  a b \t\r\n", "a b", 6, "  a b", 4},
        {"\v\fx", "x", 2, "\v\fx", 0},
        {"   ", "", 3, "", 3},
        {"x", "x", 0, "x", 0},
        {"", "", 0, "", 0},
        {"\tC:\\a b\t\t", "C:\\a b", 3, "\tC:\\a b", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string buffer = c.text;
        EXPECT_EQ(trimWhitespace(buffer.data()), c.removed);
        EXPECT_STREQ(buffer.c_str(), c.expected);
        // The first trim has already changed the buffer, so it is filled again before the second
        // function is tried.
        buffer = c.text;
        EXPECT_EQ(trimTrailingWhitespace(buffer.data()), c.trailingRemoved);
        EXPECT_STREQ(buffer.c_str(), c.trailingCut);
    }
    // Null gives 0 here, the same as an empty text, unlike the -1 of removeCharacter,
    // collapseCharRuns and removeEscapes.
    EXPECT_EQ(trimWhitespace(nullptr), 0);
    EXPECT_EQ(trimTrailingWhitespace(nullptr), 0);
}

// The cut runs from behind the first opening character to the last closing one, so "a(b(c)d)e"
// gives "b(c)d". A delimiter that is absent moves the cut to that end of the text: "(x" and "x)"
// both give "x". The call fails when the closing character comes first, or when a single quote
// would have to serve as both.
TEST(TextEditing, ExtractBetween) {
    struct Case {
        const char* text;
        char opening;
        char closing;
        // Includes the terminator: a size of 4 keeps three characters, "bcd" out of "bcdef", and
        // the call still returns true.
        int32_t size;
        bool found;
        const char* expected;
    } cases[] = {
        {"a(b)c", '(', ')', 16, true, "b"},
        {"a)b(c", '(', ')', 16, false, ""},
        {"abc", '(', ')', 16, true, "abc"},
        {"abc", '\0', '\0', 16, true, "abc"},
        {"a(b(c)d)e", '(', ')', 16, true, "b(c)d"},
        {"a(bcdef)", '(', ')', 4, true, "bcd"},
        {"(x", '(', ')', 16, true, "x"},
        {"x)", '(', ')', 16, true, "x"},
        {"()", '(', ')', 16, true, ""},
        {"\"quoted\"", '"', '"', 16, true, "quoted"},
        {"one \" only", '"', '"', 16, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[16];
        // Fills the buffer with a visible mark, so that the empty text expected in the rows
        // without a result must have been written by the call.
        std::fill(buffer, buffer + sizeof buffer, '#');
        EXPECT_EQ(extractBetween(c.text, c.opening, c.closing, buffer, c.size), c.found);
        EXPECT_STREQ(buffer, c.expected);

        String out("stale");
        String& result = extractBetweenString(out, c.text, c.opening, c.closing);
        EXPECT_EQ(&result, &out);
        ASSERT_NE(out.c_str(), nullptr);
        // The String form takes no size, so the row that is cut to three characters has no
        // expected text for it.
        if (c.size == 16) {
            EXPECT_STREQ(out.c_str(), c.expected);
        }
    }
    char buffer[4] = "###";
    EXPECT_FALSE(extractBetween(nullptr, '(', ')', buffer, 4));
    EXPECT_FALSE(extractBetween("a(b)", '(', ')', buffer, 0));
    EXPECT_FALSE(extractBetween("a(b)", '(', ')', nullptr, 4));
    // Null text, size 0 and null output are refused before anything is written. This differs from
    // a failed search, which leaves an empty text in the buffer.
    EXPECT_STREQ(buffer, "###");
    String fromNull;
    extractBetweenString(fromNull, nullptr, '(', ')');
    ASSERT_NE(fromNull.c_str(), nullptr);
    EXPECT_STREQ(fromNull.c_str(), "");
    String self("<inner>");
    // The source text is the content of the output itself, so it has to be read before that
    // content is released or replaced.
    extractBetweenString(self, self.c_str(), '<', '>');
    EXPECT_EQ(shown(self), "inner");
}

GrowableArray<StringPair> makePairs(const std::vector<std::pair<const char*, const char*>>& list) {
    GrowableArray<StringPair> pairs;
    for (const auto& p : list) {
        StringPair pair;
        pair.first.assign(p.first);
        pair.second.assign(p.second);
        // EXPECT_TRUE rather than ASSERT_TRUE, because the fatal form works only in functions that
        // return void.
        EXPECT_TRUE(pairs.append(pair));
    }
    return pairs;
}

// The expected texts follow one rule: occurrences are found in the original text for each pair on
// its own, ordered by position and then by list order, and all of them are replaced. Copying
// resumes behind the furthest end reached so far. In "abcd" with "abc" and "b", X is written for 0
// to 3 and Y for the b inside it. The end stays at 3, so only d follows; falling back to 2 would
// bring the c out again.
TEST(TextEditing, ReplaceStrings) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::pair<const char*, const char*>> pairs;
        const char* expected;
    } cases[] = {
        {"overlapping occurrences both replace", "abcd", {{"ab", "X"}, {"bc", "Y"}}, "XYd"},
        {"same in the other list order", "abcd", {{"bc", "Y"}, {"ab", "X"}}, "XYd"},
        {"tie: list order, first pair first", "abc", {{"a", "1"}, {"ab", "2"}}, "12c"},
        {"tie: list order, other way round", "abc", {{"ab", "2"}, {"a", "1"}}, "21c"},
        {"occurrence inside a longer one", "abcd", {{"abc", "X"}, {"b", "Y"}}, "XYd"},
        {"no occurrences", "plain text", {{"zz", "y"}}, "plain text"},
        {"several of one", "a.b.c.", {{".", "::"}}, "a::b::c::"},
        {"search resumes behind the occurrence", "aaaaa", {{"aa", "b"}}, "bba"},
        {"replacements are not searched", "ab", {{"a", "b"}, {"b", "c"}}, "bc"},
        {"escaping", "x&y<z", {{"&", "&amp;"}, {"<", "&lt;"}}, "x&amp;y&lt;z"},
        {"null replacement deletes", "a-b-c", {{"-", nullptr}}, "abc"},
        {"empty and null searches take no part", "abc", {{"", "X"}, {nullptr, "Y"}, {"b", "B"}}, "aBc"},
        {"everything replaced by nothing", "aaa", {{"a", ""}}, ""},
        {"empty text", "", {{"a", "b"}}, ""},
        {"bytes, not characters", "caf\xc3\xa9", {{"\xc3\xa9", "e"}}, "cafe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrowableArray<StringPair> pairs = makePairs(c.pairs);
        String out("stale");
        String& result = replaceStrings(out, c.text, pairs);
        EXPECT_EQ(&result, &out);
        EXPECT_EQ(shown(out), c.expected);
        // The result has to be a copy of its own, also in the row where nothing matches.
        EXPECT_NE(out.c_str(), c.text);
    }
    GrowableArray<StringPair> pairs = makePairs({{"a", "b"}});
    String out("stale");
    replaceStrings(out, nullptr, pairs);
    // A null text gives a null handle and drops the stale content, while the empty text in the
    // table gives an empty string.
    EXPECT_EQ(out.c_str(), nullptr);
    replaceStrings(out, "abc", GrowableArray<StringPair>());
    EXPECT_EQ(shown(out), "abc");
}

TEST(TextEditing, ReplaceStringsGivesTheWholeResultOrNone) {
    // "$" also occurs at the start of "$a" and "$b", so each repeat below has six occurrences with
    // two ties in position, 240 in all.
    GrowableArray<StringPair> pairs = makePairs({{"$a", "alpha"}, {"$b", "beta"}, {"$", "dollar"}});
    std::string text;
    for (int i = 0; i < 40; ++i) text += "$a.$b.$$";
    String expected;
    replaceStrings(expected, text.c_str(), pairs);
    ASSERT_NE(expected.c_str(), nullptr);
    bool completed = false;
    // The nth allocation fails and n grows by one per round, so each allocation of the call gets
    // its turn. A countdown still above 0 after the call means that it needed fewer than n, and
    // the loop ends. The bound of 64 stops the loop if that never happens.
    for (int32_t n = 1; n < 64 && !completed; ++n) {
        SCOPED_TRACE(n);
        String out;
        {
            ScopedAllocationFailure failure(n);
            replaceStrings(out, text.c_str(), pairs);
            // Has to be read inside the block, while the failure object is still alive.
            completed = allocationsUntilFailure() > 0;
        }
        // A null handle is an accepted outcome of a failed allocation, a partial text is not.
        if (out.c_str() != nullptr) {
            EXPECT_STREQ(out.c_str(), expected.c_str());
        }
        if (completed) {
            EXPECT_NE(out.c_str(), nullptr);
        }
    }
    EXPECT_TRUE(completed);
}

TEST(TextEditing, SortMatchesOrdersByPositionThenPair) {
    std::mt19937 random(7);
    std::vector<ReplacementMatch> all;
    for (int32_t position = 0; position < 300; ++position) {
        for (int32_t pair = 0; pair < 4; ++pair) {
            // Each combination of position and pair is added at most once, so no two matches are
            // equal and there is just one correct order, whether or not the sort is stable.
            if (random() % 2 == 0) all.push_back(ReplacementMatch{position, pair});
        }
    }
    std::shuffle(all.begin(), all.end(), random);
    GrowableArray<ReplacementMatch> matches;
    for (const ReplacementMatch& m : all) ASSERT_TRUE(matches.append(m));

    auto before = [](const ReplacementMatch& a, const ReplacementMatch& b) {
        return a.position < b.position || (a.position == b.position && a.pair < b.pair);
    };
    // A part only: what lies outside stays where it was.
    int32_t last = matches.count() - 6;
    // Both bounds are inclusive, which is why std::sort below gets last + 1. With last at count -
    // 6, five elements at each end must keep their shuffled places.
    sortMatches(matches, 5, last);
    std::vector<ReplacementMatch> expected = all;
    std::sort(expected.begin() + 5, expected.begin() + last + 1, before);
    for (int32_t i = 0; i < matches.count(); ++i) {
        ASSERT_EQ(matches[i].position, expected[i].position) << i;
        ASSERT_EQ(matches[i].pair, expected[i].pair) << i;
    }
    for (int32_t count : {0, 1, 2, 9, 10, 11}) {
        GrowableArray<ReplacementMatch> small;
        // Falling i gives distinct matches in exactly reversed order: a count of 3 appends (1,1),
        // (1,0) and (0,1).
        for (int32_t i = count; i > 0; --i) ASSERT_TRUE(small.append(ReplacementMatch{i / 2, i % 2}));
        // For a count of 0 the last index is -1, which has to be taken as an empty range.
        sortMatches(small, 0, small.count() - 1);
        for (int32_t i = 1; i < small.count(); ++i) EXPECT_TRUE(before(small[i - 1], small[i])) << count;
    }
}

}  // namespace
