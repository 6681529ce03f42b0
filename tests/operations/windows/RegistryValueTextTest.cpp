/*
 * Checks the text made of a registry value against the size of the buffer it has to fit. Both
 * tests let load write the value under a throwaway machine root and read it back, and then hand
 * the filled holder to winRegValueToText. A result of 0 goes with the whole text; -1 goes with an
 * empty string, or with an untouched buffer where the size is 0.
 */
#include "operations/windows/RegistryValueText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/registry/WinRegistry.h"
#include "RegistryFixture.h"

namespace {

using TUtils::RegistryKey;
using TUtils::RegistryValue;

constexpr const char* kKey = "Software\\Ostra Test";

class RegistryValueText : public testing::Test {
protected:
    // The value as the registry reads it back, through the holder the readers use.
    void load(uint32_t type, const std::string& data, RegistryValue& value) {
        ostra_test::putRegistryValue(host::RegRoot::CurrentUser, kKey, "v", type, data);
        RegistryKey key;
        ScopedErrorChain error;
        key.open(error.out(), RegistryKey(host::RegRoot::CurrentUser), kKey, RegistryKey::kOpenRead);
        // ASSERT returns from the function without a value, so load has to be void and hands the
        // value back through its parameter.
        ASSERT_FALSE(error);
        TUtils::readRegistryValue(error.out(), key, "v", value);
        ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    }

    ostra_test::ScopedMachineRoot machine_;
};

TEST_F(RegistryValueText, GivesEachTypeItsTextAndFailsWhereNoWholeTextCanBeMade) {
    // Null stands for no SystemRoot in the environment, so the C:\Windows expected below has to
    // come from elsewhere.
    ostra_test::ScopedEnvironment noSystemRoot("SystemRoot", nullptr);
    ostra_test::ScopedEnvironment noEmptyName("OSTRA_TEST_EMPTY", "");
    struct Case {
        const char* what;
        uint32_t type;
        std::string data;
        // The size counts the closing zero: "abc" needs 4 bytes, "80000000" needs 9, and the two
        // binary bytes, written as "01ab", need 5.
        int32_t size;
        int32_t result;
        const char* text;
    } cases[] = {
        {"DWORD 255", host::kRegDword, host::regDwordData(255), 16, 0, "FF"},
        {"DWORD 0", host::kRegDword, host::regDwordData(0), 16, 0, "0"},
        {"DWORD all bits", host::kRegDword, host::regDwordData(0xFFFFFFFFu), 16, 0, "FFFFFFFF"},
        {"DWORD just fits", host::kRegDword, host::regDwordData(0x80000000u), 9, 0, "80000000"},
        {"DWORD too long", host::kRegDword, host::regDwordData(0x1000u), 4, -1, ""},
        {"BINARY", host::kRegBinary, std::string("\x01\xAB", 2), 5, 0, "01ab"},
        {"BINARY too long", host::kRegBinary, std::string("\x01\xAB", 2), 4, -1, ""},
        {"BINARY empty", host::kRegBinary, std::string(), 16, -1, ""},
        {"EXPAND machine folder", host::kRegExpandSz, host::regStringData("%SystemRoot%\\x"), 64, 0, "C:\\Windows\\x"},
        {"EXPAND empty", host::kRegExpandSz, host::regStringData("%OSTRA_TEST_EMPTY%"), 64, -1, ""},
        {"SZ non-ASCII", host::kRegSz, host::regStringData("Gr\xC3\xBC\xC3\x9F" "e"), 64, 0, "Gr\xC3\xBC\xC3\x9F" "e"},
        {"SZ up to its first zero", host::kRegSz, std::string("ab\0cd\0", 6), 64, 0, "ab"},
        {"SZ exactly fits", host::kRegSz, host::regStringData("abc"), 4, 0, "abc"},
        {"SZ one byte too long", host::kRegSz, host::regStringData("abcd"), 4, -1, ""},
        {"QWORD", host::kRegQword, host::regQwordData(1), 64, -1, ""},
        {"MULTI_SZ", host::kRegMultiSz, host::regMultiStringData({"a", "b"}), 64, -1, ""},
    };
    for (const Case& c : cases) {
        RegistryValue value;
        load(c.type, c.data, value);
        char out[64];
        // Without a zero in the buffer beforehand, the empty text expected after a failure shows
        // that the call itself wrote one.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(winRegValueToText(out, c.size, value), c.result) << c.what;
        EXPECT_STREQ(out, c.text) << c.what;
    }
}

TEST_F(RegistryValueText, RefusesANullOutOrAnEmptyBuffer) {
    RegistryValue value;
    load(host::kRegSz, host::regStringData("x"), value);
    // Known contents show that a size of 0 leaves even the first byte alone, unlike the failures
    // above, which empty the buffer.
    char out[4] = "abc";
    EXPECT_EQ(winRegValueToText(nullptr, 4, value), -1);
    EXPECT_EQ(winRegValueToText(out, 0, value), -1);
    EXPECT_STREQ(out, "abc");
}

}  // namespace
