/*
 * Checks the search for a registry value below the first subkey whose name matches a regular
 * expression, optionally narrowed by a second expression on another value of that subkey. The
 * fixture writes four subkeys, and its helper makes the call and packs result and report into one
 * record for the tables. Success gives code 0 and the value's text; a failure gives a code, a
 * message and the location that raised it, and leaves the caller's result as it was.
 */
#include "operations/windows/WinRegistryOperations.h"

#include <gtest/gtest.h>

#include <string>

#include "RegistryFixture.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownString.h"
#include "host/Registry.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

namespace {

using host::RegRoot;
using ostra_test::putRegistryString;
using ostra_test::putRegistryValue;
using ostra_test::shown;

// The place must be spelled out in full: the failure table shows "HKLM" refused with -2.
constexpr const char* kMachine = "HKEY_LOCAL_MACHINE";
constexpr const char* kLocation = "WinRegistryOperations::getWinRegStrMatch";
constexpr const char* kVendor = "Software\\Vendor";

class WinRegistryOperationsTest : public testing::Test {
protected:
    // The keys are not written in the order they are enumerated: Product_12 is written last but
    // comes before Product_3, so a search that followed the order of writing would choose wrongly.
    // Product_0a and Product_12a have no Kind.
    void SetUp() override {
        // Enumerated without regard to case: Product_0a, Product_12, Product_12a, Product_3.
        putRegistryString(RegRoot::LocalMachine, "Software\\Vendor\\Product_0a", "Path", "zero-a");
        putRegistryString(RegRoot::LocalMachine, "Software\\Vendor\\Product_12a", "Path", "twelve-a");
        putRegistryString(RegRoot::LocalMachine, "Software\\Vendor\\Product_3", "Path", "three");
        putRegistryString(RegRoot::LocalMachine, "Software\\Vendor\\Product_3", "Kind", "release 3");
        putRegistryString(RegRoot::LocalMachine, "Software\\Vendor\\Product_12", "Path", "twelve");
        putRegistryString(RegRoot::LocalMachine, "Software\\Vendor\\Product_12", "Kind", "beta");
        putRegistryValue(RegRoot::LocalMachine, "Software\\Vendor\\Product_12", "Version", host::kRegDword,
                         host::regDwordData(12));
    }

    // On success the message and location are empty, and on failure the result is, so a table row
    // checks just the fields that apply.
    struct Outcome {
        int32_t code;
        std::string message;
        std::string location;
        std::string result;
    };

    // The result starts as "unchanged", and each failing call is checked here to have left it so.
    // The table tests therefore need no check of their own for that.
    Outcome match(const char* place, const char* keyPath, const char* pattern, const char* valueName,
                  const char* matchName = nullptr, const char* matchValue = nullptr) {
        ScopedErrorChain error;
        String result("unchanged");
        WinRegistryOperations::getWinRegStrMatch(error.out(), &result, place, keyPath, pattern, valueName, matchName,
                                                 matchValue);
        if (!error) return {0, "", "", shown(result)};
        EXPECT_EQ(shown(result), "unchanged");
        // A report without a location is turned into an empty string, since a std::string cannot
        // be built from null.
        return {error.code(), error.get()->message, error.get()->location ? error.get()->location : "", ""};
    }

