/*
 * Exercises RegistryKey::open and readRegistryValue against registry content that the tests write
 * themselves. For each test a fixture creates one key below the current user's root through
 * host::RegKey; store then writes raw bytes on that handle, and openKey opens the same key through
 * the class under test, so that setting up a value does not depend on the code being checked.
 * Failures arrive in a ScopedErrorChain, whose code, location and message are compared literally.
 * Values have to be stored before they are read, and the last test works below the machine root
 * instead.
 */
#include "support/tutils/registry/WinRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownString.h"
#include "host/Registry.h"
#include "support/Memory.h"

namespace {

using ostra_test::shown;
using TUtils::RegistryKey;
using TUtils::RegistryValue;
using TUtils::readRegistryValue;

constexpr const char* kKeyPath = "Software\\Ostra Test";

class WinRegistry : public testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so the tests can take it that
    // stored_ refers to an existing key with full access.
    void SetUp() override {
        host::RegKey key;
        ASSERT_TRUE(key.create(host::RegKey(host::RegRoot::CurrentUser), kKeyPath, host::kKeyAllAccess).ok());
        stored_ = key;
    }

    // The data goes in as raw bytes with nothing added, which lets a test store text without its
    // terminator or a number of the wrong length. The assertion leaves just this helper when it
    // fails; the calling test carries on.
    void store(const char* name, uint32_t type, const std::string& data) {
        host::Result r = stored_.setValue(name, type, data);
        ASSERT_TRUE(r.ok()) << r.message;
    }

    // The test key, opened through the class under test.
    void openKey(RegistryKey& key, int32_t flags = RegistryKey::kOpenRead) {
        ScopedErrorChain error;
        key.open(error.out(), root_, kKeyPath, flags);
        ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    }

    // Declared before the root and the stored handle, so it is set up ahead of them and torn down
    // after them.
    ostra_test::ScopedMachineRoot machine_;
    RegistryKey root_{host::RegRoot::CurrentUser};
    host::RegKey stored_;
};

TEST_F(WinRegistry, OpenReportsBadArgumentsAndMissingKeys) {
    RegistryKey notOpened;
    // The negative codes report unusable arguments, -1 for the path and -2 for the base, while 2
    // is the Windows error for something not found, passed on unchanged. A null path and an empty
    // one are treated alike.
    struct Case {
        const RegistryKey* base;
        const char* path;
        int32_t code;
        const char* message;
    } cases[] = {
        {&root_, nullptr, -1, "Can not key with empty sub key path"},
        {&root_, "", -1, "Can not key with empty sub key path"},
        {&notOpened, kKeyPath, -2, "Can not open a key with invalid base key (not opened or is not predefined)"},
        {&root_, "Software\\Missing", 2, "Failed to open registry sub key: Software\\Missing"},
    };
    for (const Case& c : cases) {
        RegistryKey key;
        ScopedErrorChain error;
        key.open(error.out(), *c.base, c.path, RegistryKey::kOpenRead);
        // Fatal, because the lines below read location and message through error.get().
        ASSERT_TRUE(error) << (c.path ? c.path : "(null)");
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.get()->location, "TUtils::RegistryKey::open");
        EXPECT_STREQ(error.get()->message, c.message);
        EXPECT_FALSE(key.isOpened());
    }
}

