/*
 * Exercises a string handle whose copies share one reference-counted block until one of them
 * writes. The block and its character buffer are separate allocations, so a handle can be null,
 * hold a block without a buffer, or hold a text, which may be empty. The tests follow that sharing
 * through assignment, moving, resizing and concatenation, check sources that point into the
 * handle's own buffer, and end with failed allocations. The reference count and the c_str()
 * pointer serve as evidence of whether a block was shared, copied or kept.
 */
#include "support/strings/String.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ShownString.h"
#include "support/Memory.h"

namespace {

using ostra_test::shown;

TEST(String, NullAndEmptyHandles) {
    String fresh;
    EXPECT_EQ(fresh.c_str(), nullptr);
    EXPECT_EQ(fresh.length(), 0);
    EXPECT_EQ(String::fromCString(nullptr).c_str(), nullptr);

    String empty;
    // An empty text is a real value with a block of its own, unlike the null handle that assigning
    // a null pointer gives.
    empty.assign("");
    ASSERT_NE(empty.c_str(), nullptr);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty.referenceCount(), 1);

    empty.assign(nullptr);
    EXPECT_EQ(empty.c_str(), nullptr);

    String s("abc");
    s.append(nullptr);
    EXPECT_EQ(shown(s), "abc");
    s.assignN(nullptr, 3);
    EXPECT_EQ(s.c_str(), nullptr);
    s.assign("abc");
    // A count of 0 gives a null handle and not an empty text, which differs from assign("").
    s.assignN("x", 0);
    EXPECT_EQ(s.c_str(), nullptr);
}

// text() is the reading that callers print and compare: never null, whatever the handle holds.
TEST(String, TextIsNeverNull) {
    EXPECT_STREQ(String().text(), "");
    String s("abc");
    EXPECT_EQ(s.text(), s.c_str());
    {
        // The first allocation, the block, succeeds and the second, the buffer, fails. The count
        // is therefore 1 although there are no characters to point at.
        ScopedAllocationFailure failure(2);  // a block without buffer
        String bufferless("abc");
        ASSERT_EQ(bufferless.referenceCount(), 1);
        EXPECT_STREQ(bufferless.text(), "");
    }
}

TEST(String, CopiesShareUntilOneWrites) {
    String first("abc");
    String copy(first);
    EXPECT_EQ(copy.c_str(), first.c_str());
    EXPECT_EQ(first.referenceCount(), 2);

    // The writer takes a new block before it appends, so the text of the other handle stays and
    // its count falls back to 1.
    copy.append("def");
    EXPECT_EQ(shown(first), "abc");
    EXPECT_EQ(shown(copy), "abcdef");
    EXPECT_NE(copy.c_str(), first.c_str());
    EXPECT_EQ(first.referenceCount(), 1);
    EXPECT_EQ(copy.referenceCount(), 1);

    String assigned;
    assigned = first;
    EXPECT_EQ(first.referenceCount(), 2);
    assigned = first;  // same block: nothing changes
    EXPECT_EQ(first.referenceCount(), 2);
    assigned.assign("zz");
    EXPECT_EQ(shown(first), "abc");
    EXPECT_EQ(first.referenceCount(), 1);

    String writer(first);
    // Asking for a writable buffer must unshare at once, because the handle cannot see the writes
    // made later through the pointer. Otherwise the 'X' would appear in first too.
    char* buffer = writer.writableBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_NE(buffer, first.c_str());
    buffer[0] = 'X';
    EXPECT_EQ(shown(writer), "Xbc");
    EXPECT_EQ(shown(first), "abc");
}

