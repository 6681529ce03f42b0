/*
 * Checks the helpers that create, set, count and delete registry keys and values named by a hive's
 * text name and a path. Each test runs on a machine root of its own, and what it sets up or looks
 * up goes straight to the host's store, so a helper is not checked by another helper alone. The
 * results differ in kind: creating and deleting keys return a number of levels, while setting and
 * deleting a value return 0 or an error number. Several refusals are -1, but createWinRegKey
 * answers 0 to a null or unknown hive.
 */
#include "operations/windows/RegistryChanges.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"
#include "operations/windows/RegistryFixture.h"

namespace {

// kMachine and kRoot name the same hive, one as the helpers take it and one as the host's store
// does; they must change together.
constexpr const char* kMachine = "HKEY_LOCAL_MACHINE";
const host::RegRoot kRoot = host::RegRoot::LocalMachine;

bool keyExists(const std::string& path) { return ostra_test::registryKeyExists(kRoot, path); }

std::string valueOf(const std::string& path, const std::string& name) {
    return ostra_test::registryValueOf(kRoot, path, name);
}

// Fails the creation of the keys whose full name ends in the text, and of the values below them.
class FailingRegistry {
public:
    // The hook keeps its own copy of tail, since it runs long after the constructor's argument is
    // gone. The size is compared first because name.size() - tail.size() would wrap round for a
    // shorter name.
    explicit FailingRegistry(std::string tail) {
        previous_ = host::setRegistryFaultHook([tail](const std::string& name) {
            if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                return host::Result::error(host::kErrorAccessDenied, name);
            }
            return host::Result::success();
        });
    }
    // Puts the earlier hook back, so the faults end with the enclosing block and the checks after
    // it see an undisturbed store.
    ~FailingRegistry() { host::setRegistryFaultHook(previous_); }

private:
    host::RegistryFaultHook previous_;
};

class RegistryChanges : public ::testing::Test {
protected:
    ostra_test::ScopedMachineRoot root_;
};

// REG_DWORD text is read as hexadecimal up to the first character that is no digit: "10" gives 16,
// "12g4" gives 0x12 and "none" gives 0. "100000000" needs 33 bits and is held at 0xFFFFFFFF. In
// REG_BINARY a last odd digit is dropped, so "0aFf1" stores two bytes, but a wrong digit within a
// pair refuses the whole text with 87. Without a type the text is stored as a string, and
// REG_MULTI_SZ leaves a string value with no data.
TEST_F(RegistryChanges, EachTypeTurnsTheTextIntoItsData) {
    using host::regDwordData;
    struct Case {
        const char* type;
        const char* text;
        int32_t result;
        std::string stored;
    } cases[] = {
        {"REG_SZ", "text", 0, "1:" + host::regStringData("text")},
        {nullptr, "no type", 0, "1:" + host::regStringData("no type")},
        {"reg_dword", "ff", 0, "4:" + regDwordData(255)},
        {"REG_DWORD", "10", 0, "4:" + regDwordData(16)},
        {"REG_DWORD", "0x10", 0, "4:" + regDwordData(16)},
        {"REG_DWORD", " 1f", 0, "4:" + regDwordData(31)},
        {"REG_DWORD", "12g4", 0, "4:" + regDwordData(0x12)},
        {"REG_DWORD", "none", 0, "4:" + regDwordData(0)},
        {"REG_DWORD", "100000000", 0, "4:" + regDwordData(0xFFFFFFFFu)},
        {"REG_BINARY", "0aFf1", 0, "3:" + std::string("\x0a\xff")},
        {"Reg_Binary", "", 0, "3:"},
        {"REG_BINARY", "0aXf", 87, "<missing>"},
        {"REG_MULTI_SZ", "a", 0, "1:"},
    };
    // The parent is made beforehand, so a successful call adds just the numbered key and must
    // report one level.
    ostra_test::makeRegistryKey(kRoot, "Software\\Types");
    int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type != nullptr ? c.type : "(null)") + " " + c.text);
        const std::string path = "Software\\Types\\" + std::to_string(++n);
        // Starts at a value no call reports, so a helper that leaves levels unwritten is noticed.
        int32_t levels = -5;
        EXPECT_EQ(setWinRegValue(kMachine, path.c_str(), c.type, "V", c.text, &levels), c.result);
        EXPECT_EQ(valueOf(path, "V"), c.stored);
        // A text that gives no data makes no key either.
        EXPECT_EQ(keyExists(path), c.result == 0);
        EXPECT_EQ(levels, c.result == 0 ? 1 : 0);
    }
}

