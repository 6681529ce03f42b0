/*
 * Exercises a text builder that keeps a growing, terminated buffer, from its construction settings
 * through growth and the append family to failed allocations. Capacity has to cover the length
 * plus a terminator, growth goes in whole blocks with an optional factor on the old capacity, and
 * an append that cannot get memory changes nothing. The buffer may belong to the caller at first;
 * the flags record this, and once the text outgrows it the builder moves to heap memory of its
 * own. Allocation failures are injected by a ScopedAllocationFailure placed around the call under
 * test.
 */
#include "support/strings/StringBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/Memory.h"
#include "support/strings/CharSet.h"

namespace {

// Copies by length() and not up to the first NUL, so a length that disagrees with the text shows
// up in comparisons. "(none)" keeps a builder without a buffer apart from one holding an empty
// text.
std::string text(const StringBuilder& b) {
    return b.c_str() != nullptr ? std::string(b.c_str(), static_cast<size_t>(b.length())) : std::string("(none)");
}

TEST(StringBuilder, BlockSizeAndGrowthFactorAreClamped) {
    // Block sizes are held between 16 and 2^30. A factor of 1 or less could not enlarge anything
    // and becomes 0, as does NaN, which fails ordinary comparisons; 5000 is cut to 1024.
    struct Case {
        int64_t blockSize;
        float factor;
        int64_t expectedBlockSize;
        float expectedFactor;
    } cases[] = {
        {5, 1.7f, 16, 1.7f},
        {16, 0.0f, 16, 0.0f},
        {-3, 0.5f, 16, 0.0f},
        {17, 1.0f, 17, 0.0f},
        {int64_t{1} << 30, 1024.0f, int64_t{1} << 30, 1024.0f},
        {int64_t{1} << 31, 5000.0f, int64_t{1} << 30, 1024.0f},
        {128, std::nanf(""), 128, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blockSize) + ", " + std::to_string(c.factor));
        StringBuilder made(c.blockSize, c.factor);
        EXPECT_EQ(made.getBlockSize(), c.expectedBlockSize);
        EXPECT_EQ(made.growthFactor(), c.expectedFactor);
        // Construction only stores the settings; the first buffer comes with the first growth.
        EXPECT_EQ(made.c_str(), nullptr);
        EXPECT_EQ(made.capacity(), 0);

        // The starting values 1000 and 2.0 match no expected value in the table, so a setter that
        // did nothing would fail in each row.
        StringBuilder set(1000, 2.0f);
        set.setBlockSize(c.blockSize);
        set.setGrowthFactor(c.factor);
        EXPECT_EQ(set.getBlockSize(), c.expectedBlockSize);
        EXPECT_EQ(set.growthFactor(), c.expectedFactor);
    }
}

