/*
 * Pins down the edge cases of the C string helpers: bounded copy, append and format, comparison,
 * and ASCII case folding. Most tests walk a table of inputs and expected results, with
 * SCOPED_TRACE naming the failing row. Buffers are filled with '#' first, so a write beyond the
 * permitted size shows up. The return values follow different conventions: copy and append count
 * the terminator, formatting does not. In the comparison functions a null text counts as an empty
 * one.
 */
#include "support/strings/CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The result is the number of bytes written including the NUL: "abcdef" into 4 bytes gives "abc"
// and 4. A null source acts like "", while a size of 0 or less writes nothing and returns 0.
TEST(CString, CopyBounded) {
    struct Case {
        const char* source;
        int32_t size;
        int32_t result;
        const char* written;  // null: the buffer is untouched
    } cases[] = {
        {"abcdef", 4, 4, "abc"},
        {"abc", 4, 4, "abc"},
        {"abc", 10, 4, "abc"},
        {"abcdef", 1, 1, ""},
        {"", 5, 1, ""},
        {nullptr, 5, 1, ""},
        {"abcdef", 0, 0, nullptr},
        {"abcdef", -3, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source ? c.source : "(null)") + " size " + std::to_string(c.size));
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(copyBounded(buffer, c.source, c.size), c.result);
        if (c.written) {
            EXPECT_STREQ(buffer, c.written);
            // For "abc" with size 10 this is buffer[4], so the rest of the buffer is not padded
            // with NULs as strncpy would do.
            EXPECT_EQ(buffer[std::strlen(c.written) + 1], '#');  // nothing past the terminator
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }
}

