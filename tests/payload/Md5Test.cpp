#include "payload/Md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t digest[kMd5DigestSize]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < kMd5DigestSize; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

std::string digestOf(const std::string& bytes) {
    uint8_t digest[kMd5DigestSize];
    md5Digest(bytes.data(), static_cast<int32_t>(bytes.size()), digest);
    return hex(digest);
}

// Bytes that differ from position to position, so that a word taken from the wrong place or
// in the wrong byte order changes the digest.
std::string pattern(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
    return bytes;
}

struct Vector {
    std::string input;
    const char* digest;
};

// The test suite of RFC 1321, then the lengths around the padding boundaries (55 bytes leave
// room for the length in the last block, 56 do not) and across several blocks.
std::vector<Vector> vectors() {
    return {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {pattern(1), "89e74e640b8c46257a29de0616794d5d"},
        {pattern(55), "c9e512626618c9980ef21a96597af94c"},
        {pattern(56), "ecde7caa08e9f5657c863df107cac60a"},
        {pattern(57), "b17b1a018dd6a4d1edda8aca15f17846"},
        {pattern(63), "2f0301069e1c40af7f6c8f843b1b13f2"},
        {pattern(64), "b6bf87c24b1bc334e2541387a92b981b"},
        {pattern(65), "f168246f08b6134d66bd2a10343fa9f1"},
        {pattern(119), "d5dc3d8264de3aa24dee105910ee27fe"},
        {pattern(120), "bcc139b3848923904860d1eefd6e5923"},
        {pattern(128), "3e85b70ffc8df5c735ecf2a8f14f1bee"},
        {pattern(5000), "737e8d6936eb9eea5a227f693aa115a1"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
}

TEST(Md5, AgreesWithTheReferenceVectors) {
    for (const Vector& v : vectors()) {
        EXPECT_EQ(digestOf(v.input), v.digest) << "input of " << v.input.size() << " bytes";
    }
}

// The incremental form gives the same digest however the input is cut: pieces that end inside
// a block, that complete one, and that span several, from an unaligned start.
TEST(Md5, GivesTheSameDigestForAnyCutOfTheInput) {
    const std::string input = pattern(5000);
    const size_t pieces[] = {1, 3, 55, 56, 63, 64, 65, 127, 1000, 4999};
    for (size_t piece : pieces) {
        Md5 md5;
        for (size_t at = 0; at < input.size(); at += piece) {
            md5.update(input.data() + at, std::min(piece, input.size() - at));
        }
        uint8_t digest[kMd5DigestSize];
        md5.finish(digest);
        EXPECT_EQ(hex(digest), "737e8d6936eb9eea5a227f693aa115a1") << "pieces of " << piece;
    }
    // Unaligned data: the same bytes one past an aligned start.
    std::string shifted = " " + input;
    uint8_t digest[kMd5DigestSize];
    md5Digest(shifted.data() + 1, static_cast<int32_t>(input.size()), digest);
    EXPECT_EQ(hex(digest), "737e8d6936eb9eea5a227f693aa115a1");
}

TEST(Md5, StartsANewDigestAfterFinish) {
    Md5 md5;
    md5.update("junk", 4);
    uint8_t digest[kMd5DigestSize];
    md5.finish(digest);
    md5.update("abc", 3);
    md5.finish(digest);
    EXPECT_EQ(hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, NegativeLengthDigestsNothing) {
    uint8_t digest[kMd5DigestSize];
    md5Digest("abc", -1, digest);
    EXPECT_EQ(hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
    md5Digest(nullptr, 0, digest);
    EXPECT_EQ(hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