TEST_F(WinRegistry, OpenedKeysServeAsBasesAndReopenInPlace) {
    EXPECT_TRUE(root_.isPredefined());
    EXPECT_FALSE(root_.isOpened());
    root_.close();  // a root stays usable
    EXPECT_TRUE(root_.isPredefined());

    store("Name", host::kRegSz, host::regStringData("below"));
    RegistryKey software;
    openKey(software);
    // Created through the host layer because open is expected to find an existing key: a missing
    // one gives error 2, as the case with "Software\\Missing" shows.
    ASSERT_TRUE(host::RegKey().create(stored_, "Child", host::kKeyAllAccess).ok());

    // The key itself as the base: its handle is closed first, but the base survives.
    ScopedErrorChain error;
    software.open(error.out(), software, "Child", RegistryKey::kOpenRead | RegistryKey::kOpenWrite);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    EXPECT_EQ(software.openFlags(), RegistryKey::kOpenRead | RegistryKey::kOpenWrite);
    // The full path shows that "Child" was looked up below the key that software held before the
    // call, although software was both the base and the object being reopened.
    EXPECT_EQ(software.handle().path(), "Software\\Ostra Test\\Child");

    // A failed reopening leaves the key closed.
    software.open(error.out(), root_, "Software\\Missing", RegistryKey::kOpenRead);
    EXPECT_EQ(error.code(), 2);
    EXPECT_FALSE(software.isOpened());
    EXPECT_FALSE(software.isPredefined());

    // Opening without rights succeeds but leaves the key "not opened", so it is no base.
    RegistryKey noRights;
    noRights.open(error.out(), root_, kKeyPath, 0);
    // The chain still held code 2 from the failed reopening. That it is empty now shows that one
    // holder can take the outcomes of successive calls, with a success replacing an earlier error.
    EXPECT_FALSE(error);
    EXPECT_FALSE(noRights.isOpened());
    RegistryKey below;
    below.open(error.out(), noRights, "Child", RegistryKey::kOpenRead);
    EXPECT_EQ(error.code(), -2);

    software.reset();
    EXPECT_FALSE(software.isPredefined());
    EXPECT_FALSE(software.isOpened());
}

TEST_F(WinRegistry, ReadRefusesKeysNotOpenedForReading) {
    // The value exists, so a refusal below comes from the state of the key and not from a missing
    // name, which would give code 2.
    store("Value", host::kRegDword, host::regDwordData(1));
    RegistryKey writeOnly;
    openKey(writeOnly, RegistryKey::kOpenWrite);
    RegistryKey never;
    // Three ways of not being open for reading: opened with write access alone, a predefined root,
    // and a key that was not opened at all. The root serves as a base for open, yet values cannot
    // be read from it directly.
    const RegistryKey* keys[] = {&writeOnly, &root_, &never};
    for (const RegistryKey* key : keys) {
        ScopedErrorChain error;
        RegistryValue value;
        readRegistryValue(error.out(), *key, "Value", value);
        EXPECT_EQ(error.code(), -1);
        EXPECT_STREQ(error.get()->location, "TUtils::readRegistryValue");
        EXPECT_STREQ(error.get()->message, "Invalid registry key");
        EXPECT_EQ(value.type(), host::kRegNone);
    }
}