TEST(String, WritingOperationsUnshareASharedBlock) {
    struct Case {
        const char* name;
        void (*write)(String&);
        const char* expected;
    } cases[] = {
        {"assign", [](String& s) { s.assign("new"); }, "new"},
        {"assignN", [](String& s) { s.assignN("newer", 3); }, "new"},
        {"append", [](String& s) { s.append("+"); }, "shared+"},
        {"append empty", [](String& s) { s.append(""); }, "shared"},
        {"resize longer", [](String& s) { s.resize(8, '.'); }, "shared.."},
        {"resize shorter", [](String& s) { s.resize(3, '.'); }, "sha"},
        {"reserve keeping", [](String& s) { s.reserve(10, true); }, "shared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String original("shared");
        String copy(original);
        c.write(copy);
        EXPECT_EQ(shown(copy), c.expected);
        EXPECT_EQ(shown(original), "shared");
        EXPECT_EQ(original.referenceCount(), 1);
        EXPECT_EQ(copy.referenceCount(), 1);
    }
}

TEST(String, ReleaseAndMoveAssign) {
    String a("one");
    String b(a);
    b.release();
    EXPECT_EQ(b.c_str(), nullptr);
    EXPECT_EQ(a.referenceCount(), 1);

    String other("two");
    // The block changes hands instead of being copied: the source ends up null and the count stays
    // 1.
    a.moveAssign(other);
    EXPECT_EQ(shown(a), "two");
    EXPECT_EQ(other.c_str(), nullptr);
    EXPECT_EQ(a.referenceCount(), 1);

    String same(a);
    a.moveAssign(same);  // same block: both keep it
    EXPECT_EQ(shown(same), "two");
    EXPECT_EQ(a.referenceCount(), 2);

    String nothing, alsoNothing;
    nothing.moveAssign(alsoNothing);
    EXPECT_EQ(nothing.c_str(), nullptr);

    // Elements 0 and 2 add two references to the two held by a and same, making 4, and element 1
    // stays null. delete[] has to run all three destructors to bring the count back to 2.
    String* handles = new String[3];
    handles[0] = a;
    handles[2] = a;
    EXPECT_EQ(a.referenceCount(), 4);
    delete[] handles;
    EXPECT_EQ(a.referenceCount(), 2);
}

TEST(String, AssignOfOwnPointerChangesNothing) {
    String s("abc");
    const char* before = s.c_str();
    s.assign(s.c_str());
    // The unchanged pointer shows that nothing was reallocated; releasing the buffer first would
    // have destroyed the source.
    EXPECT_EQ(s.c_str(), before);
    EXPECT_EQ(shown(s), "abc");
}

// Sources that lie inside the handle's own buffer, which the operation resizes; alone and shared.
TEST(String, SourceInsideOwnBuffer) {
    const std::string longText(200, 'q');
    struct Case {
        const char* name;
        std::string initial;
        void (*operate)(String&);
        std::string expected;
    } cases[] = {
        {"self-append", "abc", [](String& s) { s.append(s.c_str()); }, "abcabc"},
        {"append of own tail", "abcdef", [](String& s) { s.append(s.c_str() + 4); }, "abcdefef"},
        {"append of own terminator", "abc", [](String& s) { s.append(s.c_str() + 3); }, "abc"},
        {"long self-append", longText, [](String& s) { s.append(s.c_str()); }, longText + longText},
        {"assign of inner pointer", "abcdef", [](String& s) { s.assign(s.c_str() + 2); }, "cdef"},
        {"assign of long tail", longText + "xyz", [](String& s) { s.assign(s.c_str() + 200); }, "xyz"},
        {"assignN of inner pointer", "abcdef", [](String& s) { s.assignN(s.c_str() + 1, 3); }, "bcd"},
        {"assignN growing past own text", "abcdef", [](String& s) { s.assignN(s.c_str() + 3, 100); }, "def"},
        {"assignN of own start", "abcdef", [](String& s) { s.assignN(s.c_str(), 2); }, "ab"},
    };
    for (const Case& c : cases) {
        for (bool shared : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (shared ? " (shared)" : " (alone)"));
            String s(c.initial.c_str());
            String other;
            // With a second owner the write has to move to a new block while the source still lies
            // in the old one, and the old text must survive for other.
            if (shared) other = s;
            c.operate(s);
            EXPECT_EQ(shown(s), c.expected);
            if (shared) {
                EXPECT_EQ(shown(other), c.initial);
            }
        }
    }
}

TEST(String, Resize) {
    struct Case {
        const char* initial;  // null: a null handle
        int32_t n;
        char fill;
        const char* expected;  // null: a null handle
    } cases[] = {
        {"ab", 5, 'x', "abxxx"},
        {"abcdef", 3, 'x', "abc"},
        {"abc", 0, 'x', nullptr},
        {"abc", -1, 'x', nullptr},
        {nullptr, 3, '-', "---"},
        {"", 2, '*', "**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initial ? c.initial : "(null)") + " to " + std::to_string(c.n));
        String s = String::fromCString(c.initial);
        s.resize(c.n, c.fill);
        if (c.expected) {
            EXPECT_EQ(shown(s), c.expected);
        } else {
            EXPECT_EQ(s.c_str(), nullptr);
        }
    }
}

TEST(String, ResizeToCurrentLengthKeepsSharing) {
    String a("abc");
    String b(a);
    // No character changes, so the shared block is kept and the count stays 2.
    b.resize(3, 'x');
    EXPECT_EQ(b.c_str(), a.c_str());
    EXPECT_EQ(a.referenceCount(), 2);
}

TEST(String, ResizeWithNulFillGivesAWritableBufferOfExactlyN) {
    String s("ab");
    // The filled part consists of NULs, so the text still reads as "ab" until the loop below
    // overwrites all six bytes. The terminator at index 6 then ends it.
    s.resize(6, '\0');
    char* buffer = s.writableBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[6], '\0');
    for (int i = 0; i < 6; ++i) buffer[i] = static_cast<char>('0' + i);
    EXPECT_EQ(shown(s), "012345");
}