TEST(StringBuilder, GrowthSequence) {
    struct Case {
        const char* name;
        int64_t blockSize;
        float factor;
        int64_t characters;  // appended one at a time
        std::vector<int64_t> capacities;
    } cases[] = {
        // The error-chain rendering's builder: whole blocks, then at least 1.7 times the capacity.
        {"128 with factor 1.7", 128, 1.7f, 1000, {128, 256, 512, 896, 1536}},
        {"16 without factor", 16, 0.0f, 40, {16, 32, 48}},
        {"100 without factor", 100, 0.0f, 250, {100, 200, 300}},
        {"16 with factor 2", 16, 2.0f, 100, {16, 32, 64, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringBuilder b(c.blockSize, c.factor);
        std::vector<int64_t> seen;
        for (int64_t i = 0; i < c.characters; ++i) {
            b.appendChar(static_cast<char>('a' + i % 26));
            // Records a capacity only when it changes, which turns 1000 single appends into the
            // short list of growth steps.
            if (seen.empty() || seen.back() != b.capacity()) seen.push_back(b.capacity());
            // The extra 1 is the terminator, which must fit inside the capacity after each append.
            ASSERT_LE(b.length() + 1, b.capacity());
        }
        EXPECT_EQ(seen, c.capacities);
        ASSERT_EQ(b.length(), c.characters);
        // Growth may move the text, so the whole content is compared again after the last step,
        // not just its length.
        for (int64_t i = 0; i < c.characters; ++i) ASSERT_EQ(b.c_str()[i], 'a' + i % 26);
        EXPECT_EQ(b.c_str()[c.characters], '\0');
    }
}

TEST(StringBuilder, SingleGrowthsOfTheFirstAppend) {
    StringBuilder one(16, 0.0f);
    one.appendChar('x');
    EXPECT_EQ(one.capacity(), 16);

    StringBuilder sixteen(16, 0.0f);
    sixteen.append("0123456789abcdef");  // 17 bytes needed
    EXPECT_EQ(sixteen.capacity(), 32);

    // The factor applies to the old capacity, so a large first need is met exactly in blocks.
    StringBuilder large(16, 2.0f);
    large.appendRepeated('z', 1000);
    // 1000 characters and the terminator need 1001 bytes, which round up to 63 blocks of 16. Twice
    // the old capacity of 0 adds nothing.
    EXPECT_EQ(large.capacity(), 1008);
    EXPECT_EQ(large.length(), 1000);
}

TEST(StringBuilder, GrowNeverCutsTheText) {
    StringBuilder b(16, 0.0f);
    b.append("hello, wide world");
    ASSERT_EQ(b.capacity(), 32);
    // The argument is a total capacity and not an amount to add. A request below the present 32
    // succeeds without shrinking, and 100 becomes 7 blocks of 16, or 112.
    EXPECT_TRUE(b.grow(1));
    EXPECT_EQ(b.capacity(), 32);
    EXPECT_EQ(text(b), "hello, wide world");
    EXPECT_TRUE(b.grow(100));
    EXPECT_EQ(b.capacity(), 112);
    EXPECT_EQ(text(b), "hello, wide world");
    // A size that cannot be rounded to whole blocks fails without touching the builder.
    EXPECT_FALSE(b.grow(INT64_MAX - 3));
    EXPECT_EQ(b.capacity(), 112);
    // 17 characters plus INT64_MAX more would overflow the length, so the append has to be refused
    // as a whole.
    b.appendRepeated('x', INT64_MAX);
    EXPECT_EQ(text(b), "hello, wide world");
}

TEST(StringBuilder, CallersBufferIsUsedThenLeftBehindUntouched) {
    // Heap memory is used here so that a builder which wrongly freed the caller's buffer would
    // collide with the heapFree() at the end.
    char* caller = static_cast<char*>(heapAllocate(64));
    ASSERT_NE(caller, nullptr);
    std::memset(caller, '#', 64);
    {
        StringBuilder b(caller, 64, 0);
        EXPECT_EQ(b.getBlockSize(), 1024);
        EXPECT_EQ(b.growthFactor(), 0.0f);
        EXPECT_EQ(b.flags(), StringBuilder::kCallerBuffer);
        EXPECT_EQ(b.c_str(), caller);
        EXPECT_EQ(caller[0], '\0');

        // 63 characters and the terminator fill the 64 bytes exactly, which makes the next single
        // character the one that forces the move.
        b.appendRepeated('a', 60).append("bcd");  // 63 characters: still fits
        EXPECT_EQ(b.c_str(), caller);
        EXPECT_EQ(b.capacity(), 64);
        char before[64];
        std::memcpy(before, caller, 64);

        // 64 characters need 65 bytes. The builder takes one heap block of 1024, copies the text
        // there and drops kCallerBuffer, so from here on its destructor has a buffer to free.
        b.appendChar('e');
        EXPECT_NE(b.c_str(), caller);
        EXPECT_EQ(b.capacity(), 1024);
        EXPECT_EQ(b.flags(), 0);
        EXPECT_EQ(text(b), std::string(60, 'a') + "bcde");
        EXPECT_EQ(std::memcmp(before, caller, 64), 0);
        // Clearing and appending after the move must write to the heap buffer; a stale pointer
        // would change the caller's bytes and fail the comparison below.
        b.clear();
        b.append("later");
        EXPECT_EQ(std::memcmp(before, caller, 64), 0);
    }
    // Still the caller's: freeing it here is the only free (a second one would be reported).
    EXPECT_EQ(std::string(caller, 63), std::string(60, 'a') + "bcd");
    heapFree(caller);
}

TEST(StringBuilder, InitOnBufferKeepsTextOnlyWithinTheCapacity) {
    char buffer[16] = "abc";
    StringBuilder kept(buffer, sizeof buffer, StringBuilder::kKeepText);
    EXPECT_EQ(kept.flags(), StringBuilder::kCallerBuffer | StringBuilder::kKeepText);
    EXPECT_EQ(kept.length(), 3);
    kept.append("def");
    EXPECT_STREQ(buffer, "abcdef");

    // A full buffer without terminator: measured within its 8 bytes, and terminated there.
    char full[8];
    std::memset(full, 'x', sizeof full);
    // With kKeepText the old content is measured, but never past the capacity. Eight x's without a
    // terminator become seven, because the last byte is taken for the terminator.
    StringBuilder unterminated(full, sizeof full, StringBuilder::kKeepText);
    EXPECT_EQ(unterminated.length(), 7);
    EXPECT_EQ(text(unterminated), "xxxxxxx");
    // Eight characters need 9 bytes, so this append leaves the 8-byte array for the heap.
    unterminated.appendChar('y');
    EXPECT_EQ(text(unterminated), "xxxxxxxy");
    EXPECT_NE(unterminated.c_str(), full);

    // No usable buffer: nothing is written to it, and the builder grows on the heap.
    char canary = '!';
    // A capacity of 0 means not even a terminator may be written, although the pointer itself is
    // valid.
    StringBuilder empty(&canary, 0, StringBuilder::kKeepText);
    EXPECT_EQ(empty.c_str(), nullptr);
    EXPECT_EQ(canary, '!');
    StringBuilder none(nullptr, 64, 0);
    EXPECT_EQ(none.c_str(), nullptr);
    none.append("heap");
    EXPECT_EQ(text(none), "heap");
    EXPECT_EQ(none.flags(), 0);  // so the destructor frees it

    // Re-initialising frees a buffer the builder owned.
    StringBuilder reused(16, 0.0f);
    reused.append("owned");
    char again[32];
    // Without kKeepText the uninitialised array is not measured; the text starts out empty.
    reused.initOnBuffer(again, sizeof again, 0);
    EXPECT_EQ(reused.c_str(), again);
    EXPECT_EQ(reused.length(), 0);
}

TEST(StringBuilder, InitFromTextChoosesAPowerOfTwoBlock) {
    // The block size is the smallest power of two that holds the characters, at least 16, and the
    // terminator is counted only afterwards. So 16 characters choose a block of 16 but need 17
    // bytes, giving capacity 32, while 17 characters choose 32 and fit in one block.
    struct Case {
        std::string text;
        int64_t blockSize;
        int64_t capacity;
    } cases[] = {
        {"", 1024, 0},
        {"x", 16, 16},
        {std::string(16, 'a'), 16, 32},
        {std::string(17, 'a'), 32, 32},
        {std::string(1000, 'a'), 1024, 1024},
        {std::string(1024, 'a'), 1024, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        StringBuilder b(c.text.c_str());
        EXPECT_EQ(b.getBlockSize(), c.blockSize);
        EXPECT_EQ(b.capacity(), c.capacity);
        EXPECT_EQ(b.growthFactor(), 0.0f);
        if (c.text.empty()) {
            EXPECT_EQ(b.c_str(), nullptr);
        } else {
            EXPECT_EQ(text(b), c.text);
        }
    }
    // A null text behaves like the empty one: no buffer, and the block size of 1024.
    StringBuilder fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.c_str(), nullptr);
    EXPECT_EQ(fromNull.getBlockSize(), 1024);
}

TEST(StringBuilder, ToStringOfNoBufferIsNullAndOfAnEmptyBufferIsEmpty) {
    StringBuilder b(16, 0.0f);
    EXPECT_EQ(b.toString().c_str(), nullptr);
    b.clear();  // no buffer: nothing to clear
    EXPECT_EQ(b.c_str(), nullptr);
    EXPECT_EQ(b.toString().c_str(), nullptr);

    b.append("used");
    // The String is independent of the builder: clearing the builder below must leave "used"
    // intact.
    String used = b.toString();
    EXPECT_STREQ(used.c_str(), "used");
    b.clear();
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.capacity(), 16);
    // After clear() the buffer still exists, so the result is an empty text and not the null seen
    // before the first append. Callers can tell the two states apart.
    String empty = b.toString();
    ASSERT_NE(empty.c_str(), nullptr);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_STREQ(used.c_str(), "used");
}

TEST(StringBuilder, AppendVariants) {
    // It is static so that the lambdas can use it without a capture; a capturing lambda would not
    // convert to the plain function pointer in Case.
    static const char* const kTexts[] = {"a", nullptr, "b", ""};
    struct Case {
        const char* name;
        void (*append)(StringBuilder&);
        const char* expected;
    } cases[] = {
        {"char", [](StringBuilder& b) { b.appendChar('c'); }, "x:c"},
        {"char NUL", [](StringBuilder& b) { b.appendChar('\0'); }, "x:"},
        {"repeated", [](StringBuilder& b) { b.appendRepeated('x', 3); }, "x:xxx"},
        {"repeated 0 times", [](StringBuilder& b) { b.appendRepeated('x', 0); }, "x:"},
        {"repeated negative", [](StringBuilder& b) { b.appendRepeated('x', -2); }, "x:"},
        {"repeated NUL", [](StringBuilder& b) { b.appendRepeated('\0', 3); }, "x:"},
        {"C string", [](StringBuilder& b) { b.append("text").appendCString("+more"); }, "x:text+more"},
        {"null C string", [](StringBuilder& b) { b.append(nullptr).append(""); }, "x:"},
        {"N characters", [](StringBuilder& b) { b.appendN("abcdef", 3); }, "x:abc"},
        {"N beyond the text", [](StringBuilder& b) { b.appendN("ab", 100); }, "x:ab"},
        {"N stops at NUL", [](StringBuilder& b) { b.appendN("ab\0cd", 5); }, "x:ab"},
        {"N not positive", [](StringBuilder& b) { b.appendN("ab", 0).appendN("ab", -1).appendN(nullptr, 3); }, "x:"},
        {"String", [](StringBuilder& b) { b.appendString(String("str")); }, "x:str"},
        {"null String", [](StringBuilder& b) { b.appendString(String()); }, "x:"},
        {"int", [](StringBuilder& b) { b.appendInt(-42).appendChar(' ').appendInt(INT32_MIN); }, "x:-42 -2147483648"},
        {"uint64", [](StringBuilder& b) { b.appendUInt64(UINT64_MAX).appendChar(' ').appendUInt64(0); },
         "x:18446744073709551615 0"},
        {"joined", [](StringBuilder& b) { b.appendJoined(kTexts, 3, ","); }, "x:a,,b"},
        {"joined ending empty", [](StringBuilder& b) { b.appendJoined(kTexts, 4, ", "); }, "x:a, , b, "},
        {"joined without separator", [](StringBuilder& b) { b.appendJoined(kTexts, 3, nullptr); }, "x:ab"},
        {"joined nothing", [](StringBuilder& b) { b.appendJoined(kTexts, 0, ",").appendJoined(nullptr, 3, ","); },
         "x:"},
        {"format", [](StringBuilder& b) { b.appendFormat("%s=%d%c", "n", 5, '!'); }, "x:n=5!"},
        {"format failure", [](StringBuilder& b) { b.appendFormat("%ls", L"\u00e9"); }, "x:"},
        {"filtered dropping", [](StringBuilder& b) {
             // The set names the characters to keep. A replacement of '\0' drops the others, while
             // '_' puts one underscore in place of each.
             CharSet letters;
             letters.addAll("ab");
             b.appendFiltered("a-b", letters, '\0');
         }, "x:ab"},
        {"filtered replacing", [](StringBuilder& b) {
             CharSet letters;
             letters.addAll("ab");
             b.appendFiltered("a-b", letters, '_').appendFiltered(nullptr, letters, '_');
         }, "x:a_b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StringBuilder b(16, 0.0f);
        b.append("x:");
        c.append(b);
        EXPECT_EQ(text(b), c.expected);
        // An equal strlen() shows that the terminator sits right at length() and that no NUL got
        // into the text.
        EXPECT_EQ(std::strlen(b.c_str()), static_cast<size_t>(b.length()));
    }
}

TEST(StringBuilder, JoinedListsAndBuilders) {
    GrowableArray<String> strings;
    ASSERT_TRUE(strings.append(String("one")));
    ASSERT_TRUE(strings.append(String()));
    ASSERT_TRUE(strings.append(String("three")));
    GrowableArray<const char*> texts;
    ASSERT_TRUE(texts.append("p"));
    ASSERT_TRUE(texts.append("q"));

    StringBuilder b(16, 0.0f);
    b.appendJoinedList(strings, " | ").appendChar('/').appendJoinedArray(texts, "-");
    EXPECT_EQ(text(b), "one |  | three/p-q");
    // The count of 1 limits the join to "one" although the array holds three, and the empty list
    // adds neither text nor separator.
    b.appendJoinedStrings(strings.data(), 1, ",").appendJoinedList(GrowableArray<String>(), ",");
    EXPECT_EQ(text(b), "one |  | three/p-qone");

    StringBuilder other(16, 0.0f);
    b.appendBuilder(other);  // no buffer
    other.append("");
    b.appendBuilderForwarder(other);
    EXPECT_EQ(text(b), "one |  | three/p-qone");
    other.append("+tail");
    b.appendBuilder(other);
    EXPECT_EQ(text(b), "one |  | three/p-qone+tail");

    // The builder itself: its text moves with the growth, and is read from where it went.
    StringBuilder self(16, 0.0f);
    self.append("0123456789");
    // Ten characters doubled need 21 bytes, more than the 16 at hand, so the source buffer is
    // replaced in the middle of the append. A pointer taken before the growth would dangle.
    self.appendBuilder(self);
    EXPECT_EQ(text(self), "01234567890123456789");
    self.append(self.c_str() + 15);  // part of its own text, across a growth
    EXPECT_EQ(text(self), "0123456789012345678956789");
}

TEST(StringBuilder, JoinOfManyTexts) {
    std::vector<std::string> words;
    std::vector<const char*> texts;
    std::string expected;
    // The words are all stored before their c_str() pointers are taken in the next loop. A later
    // push_back could reallocate the vector and move short strings, leaving those pointers
    // invalid.
    for (int i = 0; i < 100; ++i) words.push_back("w" + std::to_string(i));
    for (int i = 0; i < 100; ++i) {
        texts.push_back(i == 50 ? nullptr : words[i].c_str());
        if (i > 0) expected += "; ";
        if (i != 50) expected += words[i];
    }
    StringBuilder b(16, 0.0f);
    b.appendJoined(texts.data(), 100, "; ");
    EXPECT_EQ(text(b), expected);
    // The join has 485 characters: 287 from the words and 99 separators of 2. With the terminator
    // that is 486 bytes, rounded up to 31 blocks of 16, or 496.
    EXPECT_EQ(b.capacity(), static_cast<int64_t>((expected.size() + 1 + 15) / 16 * 16));  // one growth

    // Without the heap array of lengths every text is measured again: the join is still whole.
    StringBuilder roomy(4096, 0.0f);
    // This first append allocates the 4096-byte buffer in advance. The join then needs no growth,
    // so the injected failure hits the array of lengths and not the text buffer.
    roomy.appendChar('>');
    {
        ScopedAllocationFailure failure(1);
        roomy.appendJoined(texts.data(), 100, "; ");
        EXPECT_EQ(allocationsUntilFailure(), 0);
    }
    EXPECT_EQ(text(roomy), ">" + expected);
}

// Formats through appendFormatV, as the log console does.
__attribute__((format(printf, 2, 3))) void appendThroughList(StringBuilder& b, const char* format, ...) {
    va_list args;
    va_start(args, format);
    b.appendFormatV(format, args);
    va_end(args);
}

TEST(StringBuilder, FormatMeasuresAndFormatsFromTheSameArguments) {
    // The growth happens between measuring and formatting; both see all the arguments.
    StringBuilder b(16, 0.0f);
    std::string longText(300, 'q');
    // A va_list cannot be read again once a formatting call has walked it, so measuring and
    // formatting need a copy each. The result has 323 characters; 324 bytes round up to 21 blocks
    // of 16, the 336 checked below.
    appendThroughList(b, "%s|%d|%s|%.3f|%s", longText.c_str(), 12345, "middle", 2.5, "end");
    EXPECT_EQ(text(b), longText + "|12345|middle|2.500|end");
    EXPECT_EQ(b.capacity(), 336);

    char small[8];
    StringBuilder onStack(small, sizeof small, 0);
    // The 11 characters do not fit in the 8 bytes, so the caller's array is left during the
    // formatting too.
    appendThroughList(onStack, "%d-%d-%d", 111, 222, 333);
    EXPECT_EQ(text(onStack), "111-222-333");

    // Outside text that looks like a format is appended as it is.
    const char* outside = "100% %s %n";
    b.clear();
    b.appendFormat("%s", outside);
    EXPECT_EQ(text(b), outside);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    const char* noFormat = nullptr;
    b.appendFormat(noFormat);
    b.appendFormat("");
#pragma GCC diagnostic pop
    EXPECT_EQ(text(b), outside);
}

TEST(StringBuilder, FailedGrowthAppendsNothingAndKeepsTheText) {
    static const char* const kTexts[] = {"0123456789", "0123456789", "0123456789"};
    CharSet all;
    // Where char is signed, 128 converts to -128, so the bounds passed are the lowest and the
    // highest char value.
    makeCharRange(all, static_cast<char>(128), 127);
    struct Case {
        const char* name;
        void (*append)(StringBuilder&, const CharSet&);
    } cases[] = {
        {"char", [](StringBuilder& b, const CharSet&) { b.appendChar('!'); }},
        {"repeated", [](StringBuilder& b, const CharSet&) { b.appendRepeated('!', 40); }},
        {"C string", [](StringBuilder& b, const CharSet&) { b.append("a text longer than the buffer"); }},
        {"N characters", [](StringBuilder& b, const CharSet&) { b.appendN("a text longer than the buffer", 25); }},
        {"String", [](StringBuilder& b, const CharSet&) { b.appendString(String("a text longer than the buffer")); }},
        {"builder", [](StringBuilder& b, const CharSet&) { b.appendBuilder(b); }},
        {"int", [](StringBuilder& b, const CharSet&) { b.appendInt(INT32_MIN); }},
        {"uint64", [](StringBuilder& b, const CharSet&) { b.appendUInt64(UINT64_MAX); }},
        {"joined", [](StringBuilder& b, const CharSet&) { b.appendJoined(kTexts, 3, ","); }},
        {"filtered", [](StringBuilder& b, const CharSet& set) { b.appendFiltered("a text longer than it", set, '_'); }},
        {"format", [](StringBuilder& b, const CharSet&) { b.appendFormat("%s%d", "a text longer", 123456789); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the heap: an append past the end of the full buffer is reported by the sanitizer.
        StringBuilder heap(16, 0.0f);
        // 15 characters and the terminator fill the 16 bytes, so even the one-character row has to
        // grow.
        heap.appendRepeated('h', 15);
        ASSERT_EQ(heap.capacity(), 16);
        const char* before = heap.c_str();
        {
            ScopedAllocationFailure failure(1);
            c.append(heap, all);
            EXPECT_EQ(allocationsUntilFailure(), 0);  // the growth was tried, and failed
        }
        // The pointer must be the same as before: the old buffer may be given up only once a new
        // one has been obtained.
        EXPECT_EQ(heap.c_str(), before);
        EXPECT_EQ(heap.capacity(), 16);
        EXPECT_EQ(text(heap), std::string(15, 'h'));

        char caller[8];
        StringBuilder onBuffer(caller, sizeof caller, 0);
        onBuffer.append("1234567");
        {
            ScopedAllocationFailure failure(1);
            c.append(onBuffer, all);
        }
        EXPECT_EQ(onBuffer.c_str(), caller);
        // The flag has to survive the failed move as well, or the destructor would try to free
        // this stack array.
        EXPECT_EQ(onBuffer.flags(), StringBuilder::kCallerBuffer);
        EXPECT_EQ(text(onBuffer), "1234567");

        // Once memory is back the same append works.
        c.append(heap, all);
        EXPECT_GT(heap.length(), 15);
    }
}

TEST(StringBuilder, FailedFirstGrowthLeavesNoBuffer) {
    StringBuilder b(16, 1.5f);
    {
        ScopedAllocationFailure failure(1);
        // grow() reports the failure through its result, while append() below has no such result
        // and shows it only by leaving the builder unchanged. Each attempt gets its own scope
        // because the first one uses up the injected failure.
        EXPECT_FALSE(b.grow(10));
    }
    {
        ScopedAllocationFailure failure(1);
        b.append("abc");
    }
    EXPECT_EQ(b.c_str(), nullptr);
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.capacity(), 0);
    EXPECT_EQ(b.toString().c_str(), nullptr);
    b.append("abc");
    EXPECT_EQ(text(b), "abc");
}

}  // namespace
