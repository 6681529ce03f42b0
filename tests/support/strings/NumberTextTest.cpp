/*
 * Checks the conversions between text and numbers with two tables, one for parsing and one for
 * writing digits into a caller's buffer. A row picks the function through an enum, and the loop
 * passes the row's fields to it and compares the outcome. Marker values make missing and stray
 * writes visible: 99 stands in the out parameter before a parse, and '#' fills the output buffer
 * before a write. A new case is normally one more row, and the trace message names the row that
 * failed.
 */
#include "support/strings/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NumberText, ParseTable) {
    // The parsers part ways on trailing text: "12a" fails in kInteger, "7x" reads as 0 in kLoose,
    // "12px" reads as 12 in kAtoi, and " 2abc" succeeds with 2 in kLeading.
    enum Parser { kInteger, kUnsigned, kLoose, kAtoi, kLeading };
    struct Case {
        Parser parser;
        const char* text;
        int32_t base;     // kUnsigned only
        int32_t success;  // kInteger, kUnsigned, kLeading: the result; kLoose and kAtoi: unused
        int64_t value;    // what is stored (or returned); the untouched out on failure
    } cases[] = {
        {kInteger, "-12", 0, 1, -12},
        {kInteger, "+7", 0, 1, 7},
        {kInteger, "0", 0, 1, 0},
        {kInteger, "2147483647", 0, 1, INT32_MAX},
        {kInteger, "-2147483648", 0, 1, INT32_MIN},
        {kInteger, "2147483648", 0, 0, 99},
        {kInteger, "-2147483649", 0, 0, 99},
        {kInteger, "99999999999999999999", 0, 0, 99},
        {kInteger, "12a", 0, 0, 99},
        {kInteger, " 12", 0, 0, 99},
        {kInteger, "12 ", 0, 0, 99},
        {kInteger, "0x10", 0, 0, 99},
        {kInteger, "-", 0, 0, 99},
        {kInteger, "", 0, 0, 99},
        {kInteger, nullptr, 0, 0, 99},
        {kUnsigned, "4294967295", 10, 1, UINT32_MAX},
        {kUnsigned, "4294967296", 10, 0, 99},
        {kUnsigned, "0x1F", 0, 1, 31},
        {kUnsigned, "017", 0, 1, 15},
        {kUnsigned, "1F", 16, 1, 31},
        {kUnsigned, "ff", 16, 1, 255},
        {kUnsigned, "0x1f", 16, 1, 31},
        {kUnsigned, "z", 36, 1, 35},
        {kUnsigned, "102", 2, 0, 99},
        {kUnsigned, "101", 2, 1, 5},
        {kUnsigned, "-5", 16, 0, 99},    // a negated number does not wrap around
        {kUnsigned, "-1", 10, 0, 99},
        {kUnsigned, "+5", 10, 0, 99},    // bases up to 10 begin with a digit
        {kUnsigned, " 5", 0, 0, 99},
        {kUnsigned, "x10", 0, 0, 99},
        {kUnsigned, "12", 37, 0, 99},
        {kUnsigned, "12", -1, 0, 99},
        {kUnsigned, "12", 1, 0, 99},
        {kUnsigned, "", 10, 0, 99},
        {kUnsigned, nullptr, 10, 0, 99},
        {kLoose, "  -+7", 0, 0, 7},
        {kLoose, "-7", 0, 0, -7},
        {kLoose, "+7", 0, 0, 7},
        {kLoose, "\t\n 42", 0, 0, 42},
        {kLoose, "7x", 0, 0, 0},
        {kLoose, "7 ", 0, 0, 0},
        {kLoose, "+-7", 0, 0, 0},
        {kLoose, "-", 0, 0, 0},
        {kLoose, "", 0, 0, 0},
        {kLoose, nullptr, 0, 0, 0},
        {kLoose, "4294967297", 0, 0, 1},  // wraps like 32-bit arithmetic
        {kAtoi, " 500 ", 0, 0, 500},
        {kAtoi, "12px", 0, 0, 12},
        {kAtoi, "\t-7", 0, 0, -7},
        {kAtoi, "+3", 0, 0, 3},
        {kAtoi, "x", 0, 0, 0},
        {kAtoi, "-+7", 0, 0, 0},  // one sign only
        {kAtoi, "- 7", 0, 0, 0},
        {kAtoi, "", 0, 0, 0},
        {kAtoi, nullptr, 0, 0, 0},
        {kAtoi, "2147483648", 0, 0, INT32_MIN},  // wraps like 32-bit arithmetic
        {kAtoi, "4294967308x", 0, 0, 12},
        {kLeading, " 2abc", 0, 1, 2},
        {kLeading, "\t+3\n", 0, 1, 3},
        {kLeading, "-0", 0, 1, 0},
        {kLeading, "2147483647", 0, 1, INT32_MAX},
        {kLeading, "-2147483648x", 0, 1, INT32_MIN},
        {kLeading, "2147483648", 0, -1, 99},
        {kLeading, "-2147483649", 0, -1, 99},
        {kLeading, "99999999999999999999999", 0, -1, 99},  // no wrap, however long
        {kLeading, "x1", 0, 0, 99},
        {kLeading, "- 1", 0, 0, 99},
        {kLeading, "+-1", 0, 0, 99},
        {kLeading, "", 0, 0, 99},
        {kLeading, nullptr, 0, 0, 99},
    };
    for (const Case& c : cases) {
        // A null text is replaced in the trace because building a std::string from a null pointer
        // is undefined; the parser below still gets the null itself.
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " base " + std::to_string(c.base));
        switch (c.parser) {
            case kInteger: {
                // Starting at 99 shows whether a failed parse touched out: "2147483648" is one
                // past INT32_MAX, so its row expects the result 0 and the 99 still in place.
                int32_t out = 99;
                EXPECT_EQ(parseInteger(out, c.text), c.success);
                EXPECT_EQ(out, c.value);
                break;
            }
            case kUnsigned: {
                uint32_t out = 99;
                EXPECT_EQ(parseUnsignedInteger(out, c.text, c.base), c.success);
                // Both sides widen to int64_t for the comparison, so UINT32_MAX is compared as
                // 4294967295 and not as -1.
                EXPECT_EQ(out, c.value);
                break;
            }
            case kLoose:
                // No failure is reported here, so 0 means either a parsed zero or rejected text.
                // The overflow row is 2^32 + 1, whose low 32 bits leave 1.
                EXPECT_EQ(parseIntLoose(c.text), c.value);
                break;
            case kAtoi:
                // "4294967308x" is 2^32 + 12: the low 32 bits leave 12, and reading stops at the
                // x.
                EXPECT_EQ(parseIntAtoi(c.text), c.value);
                break;
            case kLeading: {
                int32_t out = 99;
                // There are three outcomes: 1 for a number in range, 0 when no digit follows the
                // optional blanks and sign, and -1 for a number that does not fit. Out changes
                // only with 1.
                EXPECT_EQ(scanLeadingInteger(out, c.text), c.success);
                EXPECT_EQ(out, c.value);
                break;
            }
        }
    }
}

