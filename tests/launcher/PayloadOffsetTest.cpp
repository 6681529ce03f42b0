/*
 * Checks the payload offset field in two places: in the program's file on disk, where the marker
 * must occur exactly once, and in memory, where the fixture overwrites the field and puts it back.
 * Patches made in memory never reach the file. The first test also asks about the field in memory,
 * so it relies on the fixture's restoring.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OverrideBlocks.h"
#include "common/ScopedMachineRoot.h"
#include "host/Module.h"
#include "launcher/PayloadOffset.h"

namespace {

// Packaging refuses an executable whose marker it finds twice, and one where it finds none.
TEST(PayloadOffset, TheMarkerIsInTheProgramOnceAndUnpatchedAsBuilt) {
    std::string path;
    ASSERT_TRUE(host::modulePath(path).ok());
    auto image = ostra_test::readNativeFile(path);
    ASSERT_TRUE(image.has_value());
    std::string marker = launcher_test::joined(launcher_test::kOffsetMarkerHead, launcher_test::kOffsetMarkerTail);
    // The field's size counts the closing NUL, so the searched text has to include it.
    marker.push_back('\0');
    ASSERT_EQ(marker.size(), size_t(kPayloadOffsetFieldSize));
    size_t first = image->find(marker);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(image->find(marker, first + 1), std::string::npos);
    EXPECT_FALSE(hasPatchedPayloadOffset());
}

class PatchedField : public ::testing::Test {
protected:
    void SetUp() override { std::memcpy(original_, payloadOffsetFieldForTests(), sizeof original_); }
    void TearDown() override { std::memcpy(payloadOffsetFieldForTests(), original_, sizeof original_); }
    // The array holds four bytes and a NUL, but only the four are copied; the rest of the marker
    // stays behind them.
    void patch(const char (&bytes)[5]) { std::memcpy(payloadOffsetFieldForTests(), bytes, 4); }

private:
    char original_[kPayloadOffsetFieldSize];
};

// The first four bytes are the offset, little-endian and unsigned; only "_BIN" there means none.
TEST_F(PatchedField, TheFirstFourBytesAreTheOffset) {
    struct Case {
        const char bytes[5];
        bool patched;
        uint32_t offset;
    };
    // Bytes 10 27 00 00 read as 0x2710, which is 10000. Four zero bytes still count as patched.
    const Case cases[] = {
        {{'\x10', '\x27', '\0', '\0', '\0'}, true, 10000u},
        {{'\xff', '\xff', '\xff', '\xff', '\0'}, true, 0xffffffffu},
        {{'\0', '\0', '\0', '\0', '\0'}, true, 0u},
        {{'_', 'B', 'I', 'M', '\0'}, true, 0x4d49425fu},
        {{'_', 'B', 'I', 'N', '\0'}, false, 0x4e49425fu},
    };
    for (const Case& c : cases) {
        patch(c.bytes);
        EXPECT_EQ(hasPatchedPayloadOffset(), c.patched) << c.offset;
        EXPECT_EQ(patchedPayloadOffset(), c.offset);
    }
}

}  // namespace
