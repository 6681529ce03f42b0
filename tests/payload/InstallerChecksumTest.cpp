#include "payload/InstallerChecksum.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Packer.h"
#include "payload/Md5.h"

namespace {

std::string md5Of(const std::string& bytes, size_t from, size_t to) {
    uint8_t digest[kMd5DigestSize];
    md5Digest(bytes.data() + from, static_cast<int32_t>(to - from), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}

class InstallerChecksumTest : public ::testing::Test {
protected:
    // A payload of about 60 KB, so that the 20000-byte window covers only its end, with the
    // given trailer and damages.
    std::string pack(const std::string& trailer, const std::string& damage = "") {
        std::string description =
            "{\"product_files\": [{\"alias\": \"data.bin\", \"generate\": {\"size\": 60000, \"kind\": \"random\"}}], "
            "\"trailer\": " +
            trailer;
        if (!damage.empty()) description += ", \"damage\": [" + damage + "]";
        description += "}";
        std::string output, layout, message;
        if (!workspace_.pack(description, output, layout, message)) ADD_FAILURE() << message;
        return output;
    }

    bool verify(const std::string& bytes) {
        std::string name = "file" + std::to_string(++files_) + ".exe";
        workspace_.writeFile(name, bytes);
        return verifyInstallerChecksum((workspace_.path() + "/" + name).c_str());
    }

    ostra_test::PackerWorkspace workspace_;
    int files_ = 0;
};

TEST_F(InstallerChecksumTest, AcceptsBothTrailerForms) {
    EXPECT_TRUE(verify(pack("\"md5sum\"")));
    // Followed by a signature block: the marker 4600 bytes before the end.
    EXPECT_TRUE(verify(pack("{\"kind\": \"v2sum\", \"tail\": 4577}")));
    EXPECT_TRUE(verify(pack("{\"kind\": \"md5sum\", \"tail\": 19976}")));
}

TEST_F(InstallerChecksumTest, RefusesAWrongDigest) {
    EXPECT_FALSE(verify(pack("\"md5sum\"", "{\"kind\": \"trailer-bad-digest\"}")));
    EXPECT_FALSE(verify(pack("\"v2sum\"", "{\"kind\": \"trailer-bad-digest\"}")));
}

TEST_F(InstallerChecksumTest, FindsOnlyAMarkerThatLiesInTheLast20000Bytes) {
    EXPECT_TRUE(verify(pack("\"v2sum\"", "{\"kind\": \"trailer-far\", \"distance\": 20000}")));
    EXPECT_FALSE(verify(pack("\"v2sum\"", "{\"kind\": \"trailer-far\", \"distance\": 20001}")));
    EXPECT_FALSE(verify(pack("\"md5sum\"", "{\"kind\": \"trailer-far\", \"distance\": 20001}")));
}

// "v2sum: " covers bytes 5000 up to its marker: a change there is caught, one in the first
// 5000 bytes or behind the digest is not. "MD5SUM: " covers the file from its first byte.
TEST_F(InstallerChecksumTest, CoversExactlyTheDigestRange) {
    const std::string v2 = pack("{\"kind\": \"v2sum\", \"tail\": 100}");
    const size_t marker = v2.size() - 100 - 16 - 7;
    ASSERT_EQ(v2.compare(marker, 7, "v2sum: "), 0);
    struct Case {
        size_t at;
        bool holds;
    } cases[] = {{0, true}, {4999, true}, {5000, false}, {30000, false}, {marker - 1, false},
                 {marker + 7, false}, {marker + 23, true}, {v2.size() - 1, true}};
    for (const Case& c : cases) {
        std::string changed = v2;
        changed[c.at] ^= 0x40;
        EXPECT_EQ(verify(changed), c.holds) << "byte " << c.at << " changed";
    }

    std::string whole = pack("\"md5sum\"");
    whole[0] ^= 1;
    EXPECT_FALSE(verify(whole));
}

TEST_F(InstallerChecksumTest, TheMarkerNearestTheEndCounts) {
    const std::string base = pack("\"md5sum\"");
    // A valid "v2sum: " trailer behind the valid "MD5SUM: " one.
    std::string later = base + "v2sum: ";
    later += md5Of(later, 5000, later.size() - 7);
    EXPECT_TRUE(verify(later));
    // A wrong "MD5SUM: " behind a valid one: the valid one is not looked at.
    std::string wrong = base + "MD5SUM: " + std::string(16, 'x');
    EXPECT_FALSE(verify(wrong));
    // "MD5SUM: " is tested before "v2sum: " at each position, but the position decides.
    std::string both = pack("\"v2sum\"") + "MD5SUM: ";
    both += md5Of(both, 0, both.size() - 8);
    EXPECT_TRUE(verify(both));
}

// Small files made by hand, each near one limit.
TEST_F(InstallerChecksumTest, RefusesFilesThatCannotHoldAValidTrailer) {
    const std::string x = "x";
    struct Case {
        const char* what;
        std::string bytes;
        bool holds;
    } cases[] = {
        {"smallest valid file", x + "MD5SUM: " + md5Of(x, 0, 1), true},
        {"23 bytes", std::string("MD5SUM: ") + std::string(15, 'a'), false},
        {"empty digest range", "MD5SUM: " + md5Of(x, 0, 0), false},
        {"digest cut short", std::string(30, 'x') + "MD5SUM: " + md5Of(x, 0, 1).substr(0, 10), false},
        {"v2sum before byte 5000", std::string(3000, 'a') + "v2sum: " + md5Of(x, 0, 0), false},
        {"v2sum right at byte 5000", std::string(5000, 'a') + "v2sum: " + md5Of(x, 0, 0), false},
        {"no marker", std::string(30000, 'm'), false},
        {"marker cut by the end of the file", std::string(30000, 'm') + "MD5SUM:", false},
    };
    for (const Case& c : cases) EXPECT_EQ(verify(c.bytes), c.holds) << c.what;

    std::string v2 = std::string(5001, 'a') + "v2sum: ";
    v2 += md5Of(v2, 5000, 5001);
    EXPECT_TRUE(verify(v2));
}

TEST_F(InstallerChecksumTest, RefusesAMissingFile) {
    EXPECT_FALSE(verifyInstallerChecksum((workspace_.path() + "/missing.exe").c_str()));
    EXPECT_FALSE(verifyInstallerChecksum(workspace_.path().c_str()));
    EXPECT_FALSE(verifyInstallerChecksum(nullptr));
}

}  // namespace