TEST(NumberText, FormatTable) {
    enum Writer { k32, k64, kUnsigned64 };
    struct Case {
        Writer writer;
        int64_t value;
        uint64_t unsignedValue;
        int32_t base;
        // The size counts the terminator. 12345 in 4 bytes has room for three digits and keeps the
        // lowest ones, "345"; -12345 needs 1 + 5 + 1 = 7 bytes to show its sign.
        int32_t size;
        // A negative value has its sign in base 10, but bases 2 and 16 show the magnitude alone:
        // -5 in base 2 is "101". The refused bases 1 and 17 give an empty text.
        const char* expected;
    } cases[] = {
        {k64, -255, 0, 16, 32, "FF"},
        {k64, 12345, 0, 10, 4, "345"},
        {k64, -12345, 0, 10, 7, "-12345"},
        {k64, -12345, 0, 10, 6, "12345"},   // the digits come first
        {k64, -12345, 0, 10, 5, "2345"},  // no room for the sign
        {k64, -5, 0, 10, 3, "-5"},
        {k64, -5, 0, 2, 8, "101"},
        {k64, 0, 0, 10, 2, "0"},
        {k64, 0, 0, 10, 1, ""},
        {k64, 5, 0, 17, 8, ""},
        {k64, 5, 0, 1, 8, ""},
        {k64, INT64_MIN, 0, 10, 32, "-9223372036854775808"},
        {k64, INT64_MAX, 0, 16, 32, "7FFFFFFFFFFFFFFF"},
        {k32, INT32_MIN, 0, 10, 16, "-2147483648"},
        {k32, INT32_MIN, 0, 2, 40, "10000000000000000000000000000000"},
        {k32, 255, 0, 8, 8, "377"},
        {kUnsigned64, 0, UINT64_MAX, 10, 32, "18446744073709551615"},
        {kUnsigned64, 0, UINT64_MAX, 16, 32, "FFFFFFFFFFFFFFFF"},
        {kUnsigned64, 0, 0xABCDEF, 16, 3, "EF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " base " + std::to_string(c.base) + " size " + std::to_string(c.size));
        // This must stay larger than the largest size in the table, now 40, because the last check
        // in the loop reads buffer[c.size].
        char buffer[48];
        std::fill(buffer, buffer + sizeof buffer, '#');
        char* result = nullptr;
        switch (c.writer) {
            case k32: result = intToString(static_cast<int32_t>(c.value), buffer, c.base, c.size); break;
            case k64: result = int64ToString(c.value, buffer, c.base, c.size); break;
            case kUnsigned64: result = uint64ToString(c.unsignedValue, buffer, c.base, c.size); break;
        }
        // The start of the buffer comes back even when digits were cut or the base was refused.
        EXPECT_EQ(result, buffer);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], '#');  // nothing written beyond the size
    }
    // A size of 0 leaves no room even for a terminator, so the buffer must stay as it was.
    char untouched[2] = {'#', '#'};
    EXPECT_EQ(intToString(5, untouched, 10, 0), untouched);
    EXPECT_EQ(untouched[0], '#');
    EXPECT_EQ(int64ToString(5, nullptr, 10, 8), nullptr);
}

}  // namespace