TEST(String, AssignN) {
    struct Case {
        int32_t n;
        const char* expected;
    } cases[] = {{3, "abc"}, {6, "abcdef"}, {10, "abcdef"}, {1, "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        String s;
        s.assignN("abcdef", c.n);
        EXPECT_EQ(shown(s), c.expected);
    }
    // The count bounds the read: the source needs no terminator.
    const char unterminated[3] = {'x', 'y', 'z'};
    String s;
    // Reading a fourth byte in search of a terminator would run past the end of the array.
    s.assignN(unterminated, 3);
    EXPECT_EQ(shown(s), "xyz");
}

TEST(String, Concat) {
    String null;
    String x("x");
    String y("y");
    EXPECT_EQ(String::concat(null, null).c_str(), nullptr);

    // The null operand does not lead to sharing on this side: the result is a new block, and the
    // count of x stays 1. With the operands swapped, below, the block is shared.
    String fromNull = String::concat(null, x);
    EXPECT_EQ(shown(fromNull), "x");
    EXPECT_NE(fromNull.c_str(), x.c_str());
    EXPECT_EQ(x.referenceCount(), 1);

    String withNull = String::concat(x, null);  // b has no buffer: a's block is shared
    EXPECT_EQ(withNull.c_str(), x.c_str());
    EXPECT_EQ(x.referenceCount(), 2);

    String both = String::concat(x, y);
    EXPECT_EQ(shown(both), "xy");
    EXPECT_EQ(shown(x), "x");

    // Both operands are the same handle, whose block withNull also shares, so the result must be
    // built without writing into it.
    String twice = String::concat(x, x);
    EXPECT_EQ(shown(twice), "xx");

    EXPECT_EQ(shown(concatStrings("ab", "cd")), "abcd");
    EXPECT_EQ(shown(concatStrings(nullptr, "cd")), "cd");
    EXPECT_EQ(shown(concatStrings("ab", nullptr)), "ab");
    EXPECT_EQ(concatStrings(nullptr, nullptr).c_str(), nullptr);
    EXPECT_EQ(shown(concatThreeStrings("a", "b", "c")), "abc");
    EXPECT_EQ(shown(concatThreeStrings(nullptr, "b", nullptr)), "b");
}

TEST(String, AppendMeasuresExactly) {
    String s;
    for (int i = 0; i < 50; ++i) s.append("0123456789");
    // Fifty appends of ten characters give exactly 500, which an error of one byte per append
    // would change.
    EXPECT_EQ(s.length(), 500);
    EXPECT_EQ(shown(s).substr(490), "0123456789");
}

// Exhausted memory is not reported: the handle reads as empty, and nothing is leaked.
TEST(String, AllocationFailureLeavesAnEmptyHandle) {
    {
        ScopedAllocationFailure failure(1);  // the block
        String s("abc");
        EXPECT_EQ(s.c_str(), nullptr);
        EXPECT_EQ(s.referenceCount(), 0);
    }
    {
        ScopedAllocationFailure failure(2);  // the buffer
        String s("abc");
        EXPECT_EQ(s.c_str(), nullptr);
        EXPECT_EQ(s.referenceCount(), 1);
        // Only the second allocation was set to fail, so this append can get its buffer while the
        // scope is still open.
        s.append("def");  // a block without buffer reads as empty
        EXPECT_EQ(shown(s), "def");
    }
    {
        String s("abc");
        // The failure is set up after the construction, so it hits the append. The old text is
        // lost here, unlike in the builder, which keeps its text when growth fails.
        ScopedAllocationFailure failure(1);
        s.append("def");
        EXPECT_EQ(s.c_str(), nullptr);
    }
    {
        String a("abc");
        String b(a);
        ScopedAllocationFailure failure(1);
        b.append("def");  // the unshared block cannot be made: b becomes null, a is untouched
        EXPECT_EQ(b.c_str(), nullptr);
        EXPECT_EQ(shown(a), "abc");
        // The failed copy has already given up its share, so the count must be back at 1 or the
        // block would never be freed.
        EXPECT_EQ(a.referenceCount(), 1);
    }
}

TEST(String, ImpossibleSizeFailsLikeExhaustedMemory) {
    String s("abc");
    // A capacity of INT32_MAX cannot be provided, and although keeping the text was requested, the
    // handle ends up null.
    s.reserve(INT32_MAX, true);
    EXPECT_EQ(s.c_str(), nullptr);
    s.resize(-5, 'x');
    EXPECT_EQ(s.c_str(), nullptr);
}

}  // namespace