TEST_F(RegistryChanges, KeysAreMadeLevelByLevelAndOnlyTheLevelsMadeCount) {
    // Only Vendor and Product count, as Software is already there; the doubled slash makes no
    // level of its own.
    EXPECT_EQ(createWinRegKey(kMachine, "Software/Vendor//Product"), 2);
    EXPECT_TRUE(keyExists("Software\\Vendor\\Product"));
    EXPECT_EQ(createWinRegKey("hkey_local_machine", "Software\\Vendor\\Product"), 0);
    // Counting must not create anything: the call after it still makes both levels.
    EXPECT_EQ(missingWinRegKeyLevels(kMachine, "Software\\Vendor\\Product\\A\\B"), 2);
    EXPECT_EQ(createWinRegKey(kMachine, "Software\\Vendor\\Product\\A\\B"), 2);
    EXPECT_EQ(missingWinRegKeyLevels(kMachine, "Software\\Vendor\\Product\\A\\B"), 0);
    // 0 stands both for a key that was there already and for refused arguments, so the check on
    // Software\Other below is what shows that nothing was made.
    EXPECT_EQ(createWinRegKey("HKLM", "Software\\Other"), 0);
    EXPECT_EQ(createWinRegKey(nullptr, "Software\\Other"), 0);
    EXPECT_EQ(createWinRegKey(kMachine, nullptr), 0);
    EXPECT_FALSE(keyExists("Software\\Other"));

    int32_t levels = 0;
    // Here the refusal is -1, and it must come before the key is made, or a call without a name or
    // text would leave an empty key behind.
    EXPECT_EQ(setWinRegValue("HKLM", "Software\\Other", "REG_SZ", "V", "x", &levels), -1);
    EXPECT_EQ(setWinRegValue(kMachine, "Software\\Other", "REG_SZ", nullptr, "x", &levels), -1);
    EXPECT_EQ(setWinRegValue(kMachine, "Software\\Other", "REG_SZ", "V", nullptr, &levels), -1);
    EXPECT_FALSE(keyExists("Software\\Other"));
}

// A level that cannot be made takes the levels made before it away again.
TEST_F(RegistryChanges, AFailedLevelLeavesNoneOfTheLevelsMadeBeforeIt) {
    ostra_test::makeRegistryKey(kRoot, "Software\\Vendor");
    {
        // Only C fails, so A and B have been made by then and have to be taken back; Vendor was
        // there before and stays.
        FailingRegistry failing("\\Vendor\\A\\B\\C");
        EXPECT_EQ(createWinRegKey(kMachine, "Software\\Vendor\\A\\B\\C"), 0);
        int32_t levels = -5;
        // A key that could not be made is reported as 2, not as the access error of the hook.
        EXPECT_EQ(setWinRegValue(kMachine, "Software\\Vendor\\A\\B\\C", "REG_SZ", "V", "x", &levels), 2);
        EXPECT_EQ(levels, 0);
    }
    EXPECT_FALSE(keyExists("Software\\Vendor\\A"));
    EXPECT_TRUE(keyExists("Software\\Vendor"));
    {
        // The key exists already, so this time the access error comes back itself, as 5.
        FailingRegistry failing("\\Vendor");
        int32_t levels = -5;
        EXPECT_EQ(setWinRegValue(kMachine, "Software\\Vendor", "REG_SZ", "V", "x", &levels), 5);
        EXPECT_EQ(levels, 0);
    }
    EXPECT_EQ(valueOf("Software\\Vendor", "V"), "<missing>");
}