// The size is that of the whole buffer, not of the room left, and the result counts the appended
// characters plus the NUL. With "ab" in 6 bytes, 6 - 1 - 2 = 3 characters fit, giving 4. A full
// but terminated buffer gives 1, and one without a NUL within size gives 0.
TEST(CString, AppendBounded) {
    struct Case {
        const char* initial;
        const char* source;
        int32_t size;
        int32_t result;
        const char* expected;
    } cases[] = {
        {"ab", "xyz", 6, 4, "abxyz"},
        {"ab", "xyzw", 6, 4, "abxyz"},  // cut to size - 1 characters
        {"ab", "x", 6, 2, "abx"},
        {"abcde", "xyz", 6, 1, "abcde"},  // full: nothing appended
        {"", "xyz", 3, 3, "xy"},
        {"ab", nullptr, 6, 1, "ab"},
        {"abcde", "xyz", 5, 0, "abcde"},  // no NUL in the first 5 bytes
        {"ab", "xyz", 0, 0, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + " + " + (c.source ? c.source : "(null)") + " size " +
                     std::to_string(c.size));
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        std::strcpy(buffer, c.initial);
        EXPECT_EQ(appendBounded(buffer, c.source, c.size), c.result);
        // Also works for the row with size 5, because the NUL that strcpy placed at index 5 is
        // still there.
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(CString, AppendBoundedDoesNotReadPastAnUnterminatedBuffer) {
    // Exactly four bytes without a NUL, so the search for the end has to stop at size; otherwise
    // it would leave the array.
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(appendBounded(buffer, "x", 4), 0);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

// The result is the text's length without the NUL, or -1 when the text was cut. Ten characters
// need size 11; with size 10 nine characters and the NUL are kept.
TEST(CString, FormatToBuffer) {
    const char kSentinel = '#';
    struct Case {
        int32_t size;
        int32_t result;
        const char* kept;
    } cases[] = {
        {11, 10, "0123456789"},
        {10, -1, "012345678"},  // the whole text needed one byte more
        {2, -1, "0"},
        {1, -1, ""},
        {64, 10, "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[80];
        std::memset(buffer, kSentinel, sizeof(buffer));
        EXPECT_EQ(formatToBuffer(buffer, c.size, "%s%d", "01234", 56789), c.result);
        EXPECT_STREQ(buffer, c.kept);
        // Sizes in the table must stay below 80 for this index to be inside the buffer.
        EXPECT_EQ(buffer[c.size], kSentinel);  // never past size bytes
    }

    char buffer[4];
    std::memset(buffer, kSentinel, sizeof(buffer));
    // A size of 0 or less, or a null buffer, returns 0 without writing. An empty result returns 0
    // as well but does write the NUL, so 0 alone does not tell whether the buffer is terminated.
    EXPECT_EQ(formatToBuffer(buffer, 0, "abc"), 0);
    EXPECT_EQ(formatToBuffer(buffer, -5, "abc"), 0);
    EXPECT_EQ(formatToBuffer(nullptr, 4, "abc"), 0);
    EXPECT_EQ(buffer[0], kSentinel);
    EXPECT_EQ(formatToBuffer(buffer, 1, nullptr), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(formatToBuffer(buffer, 4, "%s", ""), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(CString, CompareStringsN) {
    struct Case {
        const char* a;
        const char* b;
        int32_t count;
        int sign;
    } cases[] = {
        {"abc", "abd", 2, 0},
        {"abc", "abd", 3, -1},
        {"abd", "abc", 3, 1},
        {"abc", "abc", 100, 0},
        {"a", "b", 0, -1},  // the first byte is always compared
        {"a", "a", 0, 0},
        {"ab", "abc", 5, -1},
        {"abc", "ab", 5, 1},
        {"\x80", "a", 1, -1},  // high bytes sort below ASCII
        {"a", "\xff", 1, 1},
        {"", "", 3, 0},
        {nullptr, "", 3, 0},
        {nullptr, "a", 3, -1},
    };
    for (const Case& c : cases) {
        // Only a is guarded against null here; a row with a null b would need the same guard,
        // since a std::string cannot be joined with a null pointer.
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + c.b + " count " + std::to_string(c.count));
        int32_t result = compareStringsN(c.a, c.b, c.count);
        // Reduces the result to -1, 0 or 1, as the table gives only the sign.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
    EXPECT_EQ(compareStringsN("abc", "abd", 3), 'c' - 'd');
    // The result is the plain difference of the first differing bytes taken as signed: -128 - 97 =
    // -225, which needs a type wider than a byte.
    EXPECT_EQ(compareStringsN("\x80", "a", 1), -128 - 'a');
    // Stops after the NUL of a: bytes behind it are not compared.
    const char a[] = {'a', '\0', 'x'};
    // The bytes after the NUL differ on purpose: going on to the third would give a result other
    // than 0.
    const char b[] = {'a', '\0', 'y'};
    EXPECT_EQ(compareStringsN(a, b, 3), 0);
}

TEST(CString, LowerCaseInPlace) {
    // An array and not a pointer to a literal, because the text is changed in place. Only A to Z
    // may change; '@' and '[' sit directly beside that range, and the UTF-8 bytes must survive as
    // they are.
    char text[] = "Hello WORLD 09_[]@Z\xc3\x84\xc3\xa4\x80\xff";
    lowerCaseInPlace(text);
    EXPECT_STREQ(text, "hello world 09_[]@z\xc3\x84\xc3\xa4\x80\xff");
    lowerCaseInPlace(nullptr);
}

// '@' (0x40) and '`' (0x60) differ only in bit 0x20, just like 'A' and 'a', so folding by that bit
// without checking for a letter would wrongly make them equal.
TEST(CString, EqualsIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"debug", "DEBUG", true},
        {"DeBuG", "dEbUg", true},
        {"debug", "debu", false},
        {"debu", "debug", false},
        {"@[`{", "@[`{", true},
        {"@", "`", false},  // neighbours of the letters do not fold
        {"[", "{", false},
        {"\xc3\x84", "\xc3\xa4", false},  // non-ASCII letters compare as they are
        {"", "", true},
        {nullptr, "", true},
        {nullptr, "a", false},
        {"a", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal);
    }
}

// An empty or null prefix matches any text, even a null one. A text shorter than the prefix does
// not match.
TEST(CString, StartsWithIgnoringCase) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    } cases[] = {
        {"group:Brand", "Group:", true}, {"GROUP:", "Group:", true}, {"Group", "Group:", false},
        {"Grou:p", "Group:", false},     {"anything", "", true},     {nullptr, "", true},
        {nullptr, "a", false},           {"a", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " / " + (c.prefix ? c.prefix : "(null)"));
        EXPECT_EQ(startsWithIgnoringCase(c.text, c.prefix), c.starts);
    }
}

// A count of 0 or less compares nothing and gives true, whereas compareStringsN still compares the
// first byte for 0. A count beyond the end, such as 1024, is harmless because comparison stops at
// the NUL.
TEST(CString, EqualsIgnoringCaseN) {
    struct Case {
        const char* a;
        const char* b;
        int32_t count;
        bool equal;
    } cases[] = {
        {"MyVarX", "myvarY", 5, true},   // only the first five bytes count
        {"MyVarX", "myvarY", 6, false},
        {"MyVar", "myvarY", 6, false},   // one text ends within the count
        {"MyVar", "MYVAR", 1024, true},
        {"@", "`", 1, false},
        {"a", "b", 0, true},             // nothing compared
        {"a", "b", -1, true},
        {nullptr, "", 3, true},
        {nullptr, "a", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)") + " over " +
                     std::to_string(c.count));
        EXPECT_EQ(equalsIgnoringCaseN(c.a, c.b, c.count), c.equal);
    }
}

}  // namespace