    // As a member it is built before SetUp runs, so the root is in place when the keys are
    // written, and each test gets a new one.
    ostra_test::ScopedMachineRoot machine_;
};

TEST_F(WinRegistryOperationsTest, ChoosesTheFirstSubkeyWhoseWholeNameMatches) {
    // Example: "Product_[0-9]+" fails on Product_0a, because the final "a" is left over, and takes
    // Product_12. With Kind to match "release.*", Product_12 holds "beta" and is passed over, so
    // Product_3 with "release 3" is chosen. An empty name or pattern for the value match switches
    // that condition off. A null result in a row stands for the failure with code 2.
    struct Case {
        const char* what;
        const char* pattern;
        const char* matchName;
        const char* matchValue;
        const char* result;
    } cases[] = {
        {"whole names only", "Product_[0-9]+a", nullptr, nullptr, "zero-a"},
        {"Product_12, not Product_12a, first in enumeration order", "Product_[0-9]+", nullptr, nullptr, "twelve"},
        {"case matters", "product_[0-9]+|Product_3", nullptr, nullptr, "three"},
        {"a value match chooses the second candidate", "Product_[0-9]+", "Kind", "release.*", "three"},
        {"a candidate without the value is passed over", "Product_.*", "Kind", "beta", "twelve"},
        {"the value match needs a name", "Product_[0-9]+", "", "release.*", "twelve"},
        {"the value match needs a pattern", "Product_[0-9]+", "Kind", "", "twelve"},
        {"the value matches as a whole", "Product_3|Product_12", "Kind", "release", nullptr},
        {"no subkey matches", "Other_[0-9]+", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The key path is given with a forward slash here and with a backslash in the other tests;
        // both forms reach the same key.
        const Outcome outcome = match(kMachine, "Software/Vendor", c.pattern, "Path", c.matchName, c.matchValue);
        if (c.result != nullptr) {
            EXPECT_EQ(outcome.code, 0) << c.what << ": " << outcome.message;
            EXPECT_EQ(outcome.result, c.result) << c.what;
        } else {
            EXPECT_EQ(outcome.code, 2) << c.what;
            EXPECT_EQ(outcome.message, "Matching key does not exist") << c.what;
            EXPECT_EQ(outcome.location, kLocation) << c.what;
        }
    }
}

TEST_F(WinRegistryOperationsTest, ReportsEachFailureWithItsCode) {
    // Negative codes stand for arguments refused by the search: -1 missing, -2 unknown place, -3
    // bad expression. Code 2 is for a key or value that is not there, and 1 for a value that is no
    // string. The location tells which layer raised the report. A null message means the text is
    // not compared.
    struct Case {
        const char* what;
        const char* place;
        const char* keyPath;
        const char* pattern;
        const char* valueName;
        const char* matchValue;
        int32_t code;
        const char* message;
        const char* location;
    } cases[] = {
        {"empty place", "", kVendor, "P.*", "Path", nullptr, -1, "Registry place and key name are requried", kLocation},
        {"null key path", kMachine, nullptr, "P.*", "Path", nullptr, -1, "Registry place and key name are requried",
         kLocation},
        {"empty pattern", kMachine, kVendor, "", "Path", nullptr, -1, "Registry place and key name are requried",
         kLocation},
        {"short place name", "HKLM", kVendor, "P.*", "Path", nullptr, -2, "Invalid registry place specified (HKLM)",
         kLocation},
        {"missing key", kMachine, "Software\\Missing", "P.*", "Path", nullptr, 2,
         "Failed to open registry sub key: Software\\Missing", "TUtils::RegistryKey::open"},
        {"missing value", kMachine, kVendor, "Product_12", "Missing", nullptr, 2, nullptr, "TUtils::readRegistryValue"},
        {"not a string", kMachine, kVendor, "Product_12", "Version", nullptr, 1,
         "Could not read string from value: Version", kLocation},
        {"invalid key pattern", kMachine, kVendor, "Product_[", "Path", nullptr, -3,
         "Invalid regular expression: Product_[", kLocation},
        {"invalid value pattern", kMachine, kVendor, "Product_.*", "Path", "(beta", -3,
         "Invalid regular expression: (beta", kLocation},
    };
    for (const Case& c : cases) {
        // "Kind" is passed in every row, but a null matchValue leaves the condition off, so it
        // plays a part only in the row with the invalid value pattern.
        const Outcome outcome = match(c.place, c.keyPath, c.pattern, c.valueName, "Kind", c.matchValue);
        EXPECT_EQ(outcome.code, c.code) << c.what;
        if (c.message != nullptr) {
            EXPECT_EQ(outcome.message, c.message) << c.what;
        }
        EXPECT_EQ(outcome.location, c.location) << c.what;
    }
}

TEST_F(WinRegistryOperationsTest, ReadsTheChosenValueAlsoForACallerThatWantsNoReport) {
    String result;
    WinRegistryOperations::getWinRegStrMatch(nullptr, &result, kMachine, kVendor, "Product_3", "Path", nullptr, nullptr);
    EXPECT_EQ(shown(result), "three");
    // The invalid pattern fails without a report, so the only sign of it is that the result still
    // holds "three" from the call before.
    WinRegistryOperations::getWinRegStrMatch(nullptr, &result, kMachine, kVendor, "Product_[", "Path", nullptr, nullptr);
    EXPECT_EQ(shown(result), "three");
}

}  // namespace
