/*
 * Checks a stream over a caller's fixed block of memory. Reads and writes move what fits between
 * the position and the end and report the count; running short is not an error. Seeks outside the
 * window are errors and leave the position alone. The fixture attaches a fresh window of ten
 * digits before each test, so positions can be read off the digits.
 */
#include "support/streams/PBufStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "StreamTestHelpers.h"
#include "support/errors/ErrorChain.h"

namespace {

using stream_test::expectError;

class PBufStreamTest : public ::testing::Test {
protected:
    // The stream writes straight into this array, which is why the tests can inspect window
    // itself.
    void SetUp() override { stream.Attach(window, sizeof window); }

    // There is no terminating zero, so comparisons have to pass the length.
    char window[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    PBufStream stream;
    ScopedErrorChain error;
};

TEST_F(PBufStreamTest, WritePastTheEndMovesWhatFitsAndNeverGrows) {
    stream.Seek(error.out(), 6);
    int32_t count = -1;
    stream.Write(error.out(), "abcdefghij", 10, &count);
    EXPECT_FALSE(error);
    // From position 6 only four of the ten bytes fit, so "abcd" replaces "6789" and the rest is
    // dropped.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(window, 10), "012345abcd");
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_TRUE(stream.IsEOF());

    // At the end a write still succeeds, with a count of 0, so callers have to look at the count.
    stream.Write(error.out(), "x", 1, &count);
    EXPECT_FALSE(error);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stream.GetSize(), 10);
}

TEST_F(PBufStreamTest, ReadCopiesWhatIsLeftAndNothingAtTheEnd) {
    char out[16] = {};
    int32_t count = -1;
    stream.Seek(error.out(), 7);
    stream.Read(error.out(), out, 16, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(out, 3), "789");
    stream.Read(error.out(), out, 16, &count);
    EXPECT_FALSE(error);
    EXPECT_EQ(count, 0);
}

TEST_F(PBufStreamTest, SeeksStayWithinTheWindow) {
    // SeekEnd counts backwards from the end: 10 leads to the start, and -1 would lie beyond the
    // end. Its message shows the argument, while a failing SeekOff is reported by Seek with the
    // resulting position. Adding INT64_MAX to 3 stops at INT64_MAX and does not wrap to a negative
    // position.
    struct Case {
        const char* name;
        void (PBufStream::*seek)(ErrorChain**, int64_t);
        int64_t start;
        int64_t argument;
        int64_t position;  // -1: the seek fails
        const char* location;
        const char* message;
    } cases[] = {
        {"to the size", &PBufStream::Seek, 3, 10, 10, nullptr, nullptr},
        {"to size + 1", &PBufStream::Seek, 3, 11, -1, "PBufStream::Seek", "Seek position=11, buffer size=10"},
        {"before the start", &PBufStream::Seek, 3, -1, -1, "PBufStream::Seek", "Seek position=-1, buffer size=10"},
        {"forward", &PBufStream::SeekOff, 3, 4, 7, nullptr, nullptr},
        {"back past the start", &PBufStream::SeekOff, 3, -4, -1, "PBufStream::Seek",
         "Seek position=-1, buffer size=10"},
        {"overflowing", &PBufStream::SeekOff, 3, INT64_MAX, -1, "PBufStream::Seek",
         "Seek position=9223372036854775807, buffer size=10"},
        {"end", &PBufStream::SeekEnd, 3, 0, 10, nullptr, nullptr},
        {"end back to the start", &PBufStream::SeekEnd, 3, 10, 0, nullptr, nullptr},
        {"end back too far", &PBufStream::SeekEnd, 3, 11, -1, "PBufStream::SeekEnd",
         "Seek position=11, buffer size=10"},
        {"end forward", &PBufStream::SeekEnd, 3, -1, -1, "PBufStream::SeekEnd", "Seek position=-1, buffer size=10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a known position. The handle is shared by the whole table, so a
        // seek that succeeds must also leave no error from the case before.
        stream.Seek(error.out(), c.start);
        (stream.*c.seek)(error.out(), c.argument);
        if (c.position < 0) {
            expectError(error.get(), c.location, -1, c.message);
            // A refused seek has not moved the position.
            EXPECT_EQ(stream.Tell(), c.start);
        } else {
            EXPECT_FALSE(error);
            EXPECT_EQ(stream.Tell(), c.position);
            EXPECT_EQ(stream.IsEOF(), c.position == 10);
        }
    }
}

TEST_F(PBufStreamTest, OpenRewindsAndCountsWithoutAFile) {
    stream.Seek(error.out(), 5);
    stream.Open(error.out());
    // Each Open raises the count, and each Close lowers it by one. The position returns to 0 while
    // the window stays attached.
    stream.Open(error.out());
    EXPECT_FALSE(error);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(stream.GetOpenCount(), 2);
    stream.Close(error.out());
    EXPECT_EQ(stream.GetOpenCount(), 1);
}

TEST_F(PBufStreamTest, AttachingASmallerWindowKeepsThePositionButMovesNothingBeyondIt) {
    // Position 8 lies beyond the new window of 4 bytes. The room left would be -4, and it has to
    // count as nothing, or the copy would run outside the window.
    stream.Seek(error.out(), 8);
    char small[4] = {'a', 'b', 'c', 'd'};
    stream.Attach(small, 4);
    EXPECT_EQ(stream.Tell(), 8);
    EXPECT_TRUE(stream.IsEOF());
    int32_t count = -1;
    char out[4];
    stream.Read(error.out(), out, 4, &count);
    EXPECT_EQ(count, 0);
    stream.Write(error.out(), "zz", 2, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::string(small, 4), "abcd");

    // A negative size is taken as 0.
    stream.Attach(nullptr, -5);
    EXPECT_EQ(stream.GetSize(), 0);
}

}  // namespace
