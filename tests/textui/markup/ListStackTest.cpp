/*
 * Pins how list items are lettered past z, and that the width reported for a marker agrees with
 * the marker written. The static letter functions are checked by index first, then a real list is
 * driven through 703 items, far enough to reach three letters.
 */
#include "textui/markup/ListStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "support/strings/StringBuilder.h"
#include "textui/markup/OGMTranslator.h"

namespace {

// A null c_str() counts as no letters, since a std::string cannot be built from null.
std::string lettersOf(int32_t index, char first) {
    StringBuilder out("");
    ListStack::appendLetters(out, index, first);
    return out.c_str() != nullptr ? out.c_str() : "";
}

// Lettered items go on past z as spreadsheet columns do, and the marker's width with them.
TEST(ListStack, LettersGoOnPastZ) {
    const struct {
        int32_t index;
        const char* letters;
    } cases[] = {
        {0, "a"},     {25, "z"},      {26, "aa"},     {51, "az"},         {52, "ba"},  {701, "zz"},
        {702, "aaa"}, {18277, "zzz"}, {18278, "aaaa"}, {INT32_MAX, "fxshrxx"}, {-1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(lettersOf(c.index, 'a'), c.letters);
        std::string capitals = c.letters;
        for (char& letter : capitals) letter = static_cast<char>(letter - 'a' + 'A');
        EXPECT_EQ(lettersOf(c.index, 'A'), capitals);
        // Index -1 writes no letters but still counts as 1, hence the max.
        EXPECT_EQ(ListStack::letterCount(c.index), std::max<int32_t>(static_cast<int32_t>(capitals.size()), 1));
    }

    ListStack lists('-');
    lists.push(OGMTranslator::kLetters);
    EXPECT_EQ(lists.markerWidth(), 3) << "before the first item";
    StringBuilder markers("");
    for (int32_t item = 1; item <= 703; ++item) {
        ASSERT_TRUE(lists.writeMarker(markers));
        // Letters plus the two characters of ". ", so item 27, "aa. ", is 4 wide.
        const int32_t expected = item <= 26 ? 3 : item <= 702 ? 4 : 5;
        ASSERT_EQ(lists.markerWidth(), expected) << item;
    }
    const std::string written = markers.c_str();
    EXPECT_EQ(written.substr(0, 6), "a. b. ");
    EXPECT_EQ(written.substr(written.size() - 13), "zy. zz. aaa. ");
}

}  // namespace
