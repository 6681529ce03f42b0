/*
 * Checks sets of byte values: building them from ranges, the shared printable and whitespace sets,
 * and matching a text against a set. Sets are judged by counting their members and probing single
 * bytes. Range bounds are ordered as signed bytes, while membership is asked with unsigned ones,
 * so the tables list both views.
 */
#include "support/strings/CharSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int32_t members(const CharSet& set) {
    int32_t n = 0;
    // The counter is wider than a byte, since an unsigned char would wrap before reaching 256 and
    // the loop would not end.
    for (int32_t c = 0; c < 256; ++c) n += set.contains(static_cast<unsigned char>(c)) ? 1 : 0;
    return n;
}

// As signed bytes, 255 and 0 are -1 and 0, neighbours, so that range has two members and not 256.
// Likewise 128 to 255 is -128 to -1, which gives 128 members.
TEST(CharSet, RangesCompareTheBoundsAsSignedBytes) {
    struct Case {
        int first;
        int last;
        int32_t members;
        int lowest;   // smallest member as an unsigned byte
        int highest;  // largest member as an unsigned byte
    } cases[] = {
        {32, 126, 95, 32, 126},
        {126, 32, 95, 32, 126},  // the order of the bounds does not matter
        {'a', 'a', 1, 'a', 'a'},
        {128, 127, 256, 0, 255},  // -128 to 127: everything
        {128, 255, 128, 128, 255},
        {255, 0, 2, 0, 255},  // -1 to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        CharSet set;
        set.add('!');  // replaced, not added to
        makeCharRange(set, static_cast<char>(c.first), static_cast<char>(c.last));
        EXPECT_EQ(members(set), c.members);
        EXPECT_TRUE(set.contains(static_cast<unsigned char>(c.lowest)));
        EXPECT_TRUE(set.contains(static_cast<unsigned char>(c.highest)));
    }
}

TEST(CharSet, SharedSets) {
    CharSet printable;
    getPrintableCharSet(printable);
    // 32 to 126 makes 95, and the 128 bytes from 128 upwards count as printable too, so UTF-8 text
    // passes. 127 stays out.
    EXPECT_EQ(members(printable), 95 + 128);
    EXPECT_TRUE(printable.contains(' '));
    EXPECT_TRUE(printable.contains('~'));
    EXPECT_TRUE(printable.contains(static_cast<unsigned char>(0xc3)));
    EXPECT_FALSE(printable.contains(static_cast<unsigned char>(127)));
    EXPECT_FALSE(printable.contains('\t'));
    EXPECT_FALSE(printable.contains('\0'));

    CharSet whitespace = getWhitespaceCharSet();
    EXPECT_EQ(members(whitespace), 6);
    for (char c : std::string(" \t\n\r\v\f")) EXPECT_TRUE(whitespace.contains(c));

    // Copies: changing one leaves the shared set alone.
    whitespace.add('x');
    EXPECT_FALSE(getWhitespaceCharSet().contains('x'));
    printable.add('\t');
    EXPECT_FALSE(getPrintableCharSet().contains('\t'));
}

// Mode 0 wants every byte of the text in the set, mode 1 every byte of the set in the text, mode 2
// no byte in common. Mode 3 agrees with mode 0 until the text or the set is empty or null: then 0
// and 1 give false, 2 and 3 give true.
TEST(CharSet, MatchModes) {
    struct Case {
        const char* text;
        const char* chars;
        bool expected[5];  // modes 0 to 3, and an unknown mode
    } cases[] = {
        {"abc", "abcd", {true, false, false, true, false}},
        {"abcd", "abc", {true, true, false, false, false}},
        {"abc", "xyz", {false, false, true, false, false}},
        {"aaa", "a", {true, true, false, true, false}},
        {"", "abc", {false, false, true, true, false}},
        {nullptr, "abc", {false, false, true, true, false}},
        {"abc", "", {false, false, true, true, false}},
        {"abc", nullptr, {false, false, true, true, false}},
        {"\xc3\xa9", "\xc3\xa9", {true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        for (int32_t mode = 0; mode < 5; ++mode) {
            // The fifth column asks for mode 9, which is unknown and gives false for every row.
            int32_t asked = mode < 4 ? mode : 9;
            SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + (c.chars ? c.chars : "(null)") +
                         " mode " + std::to_string(asked));
            EXPECT_EQ(matchCharSet(c.text, c.chars, asked), c.expected[mode]);
        }
    }

    CharSet empty;
    // The bit-set form has no such rule for empty input: an empty set is wholly contained in any
    // text, 'a' lies outside it, and a null text has no byte that could.
    EXPECT_TRUE(matchCharSetBits("abc", empty, kMatchAllOfSet));
    EXPECT_FALSE(matchCharSetBits("abc", empty, kMatchOnlySet));
    EXPECT_TRUE(matchCharSetBits(nullptr, empty, kMatchOnlySet));
}

}  // namespace
