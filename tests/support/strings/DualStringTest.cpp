/*
 * Checks a holder that borrows a text as UTF-8 or UTF-16 and converts it to the other form on
 * first request, keeping the result for later calls. Pointer comparisons show what is borrowed or
 * reused, and AllocationCounter shows when a conversion really happens. Armed allocation failures
 * show that a failed conversion is not remembered. The borrowed text has to outlive the holder, as
 * no copy of it is made.
 */
#include "support/strings/DualString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "support/Memory.h"

namespace {

using U16 = std::u16string;

// Counts the allocations an operation makes through the heap's failure hook, armed far enough
// ahead that nothing fails.
class AllocationCounter {
public:
    AllocationCounter() : failure_(kFarAhead) {}
    // The hook counts down from kFarAhead, so the difference is the number of allocations since
    // construction. Memory taken by the std strings in the checks does not show up in it.
    int32_t made() const { return kFarAhead - allocationsUntilFailure(); }

private:
    static constexpr int32_t kFarAhead = 1000000;
    ScopedAllocationFailure failure_;
};

TEST(DualString, FromUtf8ConvertsOnFirstRequestOnly) {
    // The last byte, 0xE9, is not valid UTF-8 by itself. It becomes the pair DBC0 DCE9, which is
    // U+1000E9 and carries the byte in its low bits, so it is not lost.
    const char* text = "C:\\Program Files\\caf\xC3\xA9\xE9";
    DualString holder = DualString::fromUtf8(text);
    EXPECT_EQ(holder.utf8(), text);  // borrowed, not copied

    AllocationCounter counter;
    const char16_t* wide = holder.wide();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(U16(wide), (U16(u"C:\\Program Files\\caf\u00E9") + U16{0xDBC0, 0xDCE9}));
    EXPECT_EQ(counter.made(), 1);
    EXPECT_EQ(holder.wide(), wide);
    // 20 ASCII characters, one unit for the accented letter, two for the stray byte and one for
    // the NUL.
    EXPECT_EQ(holder.wideLength(), 24);
    EXPECT_EQ(holder.utf8(), text);
    EXPECT_EQ(counter.made(), 1);
}

TEST(DualString, FromWideConvertsOnFirstRequestOnly) {
    // The pair DBC0 DCE9 turns back into the single byte 0xE9, whereas the ordinary pair D83D DE00
    // becomes four UTF-8 bytes.
    const char16_t wide[] = {'d', 0x00E9, 0xDBC0, 0xDCE9, 0xD83D, 0xDE00, 0};
    DualString holder = DualString::fromWide(wide);
    EXPECT_EQ(holder.wide(), wide);
    EXPECT_EQ(holder.wideLength(), 7);

    AllocationCounter counter;
    const char* utf8 = holder.utf8();
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8), "d\xC3\xA9\xE9\xF0\x9F\x98\x80");
    EXPECT_EQ(holder.utf8(), utf8);
    String copy = holder.toString();
    EXPECT_STREQ(copy.c_str(), utf8);
    EXPECT_EQ(counter.made(), 3);  // the conversion, then the String's block and buffer
    EXPECT_EQ(holder.wide(), wide);
}

TEST(DualString, FromStringBorrowsTheCharacters) {
    String text("abc");
    DualString holder = DualString::fromString(text);
    EXPECT_EQ(holder.utf8(), text.c_str());
    EXPECT_EQ(U16(holder.wide()), u"abc");

    // An empty string is not a missing one: it converts to a buffer with only a NUL, so the length
    // is 1 and not 0.
    String empty("");
    DualString overEmpty = DualString::fromString(empty);
    ASSERT_NE(overEmpty.wide(), nullptr);
    EXPECT_EQ(overEmpty.wide()[0], 0);
    EXPECT_EQ(overEmpty.wideLength(), 1);
}

TEST(DualString, WideLengthMeasuresWithoutConverting) {
    DualString holder = DualString::fromUtf8("\xF0\x9F\x98\x80");
    AllocationCounter counter;
    // Two surrogates and the NUL, counted from the UTF-8 bytes without allocating.
    EXPECT_EQ(holder.wideLength(), 3);
    EXPECT_EQ(counter.made(), 0);
    ASSERT_NE(holder.wide(), nullptr);
    EXPECT_EQ(holder.wideLength(), 3);
}