TEST_F(WinRegistry, ReadsEveryValueType) {
    ostra_test::ScopedEnvironment variable("OSTRA_WINREG_TEST", "from env");
    // One variable the registry host knows, one set just above and one that is not set. The last
    // keeps its percent signs in the result.
    const std::string expand = "%SystemRoot%\\x;%OSTRA_WINREG_TEST%;%NOT_SET_XYZ%";
    // The length is given because the data begins with a zero byte; without it the string would
    // come out empty.
    const std::string binary("\x00\x01\xfe\xff", 4);
    const std::string multi = host::regMultiStringData({"one", "two"});
    // A result of 0 means that the getter delivered, 1 that the type does not fit. Text is
    // measured in UTF-16 bytes, so "bare" without a terminator is 4 units and 8 bytes, while a
    // multi-string counts as the raw bytes stored. An expandable text reports the size before
    // expansion, hence the formula over expand. A dword stored as the single byte 07 reads as 7,
    // its absent upper bytes counting as zero.
    struct Case {
        const char* name;
        uint32_t type;
        std::string data;
        uint32_t size;  // what the registry reports
        int32_t stringResult;
        const char* string;  // getString's text when stringResult is 0
        int32_t dwordResult;
        uint32_t dword;
        std::string bytes;  // the data bytes, for the types kept raw
    } cases[] = {
        // Text sizes are UTF-16's: "plain" and its terminator are 6 units.
        {"Sz", host::kRegSz, host::regStringData("plain"), 12, 0, "plain", 1, 0, ""},
        // Five units, a surrogate pair and the terminator.
        {"Unicode", host::kRegSz, host::regStringData("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80"), 16, 0,
         "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80", 1, 0, ""},
        {"Empty", host::kRegSz, host::regStringData(""), 2, 0, "", 1, 0, ""},
        // Written by someone without the terminator: still read as terminated text.
        {"Unterminated", host::kRegSz, "bare", 8, 0, "bare", 1, 0, ""},
        {"Zeroless", host::kRegSz, "", 0, 0, "", 1, 0, ""},
        // The text ends at the first zero; the size counts everything.
        {"Inner zero", host::kRegSz, std::string("ab\0cd\0", 6), 12, 0, "ab", 1, 0, ""},
        {"Invalid UTF-8", host::kRegSz, std::string("a\xff", 2) + '\0', 8, 0, "a\xff", 1, 0, ""},
        {"Expand", host::kRegExpandSz, host::regStringData(expand), uint32_t(2 * (expand.size() + 1)), 0,
         "C:\\Windows\\x;from env;%NOT_SET_XYZ%", 1, 0, ""},
        {"Dword", host::kRegDword, host::regDwordData(0xDEADBEEF), 4, 1, nullptr, 0, 0xDEADBEEF, ""},
        {"Short dword", host::kRegDword, std::string("\x07", 1), 1, 1, nullptr, 0, 7, ""},
        {"Qword", host::kRegQword, host::regQwordData(0x0102030405060708ull), 8, 1, nullptr, 1, 0, ""},
        {"Binary", host::kRegBinary, binary, 4, 1, nullptr, 1, 0, binary},
        {"Multi", host::kRegMultiSz, multi, uint32_t(multi.size()), 1, nullptr, 1, 0, multi},
        {"None", host::kRegNone, "xy", 2, 1, nullptr, 1, 0, "xy"},
        {"None empty", host::kRegNone, "", 0, 1, nullptr, 1, 0, ""},
        {"Other type", 0x1234, "raw", 3, 1, nullptr, 1, 0, "raw"},
        {"", host::kRegSz, host::regStringData("default"), 16, 0, "default", 1, 0, ""},
    };
    for (const Case& c : cases) store(c.name, c.type, c.data);

    RegistryKey key;
    openKey(key);
    // One holder for all reads: each read replaces what the one before left.
    RegistryValue value;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedErrorChain error;
        readRegistryValue(error.out(), key, c.name, value);
        ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
        EXPECT_EQ(value.type(), c.type);
        EXPECT_EQ(value.size(), c.size);

        // Both outputs start with a recognisable value, so that a getter which refuses but writes
        // anyway is caught.
        String out("unchanged");
        EXPECT_EQ(value.getString(out), c.stringResult);
        EXPECT_EQ(shown(out), c.stringResult == 0 ? c.string : "unchanged");
        uint32_t number = 12345;
        EXPECT_EQ(value.getDword(number), c.dwordResult);
        EXPECT_EQ(number, c.dwordResult == 0 ? c.dword : 12345u);

        // Both getters refuse a qword, so its eight bytes are taken from the holder's data
        // directly.
        if (c.type == host::kRegQword) {
            uint64_t q = 0;
            std::memcpy(&q, value.data(), sizeof q);
            EXPECT_EQ(q, 0x0102030405060708ull);
        }
        // Skipped for converted types and for the empty value of type none, whose data pointer is
        // left unchecked.
        if (!c.bytes.empty()) {
            ASSERT_NE(value.data(), nullptr);
            EXPECT_EQ(std::string(static_cast<const char*>(value.data()), value.size()), c.bytes);
        }
        if (c.stringResult == 0) {
            // The UTF-16 text always has a terminator behind the reported size.
            const char16_t* units = static_cast<const char16_t*>(value.data());
            // For "plain" the size is 12, so this looks at unit 6, one past the stored terminator.
            // For "bare" it is unit 4, the zero that ends the text in the first place, and for a
            // value without any bytes it is unit 0.
            EXPECT_EQ(units[value.size() / 2], u'\0');
        }
    }
    // A null name reads the default value, like "".
    ScopedErrorChain error;
    readRegistryValue(error.out(), key, nullptr, value);
    String out;
    EXPECT_EQ(value.getString(out), 0);
    EXPECT_EQ(shown(out), "default");
}

