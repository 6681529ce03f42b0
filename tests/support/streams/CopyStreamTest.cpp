/*
 * Checks the loop that moves a number of bytes from one stream to another in blocks. Pattern
 * streams record the size of each read request, which shows the block size chosen and whether the
 * loop went on after a short read, a short write or an error. The read and written counts are
 * reported separately, because they differ when the destination takes less than it was given. The
 * last test runs real memory streams against each other.
 */
#include "support/streams/CopyStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StreamTestHelpers.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

using stream_test::expectError;
using stream_test::PatternSink;
using stream_test::PatternSource;
using stream_test::ShortWriteStream;

// The counts start at -1, which no copy reports, so a count that was left unset is noticed.
struct Copy {
    int64_t read = -1;
    int64_t written = -1;
    ScopedErrorChain error;
};

TEST(CopyStream, BlockSizeIsChosenAndCapped) {
    // A block size of 0 or below selects 32768, so 70000 bytes are asked for as 32768, 32768 and
    // 4464. A huge one is capped at 0x2000000, which leaves a second request of 5 bytes.
    struct Case {
        int32_t blockSize;
        int64_t count;
        std::vector<int32_t> requests;
    } cases[] = {
        {0, 70000, {32768, 32768, 4464}},
        {-3, 100, {100}},
        {1000, 2500, {1000, 1000, 500}},
        {0x7fffffff, 0x2000000 + 5, {0x2000000, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "block size " << c.blockSize);
        PatternSource source(c.count);
        PatternSink sink;
        Copy copy;
        copyStream(copy.error.out(), &sink, &source, c.count, &copy.read, &copy.written, c.blockSize);
        EXPECT_FALSE(copy.error);
        EXPECT_EQ(source.requests, c.requests);
        EXPECT_EQ(copy.read, c.count);
        EXPECT_EQ(copy.written, c.count);
        EXPECT_EQ(sink.received, c.count);
        EXPECT_EQ(sink.mismatches, 0);
    }
}

TEST(CopyStream, StopsAtTheEndOfTheSource) {
    PatternSource source(50000);
    PatternSink sink;
    Copy copy;
    copyStream(copy.error.out(), &sink, &source, 100000, &copy.read, &copy.written, 0);
    EXPECT_FALSE(copy.error);
    EXPECT_EQ(copy.read, 50000);
    EXPECT_EQ(copy.written, 50000);
    // The second request still asks for a full block but gets only the 17232 bytes left. That
    // short read ends the copy without an error and without a third request.
    EXPECT_EQ(source.requests, (std::vector<int32_t>{32768, 32768}));
}

TEST(CopyStream, NothingToCopySucceedsAtOnce) {
    PatternSource source(10);
    PatternSink sink;
    // Zero and negative counts set both results to 0 and never touch the source.
    for (int64_t count : {0, -5}) {
        Copy copy;
        copyStream(copy.error.out(), &sink, &source, count, &copy.read, &copy.written, 0);
        EXPECT_FALSE(copy.error);
        EXPECT_EQ(copy.read, 0);
        EXPECT_EQ(copy.written, 0);
    }
    EXPECT_TRUE(source.requests.empty());
}

TEST(CopyStream, ADestinationThatTakesLessIsAnError) {
    PatternSource source(10000);
    ShortWriteStream destination(20000, 700);
    Copy copy;
    copyStream(copy.error.out(), &destination, &source, 10000, &copy.read, &copy.written, 1024);
    // The first block of 1024 bytes was read but only 700 were taken. The other 324 are lost to
    // the copy, so it must stop here and not read on.
    expectError(copy.error.get(), "copyStream", -1, "700 of 1024 bytes written");
    EXPECT_EQ(copy.read, 1024);
    EXPECT_EQ(copy.written, 700);
    EXPECT_EQ(source.requests.size(), 1u);  // no further block after the loss
    EXPECT_EQ(destination.writes, 1);
}

TEST(CopyStream, AReadErrorEndsTheCopyWithThatError) {
    PatternSource source(10000);
    // The first block of 4000 passes and the second read fails, so both counts stay at 4000.
    source.failRead = 2;
    PatternSink sink;
    Copy copy;
    copyStream(copy.error.out(), &sink, &source, 10000, &copy.read, &copy.written, 4000);
    expectError(copy.error.get(), "PatternSource::Read", 5, "read failed");
    EXPECT_EQ(copy.read, 4000);
    EXPECT_EQ(copy.written, 4000);
}

TEST(CopyStream, ExhaustedMemoryIsReportedNotTakenForSuccess) {
    PatternSource source(10);
    PatternSink sink;
    Copy copy;
    {
        ScopedAllocationFailure failure(1);
        copyStream(copy.error.out(), &sink, &source, 10, &copy.read, &copy.written, 0);
    }
    // The record is compared by address: it has to be the one outOfMemory() hands out.
    EXPECT_EQ(copy.error.get(), ErrorChain::outOfMemory());
    EXPECT_EQ(copy.written, 0);
}

TEST(CopyStream, MemoryToMemoryCopiesEveryByte) {
    std::string from(100000, '\0');
    // The pattern repeats every 256 bytes. The block size of 4097 is no multiple of that, so a
    // block that is repeated or misplaced shows up as a difference.
    for (size_t i = 0; i < from.size(); ++i) from[i] = char(i * 31 + 7);
    std::string to(from.size(), '\0');
    PBufStream source;
    PBufStream destination;
    // The streams work on the strings' own storage, so neither string may be resized while
    // attached.
    source.Attach(from.data(), int32_t(from.size()));
    destination.Attach(to.data(), int32_t(to.size()));
    Copy copy;
    copyStream(copy.error.out(), &destination, &source, int64_t(from.size()), &copy.read, &copy.written, 4097);
    EXPECT_FALSE(copy.error);
    EXPECT_EQ(copy.written, int64_t(from.size()));
    EXPECT_TRUE(from == to);
}

}  // namespace