// The result is the number of levels removed, counted from the deepest up. With D beside C only C
// goes, which gives 1, and B stays to hold D. Five levels of a path that has four remove nothing
// and give 0, while asking for no level is refused with -1.
TEST_F(RegistryChanges, TheDeepestLevelsGoOnlyWhereNothingIsLeftBelowThem) {
    struct Case {
        const char* what;
        bool sibling;  // A\B has another subkey beside C
        int32_t levels;
        int32_t result;
        bool cLeft, bLeft;
    } cases[] = {
        {"two levels without a sibling", false, 2, 2, false, false},
        {"two levels beside a sibling", true, 2, 1, false, true},
        {"more levels than the path has", false, 5, 0, true, true},
        {"no level", false, 0, -1, true, true},
    };
    // Each row builds the tree anew and clears it at the end, subkeys before B, so that no D of
    // one row is a sibling in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostra_test::makeRegistryKey(kRoot, "Software\\A\\B\\C");
        if (c.sibling) ostra_test::makeRegistryKey(kRoot, "Software\\A\\B\\D");
        EXPECT_EQ(deleteWinRegKey(kMachine, "Software/A//B/C", c.levels), c.result);
        EXPECT_EQ(keyExists("Software\\A\\B\\C"), c.cLeft);
        EXPECT_EQ(keyExists("Software\\A\\B"), c.bLeft);
        EXPECT_TRUE(keyExists("Software\\A"));
        (void)host::RegKey(kRoot).deleteSubKey("Software\\A\\B\\D");
        (void)host::RegKey(kRoot).deleteSubKey("Software\\A\\B\\C");
        (void)host::RegKey(kRoot).deleteSubKey("Software\\A\\B");
    }
    EXPECT_EQ(deleteWinRegKey(nullptr, "Software\\A", 1), -1);
    EXPECT_EQ(deleteWinRegKey(kMachine, nullptr, 1), -1);
}

TEST_F(RegistryChanges, AValueIsDeletedByItsNameAndTheEmptyNameIsTheDefaultValue) {
    ostra_test::putRegistryString(kRoot, "Software\\V", "", "default");
    ostra_test::putRegistryString(kRoot, "Software\\V", "Named", "named");
    EXPECT_TRUE(winRegValueExists(kMachine, "Software\\V", ""));
    EXPECT_EQ(deleteWinRegValue(kMachine, "Software\\V", ""), 0);
    EXPECT_FALSE(winRegValueExists(kMachine, "Software\\V", ""));
    EXPECT_EQ(valueOf("Software\\V", "Named"), "1:" + host::regStringData("named"));
    // Deleting what is already gone gives 2, the same as for a missing key; -1 is kept for
    // arguments that are refused.
    EXPECT_EQ(deleteWinRegValue(kMachine, "Software\\V", ""), 2);
    EXPECT_EQ(deleteWinRegValue(kMachine, "Software\\Missing", "Named"), 2);
    EXPECT_EQ(deleteWinRegValue("HKLM", "Software\\V", "Named"), -1);
    EXPECT_EQ(deleteWinRegValue(kMachine, "Software\\V", nullptr), -1);
    // The value was stored as "Named": value names are found without regard to case.
    EXPECT_EQ(deleteWinRegValue(kMachine, "Software\\V", "named"), 0);
}

// A cut path would name another key: every helper refuses a path that does not fit, whatever
// key its first 511 characters name.
TEST_F(RegistryChanges, APathLongerThan511CharactersIsRefusedAndTheKeyAtTheCutLeftAlone) {
    // 9 + 200 + 1 + 200 + 1 + 100 = 511 characters, the longest path that fits. The longer one has
    // 600 and starts with this one, so cutting it would hit the key that holds "kept".
    const std::string cut =
        "Software\\" + std::string(200, 'a') + "\\" + std::string(200, 'b') + "\\" + std::string(100, 'c');
    ASSERT_EQ(cut.size(), 511u);
    ostra_test::putRegistryString(kRoot, cut, "V", "kept");
    const std::string longer = cut + std::string(89, 'c');
    EXPECT_TRUE(winRegKeyPathFits(cut.c_str()));
    // This spelling has 512 characters, yet it fits: doubled separators are folded before the
    // length counts.
    EXPECT_TRUE(winRegKeyPathFits(("Software//" + cut.substr(9)).c_str()));
    EXPECT_FALSE(winRegKeyPathFits(longer.c_str()));
    EXPECT_EQ(createWinRegKey(kMachine, longer.c_str()), -1);
    int32_t levels = -5;
    EXPECT_EQ(setWinRegValue(kMachine, longer.c_str(), "REG_SZ", "V", "new", &levels), -1);
    // levels is set to 0 even on a refusal, so a caller that undoes its levels later has none to
    // remove.
    EXPECT_EQ(levels, 0);
    EXPECT_EQ(deleteWinRegValue(kMachine, longer.c_str(), "V"), -1);
    EXPECT_EQ(deleteWinRegKey(kMachine, longer.c_str(), 1), -1);
    EXPECT_EQ(missingWinRegKeyLevels(kMachine, longer.c_str()), -1);
    EXPECT_EQ(valueOf(cut, "V"), "1:" + host::regStringData("kept"));
}

}  // namespace
