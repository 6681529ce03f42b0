#include "support/containers/HashString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/Memory.h"
#include "support/containers/IntHashMap.h"

namespace {

// Published lookup3 results.
constexpr uint32_t kEmptyHash = 0xdeadbeefu;
constexpr uint32_t kEmptyHashFromDeadbeef = 0xbd5b7ddeu;
constexpr const char kFourScore[] = "Four score and seven years ago";
constexpr uint32_t kFourScoreHash = 0x17770551u;
constexpr uint32_t kFourScoreHashFromOne = 0xcd628161u;

TEST(HashString, PublishedLookup3Values) {
    EXPECT_EQ(hashString("", 0), kEmptyHash);
    EXPECT_EQ(hashString(nullptr, 0), kEmptyHash);
    EXPECT_EQ(hashLittle("", 0, 0xdeadbeefu), kEmptyHashFromDeadbeef);
    ASSERT_EQ(std::strlen(kFourScore), 30u);
    EXPECT_EQ(hashString(kFourScore, 30), kFourScoreHash);
    EXPECT_EQ(hashLittle(kFourScore, 30, 0), kFourScoreHash);
    EXPECT_EQ(hashLittle(kFourScore, 30, 1), kFourScoreHashFromOne);
}

// Every length from 0 to 36, so every tail length (0 to 12) is met after zero, one and two full
// blocks. The values come from a separate implementation of the reference's byte-by-byte
// reading, which gives the published values above.
TEST(HashString, EveryTailLength) {
    static const char kText[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static const uint32_t kExpected[] = {
        0xdeadbeef, 0x58d68708, 0xfbb3a8df, 0x0e397631, 0xb5f4889c, 0x026d72de, 0xd6fa502e, 0xb11ad4a5,
        0x2995c3be, 0xac6572b4, 0x8bf7d2ef, 0x5f61edf8, 0x4012f87b, 0x928128f9, 0x2bb84ef8, 0xa9ce8fb6,
        0x11347272, 0x8938634e, 0x1ceaf360, 0x02a80e47, 0x372707b2, 0xdfa3b04b, 0xa9752892, 0x4e25bfff,
        0x1b631fea, 0x6c29c5e2, 0x7538b5bd, 0x71b486e3, 0x89cad6f1, 0x66bbd676, 0x21a32994, 0x1a795b4d,
        0xbec914ca, 0x3a84fb6a, 0xcefabcb8, 0x13d5107c, 0xed5169ac,
    };
    static_assert(sizeof(kExpected) / sizeof(kExpected[0]) == sizeof(kText));
    for (size_t length = 0; length < sizeof(kText); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        EXPECT_EQ(hashString(kText, length), kExpected[length]);
    }
}

TEST(HashString, BytesAboveAsciiAreUnsigned) {
    const unsigned char bytes[] = {0x80, 0xff, 0xfe, 0x7f, 0x01};
    EXPECT_EQ(hashString(bytes, sizeof(bytes)), 0x69e391cau);
}

// The reference reads the key in whole words and masks off the bytes past its end, reading up
// to three bytes beyond the key. Here every key lies at the very end of a heap block of its own
// size and at every alignment, which the address sanitizer checks byte for byte, and gives the
// same hash wherever it lies.
TEST(HashString, ReadsNothingPastTheKey) {
    static const char kText[] = "Four score and seven years ago, our fathers";
    for (size_t length = 1; length < sizeof(kText); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        uint32_t expected = hashString(kText, length);
        for (size_t offset = 0; offset < 4; ++offset) {
            auto* block = static_cast<unsigned char*>(heapAllocate(length + offset));
            ASSERT_NE(block, nullptr);
            std::memcpy(block + offset, kText, length);
            EXPECT_EQ(hashString(block + offset, length), expected);
            heapFree(block);
        }
    }
}

TEST(HashString, IntegerKeysHashTheirLittleEndianBytes) {
    struct Case32 {
        int32_t key;
        uint32_t hash;
    } cases32[] = {{0, 0x049396b8u}, {1, 0x72a82a9bu}, {-1, 0x9b11c75bu}, {0x12345678, 0xbc441425u}};
    for (const Case32& c : cases32) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(hashIntegerKey(c.key), c.hash);
        const unsigned char bytes[] = {static_cast<unsigned char>(c.key), static_cast<unsigned char>(c.key >> 8),
                                       static_cast<unsigned char>(c.key >> 16), static_cast<unsigned char>(c.key >> 24)};
        EXPECT_EQ(hashString(bytes, 4), c.hash);
    }
    struct Case64 {
        uint64_t key;
        uint32_t hash;
    } cases64[] = {{0, 0x58c184bfu}, {1, 0x5543253fu}, {0x0123456789abcdefull, 0x4da802b4u}};
    for (const Case64& c : cases64) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(hashIntegerKey(c.key), c.hash);
    }
}

}  // namespace