TEST(DualString, EmptyHoldersGiveNull) {
    DualString holders[] = {DualString(), DualString::fromUtf8(nullptr), DualString::fromString(String()),
                            DualString::fromWide(nullptr)};
    for (DualString& holder : holders) {
        AllocationCounter counter;
        EXPECT_EQ(holder.wide(), nullptr);
        EXPECT_EQ(holder.utf8(), nullptr);
        EXPECT_EQ(holder.wideLength(), 0);
        EXPECT_EQ(holder.toString().c_str(), nullptr);
        char narrow[2] = {'#', '#'};
        // Copying from an empty holder does not even write a NUL, so the caller's buffer keeps its
        // old content.
        holder.copyUtf8(narrow, 2);
        EXPECT_EQ(narrow[0], '#');
        char16_t wide[2] = {u'#', u'#'};
        holder.copyWide(wide, 2);
        EXPECT_EQ(wide[0], u'#');
        EXPECT_EQ(counter.made(), 0);
    }
}

TEST(DualString, FailedConversionGivesNullAndIsTriedAgain) {
    DualString fromUtf8 = DualString::fromUtf8("abc");
    DualString fromWide = DualString::fromWide(u"abc");
    {
        // Makes the very next allocation fail, until the scope ends.
        ScopedAllocationFailure failure(1);
        EXPECT_EQ(fromUtf8.wide(), nullptr);
    }
    {
        ScopedAllocationFailure failure(1);
        EXPECT_EQ(fromWide.utf8(), nullptr);
    }
    {
        ScopedAllocationFailure failure(1);
        // The earlier failure left no UTF-8 form behind, so toString has to convert first and
        // fails there, giving a null String.
        EXPECT_EQ(fromWide.toString().c_str(), nullptr);
    }
    ASSERT_NE(fromUtf8.wide(), nullptr);
    EXPECT_EQ(U16(fromUtf8.wide()), u"abc");
    ASSERT_NE(fromWide.utf8(), nullptr);
    EXPECT_STREQ(fromWide.utf8(), "abc");
}

// The capacity includes the NUL. A cut on the borrowed side may split a character: with capacity 3
// the UTF-8 copy keeps 'a' and the lone byte F0. The converted copy drops the pair instead, as
// 'a', two surrogates and the NUL would need 4 units.
TEST(DualString, CopiesCutToTheCapacity) {
    struct Case {
        const char* name;
        DualString holder;
        int32_t capacity;
        std::string utf8;
        U16 wide;
    };
    Case cases[] = {
        // Own side: copied unit by unit or byte by byte.
        {"utf8 side, room to spare", DualString::fromUtf8("abc\xE2\x82\xAC"), 16, "abc\xE2\x82\xAC", u"abc\u20AC"},
        {"utf8 side, cut", DualString::fromUtf8("abcdef"), 4, "abc", u"abc"},
        {"wide side, cut", DualString::fromWide(u"abcdef"), 3, "ab", u"ab"},
        // Other side: converted, so a character is written whole or not at all.
        {"converted to utf8, euro does not fit", DualString::fromWide(u"a\u20AC"), 4, "a", u"a\u20AC"},
        {"converted to wide, pair does not fit", DualString::fromUtf8("a\xF0\x9F\x98\x80"), 3, "a\xF0",
         u"a"},
        {"capacity 1", DualString::fromUtf8("abc"), 1, "", u""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        char narrow[32];
        std::fill(std::begin(narrow), std::end(narrow), '#');
        c.holder.copyUtf8(narrow, c.capacity);
        EXPECT_EQ(std::string(narrow), c.utf8);
        // The first element behind the capacity must be untouched; capacities in the table
        // therefore stay below 32.
        EXPECT_EQ(narrow[c.capacity], '#');

        char16_t wide[32];
        std::fill(std::begin(wide), std::end(wide), u'#');
        c.holder.copyWide(wide, c.capacity);
        EXPECT_EQ(U16(wide), c.wide);
        EXPECT_EQ(wide[c.capacity], u'#');
    }

    // Capacity 0 leaves no room for a NUL, so nothing is written, unlike capacity 1, which gives
    // an empty text.
    DualString holder = DualString::fromUtf8("abc");
    char narrow[1] = {'#'};
    holder.copyUtf8(narrow, 0);
    EXPECT_EQ(narrow[0], '#');
    char16_t wide[1] = {u'#'};
    holder.copyWide(wide, 0);
    EXPECT_EQ(wide[0], u'#');
}

TEST(DualString, MovedHolderKeepsItsConversion) {
    DualString first = DualString::fromUtf8("abc");
    const char16_t* wide = first.wide();
    DualString second(std::move(first));
    EXPECT_EQ(second.wide(), wide);
    // The conversion went over to second with its buffer, and first is left as an empty holder.
    EXPECT_EQ(first.wide(), nullptr);

    DualString third = DualString::fromWide(u"xyz");
    // Forces a conversion, so that third owns a buffer when it is assigned to.
    ASSERT_NE(third.utf8(), nullptr);
    third = std::move(second);  // frees third's own copy
    EXPECT_EQ(third.wide(), wide);
    EXPECT_EQ(U16(third.wide()), u"abc");
}

}  // namespace
