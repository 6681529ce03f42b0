/*
 * Checks how a stream stores counted strings, a 16-bit little-endian length followed by the bytes,
 * and how short reads and writes are reported. The tests place bytes in a memory stream, seek back
 * to 0 where they read them again, and compare data, byte counts and position. Calls that can fail
 * share one ScopedErrorChain per scope, and a later success clears its record, so an error has to
 * be checked before the next call. Streams that write too little or fail a read come from
 * StreamTestHelpers.h.
 */
#include "support/streams/PStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StreamTestHelpers.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

namespace {

using stream_test::expectError;
using stream_test::ShortWriteStream;

// A memory stream over a window of its own.
struct Window {
    // The stream works directly on the storage of bytes, so bytes must not be resized once it is
    // attached. The 0xee fill makes bytes that no write reached recognisable.
    explicit Window(size_t size) : bytes(size, '\xee') { stream.Attach(bytes.data(), int32_t(bytes.size())); }
    std::string bytes;
    PBufStream stream;
};

// The text holds no NUL, so it can also be compared as a C string. Index 26 is 'a' again. The
// length must not be negative.
std::string patternText(int32_t length) {
    std::string text(size_t(length), '\0');
    for (int32_t i = 0; i < length; ++i) text[size_t(i)] = char('a' + i % 26);
    return text;
}

class StreamStringLength : public ::testing::TestWithParam<int32_t> {};

TEST_P(StreamStringLength, RoundTripsWithLittleEndianLengthAndNoTerminator) {
    const int32_t length = GetParam();
    const std::string text = patternText(length);
    // Two bytes for the length, the text, and two spare bytes, the first of which must still be
    // 0xee after the write.
    Window window(size_t(length) + 4);
    ScopedErrorChain error;

    int32_t count = -1;
    window.stream.WritePascalStr(error.out(), text.data(), length, &count);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    EXPECT_EQ(count, 2 + length);
    EXPECT_EQ(window.stream.Tell(), 2 + length);
    EXPECT_EQ(static_cast<unsigned char>(window.bytes[0]), length & 0xff);
    // Lengths here are at most 65535, so the shift leaves one byte: 5 is stored as 05 00 and 65535
    // as ff ff.
    EXPECT_EQ(static_cast<unsigned char>(window.bytes[1]), length >> 8);
    EXPECT_EQ(window.bytes.substr(2, size_t(length)), text);
    EXPECT_EQ(window.bytes[size_t(length) + 2], '\xee');  // nothing behind the bytes

    // The unbounded form: the buffer's type holds any length the field can give.
    struct Room {
        PStream::PascalStrBuffer bytes;
    };
    // On the heap, because the buffer has to hold up to 65535 bytes.
    auto room = std::make_unique<Room>();
    PStream::PascalStrBuffer& buffer = room->bytes;
    window.stream.Seek(error.out(), 0);
    int32_t got = -1;
    window.stream.ReadPascalStr(error.out(), buffer, &got, &count);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    EXPECT_EQ(got, length);
    EXPECT_EQ(count, 2 + length);
    EXPECT_EQ(std::string(buffer, size_t(got)), text);
    EXPECT_EQ(window.stream.Tell(), 2 + length);

    // The bounded form with just enough room for the terminator.
    std::vector<char> bounded(size_t(length) + 1, 'x');
    // Goes in as the capacity and comes back as the string's length without the terminator.
    int32_t size = length + 1;
    window.stream.Seek(error.out(), 0);
    window.stream.ReadPascalStr1(error.out(), bounded.data(), &size, &count);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    EXPECT_EQ(size, length);
    EXPECT_EQ(count, 2 + length);
    EXPECT_EQ(window.stream.Tell(), 2 + length);
    // With length 0 not even a terminator is written, so a caller has to look at size before using
    // the buffer as a C string.
    if (length > 0) {
        EXPECT_EQ(std::string(bounded.data()), text);
    } else {
        EXPECT_EQ(bounded[0], 'x');  // an empty string leaves the buffer as it was
    }
}

// The empty string, two short ones, and the largest length that sixteen bits can hold.
INSTANTIATE_TEST_SUITE_P(Lengths, StreamStringLength, ::testing::Values(0, 1, 5, 65535));

TEST(StreamString, LengthThatDoesNotFitSixteenBitsFailsBeforeWriting) {
    const std::string text(65536, 'z');
    for (int32_t length : {65536, -1}) {
        // Room for 65536 + 2 bytes, so the failure can only come from the length check and not
        // from a full stream.
        Window window(70000);
        ScopedErrorChain error;
        int32_t count = -1;
        window.stream.WritePascalStr(error.out(), text.data(), length, &count);
        expectError(error.get(), "PStream::WritePascalStr", -1,
                    "String length " + std::to_string(length) + " is outside 0..65535");
        EXPECT_EQ(count, 0);
        EXPECT_EQ(window.stream.Tell(), 0);
    }
}

// The limit applies to each Write call, not to the total. With limit 3 the two length bytes pass
// whole and three of the five characters follow, so count is 2 + 3 = 5 while the message speaks of
// the second write alone.
TEST(StreamString, ShortWritesAreFailures) {
    struct Case {
        int32_t writeLimit;
        const char* message;
        int32_t count;
    } cases[] = {
        {1, "1 of 2 bytes written", 1},  // the length itself
        {3, "3 of 5 bytes written", 5},  // the string's bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ShortWriteStream stream(64, c.writeLimit);
        ScopedErrorChain error;
        int32_t count = -1;
        stream.WritePascalStr(error.out(), "hello", 5, &count);
        expectError(error.get(), "PStream::WritePascalStr", -1, c.message);
        EXPECT_EQ(count, c.count);
    }

    ShortWriteStream stream(64, 3);
    ScopedErrorChain error;
    // Writes the characters without a length in front and without the terminator, hence 5 bytes
    // wanted for "hello".
    stream.WriteBuffer(error.out(), "hello");
    expectError(error.get(), "PStream::WriteBuffer", -1, "3 of 5 bytes written");
}

TEST(StreamString, InputCutShortFails) {
    ScopedErrorChain error;
    int32_t count = -1;

    // The stream ends after the first length byte.
    char oneByte[1] = {5};
    PBufStream stream;
    stream.Attach(oneByte, 1);
    PStream::PascalStrBuffer buffer;
    int32_t length = -1;
    stream.ReadPascalStr(error.out(), buffer, &length, &count);
    expectError(error.get(), "PStream::ReadPascalStr", -1, "expected 2 bytes, got 1");
    // The length is reset to 0 on failure, while count still tells how many bytes were taken from
    // the stream.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(count, 1);

    char small[16];
    int32_t size = sizeof small;
    // The failed read consumed the single byte, so the position has to go back before the next
    // attempt.
    stream.Seek(error.out(), 0);
    stream.ReadPascalStr1(error.out(), small, &size, &count);
    expectError(error.get(), "PStream::ReadPascalStr1", -1, "expected 2 bytes, got 1");
    // Unlike ReadPascalStr, the bounded form leaves its size argument alone on failure. The next
    // read relies on that and passes size again as the capacity 16.
    EXPECT_EQ(size, 16);

    // The length promises more bytes than follow.
    char cut[5] = {10, 0, 'a', 'b', 'c'};
    stream.Attach(cut, 5);
    stream.Seek(error.out(), 0);
    stream.ReadPascalStr1(error.out(), small, &size, &count);
    // Ten characters and a terminator fit into 16 bytes, so the capacity check passes and the
    // error comes from reading the body, under the location of ReadBuffer.
    expectError(error.get(), "PStream::ReadBuffer", -1, "Expected 10 bytes, got 3");
    EXPECT_EQ(size, 16);
}

TEST(StreamString, BoundedReadNeedsRoomForTheTerminator) {
    Window window(16);
    ScopedErrorChain error;
    window.stream.WritePascalStr(error.out(), "hello", 5, nullptr);
    ASSERT_FALSE(error);

    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // One too few: five characters need six bytes.
    int32_t size = 5;
    int32_t count = -1;
    window.stream.Seek(error.out(), 0);
    window.stream.ReadPascalStr1(error.out(), buffer, &size, &count);
    expectError(error.get(), "PStream::ReadPascalStr1", -1, "Buffer length = 5 too short for 5 characters");
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(window.stream.Tell(), 2);  // nothing beyond the length was read
    EXPECT_EQ(size, 5);

    size = 6;
    window.stream.Seek(error.out(), 0);
    window.stream.ReadPascalStr1(error.out(), buffer, &size, &count);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    EXPECT_EQ(size, 5);
    EXPECT_EQ(count, 7);
    // Comparing six bytes includes the terminator in the check; the next line shows that the byte
    // after it is untouched.
    EXPECT_EQ(std::string(buffer, 6), std::string("hello\0", 6));
    EXPECT_EQ(buffer[6], 'x');
}

TEST(StreamString, BackupRecordsKeepTheirTerminatorAsData) {
    // Names stored with their NUL counted, closed by a lone NUL.
    Window window(32);
    ScopedErrorChain error;
    window.stream.WritePascalStr(error.out(), "a.txt", 6, nullptr);
    window.stream.WritePascalStr(error.out(), "", 1, nullptr);
    ASSERT_FALSE(error);
    // 2 + 6 bytes for the name and 2 + 1 for the closing record make 11. The literal is split
    // before "a.txt" because the 'a' would otherwise be read as another digit of the hex escape,
    // and the explicit length keeps the embedded NULs.
    EXPECT_EQ(window.bytes.substr(0, 11), std::string("\x06\x00" "a.txt\0" "\x01\x00\x00", 11));
}

TEST(PStreamShared, ReadBufferWantsEveryByteAndPassesErrorsOn) {
    char data[4] = {'a', 'b', 'c', 'd'};
    PBufStream stream;
    stream.Attach(data, 4);
    ScopedErrorChain error;
    char out[8];
    stream.ReadBuffer(error.out(), out, 4);
    EXPECT_FALSE(error);
    // All four bytes are used up, so even a read of one byte at the end is an error and not a
    // short success.
    stream.ReadBuffer(error.out(), out, 1);
    expectError(error.get(), "PStream::ReadBuffer", -1, "Expected 1 bytes, got 0");

    stream_test::PatternSource failing(100);
    failing.failRead = 1;
    failing.ReadBuffer(error.out(), out, 4);
    // The source's own record is still the newest one: ReadBuffer does not put a message about
    // missing bytes on top of it.
    expectError(error.get(), "PatternSource::Read", 5, "read failed");
}

TEST(PStreamShared, TruncateOfAMemoryStreamIsNotImplemented) {
    PBufStream stream;
    ScopedErrorChain error;
    stream.Truncate(error.out());
    expectError(error.get(), "PStream::Truncate", -1, "Not implemented");
}

TEST(PStreamShared, SuccessClearsAnEarlierReport) {
    PBufStream stream;
    ScopedErrorChain error;
    // Nothing is attached, so position 1 lies beyond the end, while position 0 is valid even in an
    // empty stream.
    stream.Seek(error.out(), 1);
    ASSERT_TRUE(error);
    stream.Seek(error.out(), 0);
    EXPECT_FALSE(error);
}

}  // namespace
