/*
 * Checks the reading of an uninstall command from the registry into a caller's buffer of a given
 * size. The tests write entries under the 64-bit or the 32-bit key and read them back through one
 * helper, which fills the buffer with other text first. A read succeeds only for a plain string
 * value that fits, both as UTF-16 in the registry and as UTF-8 in the buffer.
 */
#include "operations/windows/UninstallEntries.h"

#include <gtest/gtest.h>

#include <string>

#include "RegistryFixture.h"
#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"

namespace {

using host::RegRoot;
using ostra_test::putRegistryString;

const std::string kEntries = kUninstallKeyPath;
const std::string kEntries32 = "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kCommand = "\"C:\\P\\u.exe\" -uninstall=\"C:\\P\\install.log\" -uninstallApp=\"X 1\"";

class UninstallEntries : public testing::Test {
protected:
    // The buffer always has 4096 bytes, while size is only what the call is told. Since it is
    // filled with 'x' first, text_ is empty after a failure only if the call itself put a
    // terminator at the front.
    bool read(const char* name, int32_t size = 4096, int32_t flags = 0) {
        buffer_.assign(4096, 'x');
        const bool found = readUninstallString(name, buffer_.data(), size, flags);
        text_ = buffer_.c_str();
        return found;
    }

    ostra_test::ScopedMachineRoot machine_;
    std::string buffer_;
    std::string text_;
};

TEST_F(UninstallEntries, ReadsTheUninstallStringOfAnEntryInEitherView) {
    putRegistryString(RegRoot::LocalMachine, kEntries + "\\X 1", "UninstallString", kCommand);
    putRegistryString(RegRoot::LocalMachine, kEntries32 + "\\Old 32", "UninstallString", "C:\\old.exe");

    EXPECT_TRUE(read("X 1"));
    EXPECT_EQ(text_, kCommand);
    EXPECT_TRUE(read("x 1"));  // key names compare without regard to case
    EXPECT_TRUE(read("Old 32", 4096, kUninstallEntry32BitView));
    EXPECT_EQ(text_, "C:\\old.exe");
    // Neither view falls back on the other: each entry is found only under the key it was written
    // to.
    EXPECT_FALSE(read("Old 32"));
    EXPECT_FALSE(read("X 1", 4096, kUninstallEntry32BitView));
}

TEST_F(UninstallEntries, FailsForMissingEntriesOtherTypesAndValuesThatDoNotFit) {
    putRegistryString(RegRoot::LocalMachine, kEntries + "\\No Command", "DisplayName", "No Command");
    ostra_test::putRegistryValue(RegRoot::LocalMachine, kEntries + "\\Expandable", "UninstallString",
                                 host::kRegExpandSz, host::regStringData("%SystemRoot%\\u.exe"));
    // 64 bytes of UTF-16 hold 31 characters and the terminator.
    putRegistryString(RegRoot::LocalMachine, kEntries + "\\Longest", "UninstallString", std::string(31, 'a'));
    // 32 characters and the terminator take 66 bytes of UTF-16, two more than the 64 offered.
    putRegistryString(RegRoot::LocalMachine, kEntries + "\\Longer", "UninstallString", std::string(32, 'a'));
    // 22 characters within the 64 bytes, but 66 bytes of UTF-8.
    std::string euros;
    // As UTF-16 the value takes just 46 bytes with its terminator, so it is the length after
    // conversion that makes it fail.
    for (int i = 0; i < 22; ++i) euros += "\xE2\x82\xAC";
    putRegistryString(RegRoot::LocalMachine, kEntries + "\\Wide", "UninstallString", euros);

    EXPECT_TRUE(read("Longest", 64));
    EXPECT_EQ(text_, std::string(31, 'a'));
    struct Case {
        const char* name;
        int32_t size;
    } failures[] = {
        {"Missing", 4096}, {"No Command", 4096}, {"Expandable", 4096}, {"Longer", 64}, {"Wide", 64}, {"", 4096}, {nullptr, 4096},
    };
    for (const Case& c : failures) {
        EXPECT_FALSE(read(c.name, c.size)) << (c.name ? c.name : "(null)");
        // For a null name only the result is checked, not what the buffer holds.
        if (c.name != nullptr) {
            EXPECT_EQ(text_, "") << c.name;
        }
    }
    // With a size of zero there is no room even for a terminator, so only the result is checked.
    EXPECT_FALSE(read("Longest", 0));
}

}  // namespace