TEST_F(WinRegistry, FailedReadsReportTheWindowsErrorAndLeaveTheHolderEmpty) {
    store("Text", host::kRegSz, host::regStringData("earlier"));
    // Twelve bytes are too many for a dword and nine too many for a qword. The value is found in
    // both cases, so the error names the read, whereas a missing value already fails in the query.
    store("Long dword", host::kRegDword, std::string(12, '\x01'));
    store("Long qword", host::kRegQword, std::string(9, '\x01'));
    RegistryKey key;
    openKey(key);
    struct Case {
        const char* name;
        int32_t code;
        const char* message;
    } cases[] = {
        {"Missing", 2, "Error in registry value query of Missing ((2) The system cannot find the file specified.\r\n)"},
        {"Long dword", 234, "Error in registry value read of Long dword ((234) More data is available.\r\n)"},
        {"Long qword", 234, "Error in registry value read of Long qword ((234) More data is available.\r\n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryValue value;
        ScopedErrorChain error;
        // Fills the holder with a good value first; otherwise its being empty after the failed
        // read would prove nothing.
        readRegistryValue(error.out(), key, "Text", value);
        ASSERT_FALSE(error);
        readRegistryValue(error.out(), key, c.name, value);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.get()->location, "TUtils::readRegistryValue");
        EXPECT_STREQ(error.get()->message, c.message);
        // What the earlier read left is gone, so a caller that ignores the error reads nothing.
        EXPECT_EQ(value.type(), host::kRegNone);
        EXPECT_EQ(value.size(), 0u);
        String out;
        EXPECT_EQ(value.getString(out), 1);
    }
    // Exhausted memory for the text is a failed read, not an empty text.
    {
        RegistryValue value;
        ScopedErrorChain error;
        {
            // The inner block ends the forced failure before the checks run. Code 8 below is the
            // Windows error for too little memory.
            ScopedAllocationFailure failure(1);
            readRegistryValue(error.out(), key, "Text", value);
        }
        EXPECT_EQ(error.code(), 8);
        EXPECT_EQ(value.type(), host::kRegNone);
    }
    // A key deleted after it was opened.
    ASSERT_TRUE(host::RegKey(host::RegRoot::CurrentUser).deleteSubKey(kKeyPath).ok());
    RegistryValue value;
    ScopedErrorChain error;
    readRegistryValue(error.out(), key, "Text", value);
    EXPECT_EQ(error.code(), int32_t(host::kErrorKeyDeleted));
}

TEST_F(WinRegistry, ThirtyTwoBitViewReadsBelowWow6432Node) {
    host::RegKey machine(host::RegRoot::LocalMachine);
    host::RegKey native, redirected;
    // Both keys are created by their literal paths and hold different texts under the same value
    // name, so the text read back tells which of the two was opened.
    ASSERT_TRUE(native.create(machine, "SOFTWARE\\Ostra", host::kKeyAllAccess).ok());
    ASSERT_TRUE(redirected.create(machine, "SOFTWARE\\Wow6432Node\\Ostra", host::kKeyAllAccess).ok());
    ASSERT_TRUE(native.setValue("Bits", host::kRegSz, host::regStringData("64")).ok());
    ASSERT_TRUE(redirected.setValue("Bits", host::kRegSz, host::regStringData("32")).ok());

    RegistryKey hklm(host::RegRoot::LocalMachine);
    struct Case {
        int32_t flags;
        const char* bits;
    } cases[] = {
        {RegistryKey::kOpenRead, "64"},
        {RegistryKey::kOpenRead | RegistryKey::kOpen32BitView, "32"},
    };
    for (const Case& c : cases) {
        RegistryKey key;
        ScopedErrorChain error;
        // The path is the same in both cases. The 32-bit flag alone moves the lookup to the key
        // below Wow6432Node.
        key.open(error.out(), hklm, "SOFTWARE\\Ostra", c.flags);
        ASSERT_FALSE(error);
        RegistryValue value;
        readRegistryValue(error.out(), key, "Bits", value);
        String out;
        ASSERT_EQ(value.getString(out), 0);
        EXPECT_EQ(shown(out), c.bits);
    }
}

}  // namespace
