/*
 * Checks the registry readers: one value by its exact path, one value through a path with
 * wildcards, and the two searches that list subkeys. Keys are put straight into the host's store
 * of a throwaway machine root, and the fixture's read() and readWildcard() call the readers and
 * leave the buffer's text in text_ for the checks. A view of 1 reads the 32-bit side, which the
 * tests fill through Wow6432Node. Reading by exact path gives 2 for something missing, while a
 * wildcard search without a preferred key gives 1 when nothing is found.
 */
#include "operations/windows/RegistryQueries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

namespace {

using host::RegRoot;
using ostra_test::putRegistryString;
using ostra_test::putRegistryValue;

constexpr const char* kMachine = "HKEY_LOCAL_MACHINE";
// Smaller than out_, so that read() can pass other sizes and still have a terminated buffer behind
// them.
constexpr int32_t kOutSize = 64;

class RegistryQueries : public testing::Test {
protected:
    // readWinRegValue into a buffer of size bytes; the text it leaves there in text_.
    int32_t read(const char* path, const char* name, int32_t size = kOutSize, int32_t view = 0,
                 const char* place = kMachine) {
        // The filling shows whether the reader wrote a terminator of its own, and the zero in the
        // last byte keeps the copy into text_ within the buffer if it did not.
        std::memset(out_, 'x', sizeof out_);
        out_[sizeof out_ - 1] = '\0';
        const int32_t result = readWinRegValue(place, path, name, out_, size, view);
        text_ = out_;
        return result;
    }

    int32_t readWildcard(const char* pattern, const char* preferred = nullptr, int32_t view = 0) {
        // Emptied beforehand, so a search that finds nothing must leave the text empty.
        out_[0] = '\0';
        const int32_t result = readWinRegValueWildcard(kMachine, pattern, "Value", out_, kOutSize, preferred, '*', view);
        text_ = out_;
        return result;
    }

    ostra_test::ScopedMachineRoot machine_;
    char out_[256];
    std::string text_;
};

// Slashes, doubled separators, a separator at the end and other case all lead to the same key.
TEST_F(RegistryQueries, ReadsAValueWhateverTheSeparatorsOfItsPath) {
    putRegistryString(RegRoot::LocalMachine, "Software\\Vendor\\Product", "Name", "found");
    for (const char* path : {"Software\\Vendor\\Product", "Software/Vendor//Product", "software\\VENDOR\\product\\"}) {
        EXPECT_EQ(read(path, "Name"), 0) << path;
        EXPECT_EQ(text_, "found") << path;
    }
}

// Two limits apply in turn. The stored UTF-16 data may take at most twice the buffer size: "abcd"
// with its terminator has 10 bytes, which passes for 5 and gives 234 for 4. Then the UTF-8 text
// must fit with its terminator: "Wide" has 8 bytes and passes the first limit for 4, but needs 5
// as UTF-8, so it gives -1 and an empty text.
TEST_F(RegistryQueries, ReportsMissingKeysAndValuesUnknownPlacesAndValuesLargerThanTwiceTheBuffer) {
    putRegistryString(RegRoot::LocalMachine, "Software\\Vendor", "Four", "abcd");  // 10 bytes as UTF-16
    // The literal is split because "a" and "b" are hexadecimal digits and would otherwise be taken
    // into the escape before them.
    putRegistryString(RegRoot::LocalMachine, "Software\\Vendor", "Wide", "\xC3\xA9" "ab");  // 8 bytes, 4 as UTF-8
    struct Case {
        const char* what;
        const char* place;
        const char* path;
        const char* name;
        int32_t size;
        int32_t result;
        const char* text;
    } cases[] = {
        {"fits", kMachine, "Software\\Vendor", "Four", 5, 0, "abcd"},
        {"more than twice the size", kMachine, "Software\\Vendor", "Four", 4, 234, nullptr},
        {"within the size, too long as UTF-8", kMachine, "Software\\Vendor", "Wide", 4, -1, ""},
        {"within the size, fits as UTF-8", kMachine, "Software\\Vendor", "Wide", 5, 0, "\xC3\xA9" "ab"},
        {"missing key", kMachine, "Software\\Missing", "Four", kOutSize, 2, nullptr},
        {"missing value", kMachine, "Software\\Vendor", "Missing", kOutSize, 2, nullptr},
        {"short place name", "HKLM", "Software\\Vendor", "Four", kOutSize, -1, nullptr},
        {"no place", nullptr, "Software\\Vendor", "Four", kOutSize, -1, nullptr},
        {"no path", kMachine, nullptr, "Four", kOutSize, -1, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.path, c.name, c.size, 0, c.place), c.result) << c.what;
        // A null text marks the rows where only the result is fixed, not what the buffer holds.
        if (c.text != nullptr) {
            EXPECT_EQ(text_, c.text) << c.what;
        }
    }
}

TEST_F(RegistryQueries, FindsAValueOfThe32BitViewOnlyWhenAskedFor) {
    putRegistryString(RegRoot::LocalMachine, "Software\\Wow6432Node\\Vendor", "Name", "32-bit");
    // The native view does not fall back to the 32-bit one; the same path with view 1 finds the
    // value.
    EXPECT_EQ(read("Software\\Vendor", "Name", kOutSize, 0), 2);
    EXPECT_EQ(read("Software\\Vendor", "Name", kOutSize, 1), 0);
    EXPECT_EQ(text_, "32-bit");
}

// With three products, ProductC is tried first and has no Setup, then the order starts again from
// the front, so ProductA wins over ProductB. With two wildcards P2 comes first, but its Q does not
// match S*, and P1 then gives S1. The text before a wildcard is compared with case, and a wildcard
// followed by more text in its level matches nothing. It may stand for no characters: VendorA*
// finds VendorA.
TEST_F(RegistryQueries, WildcardTriesTheLastEnumeratedMatchFirstAndThenTheOthersInOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> values;  // key, text of its Value
        const char* pattern;
        int32_t result;
        const char* text;
    } cases[] = {
        {"two products", {{"Vendor\\Product1\\Setup", "one"}, {"Vendor\\Product2\\Setup", "two"}},
         "Vendor\\Product*\\Setup", 0, "two"},
        {"the last one lacks it", {{"Vendor\\Product1\\Setup", "one"}, {"Vendor\\Product2\\Other", "two"}},
         "Vendor\\Product*\\Setup", 0, "one"},
        {"three products", {{"Vendor\\ProductA\\Setup", "a"}, {"Vendor\\ProductB\\Setup", "b"}, {"Vendor\\ProductC", ""}},
         "Vendor\\Product*\\Setup", 0, "a"},
        {"only one", {{"Vendor\\Product1\\Setup", "one"}}, "Vendor\\Product*\\Setup", 0, "one"},
        {"prefix in other case", {{"Vendor\\Product1\\Setup", "one"}}, "Vendor\\product*\\Setup", 1, ""},
        {"slashes", {{"Vendor\\Product1\\Setup", "one"}}, "Vendor/Product*//Setup", 0, "one"},
        {"two wildcards", {{"Vendor\\P1\\S1", "p1s1"}, {"Vendor\\P1\\T1", "p1t1"}, {"Vendor\\P2\\Q", "p2q"}},
         "Vendor\\P*\\S*", 0, "p1s1"},
        {"wildcard in the middle of a level", {{"Vendor\\Product1-x64\\Setup", "x64"}}, "Vendor\\Prod*-x64\\Setup", 1,
         ""},
        {"wildcard in the first level", {{"VendorA\\Setup", "a"}}, "VendorA*\\Setup", 0, "a"},
        {"no parent", {}, "Missing\\*\\Setup", 1, ""},
    };
    for (const Case& c : cases) {
        // A machine root for each row, as keys left from an earlier row would join the enumeration
        // and change which match is last.
        ostra_test::ScopedMachineRoot machine;
        for (const auto& [key, text] : c.values) {
            // An empty text makes the key without its value, for a match that is enumerated but
            // has nothing to read.
            if (*text != '\0')
                putRegistryString(RegRoot::LocalMachine, key, "Value", text);
            else
                ostra_test::makeRegistryKey(RegRoot::LocalMachine, key);
        }
        EXPECT_EQ(readWildcard(c.pattern), c.result) << c.what;
        EXPECT_EQ(text_, c.text) << c.what;
    }
}

// A preferred key that has the value settles the search. One that lacks it, or an empty path, lets
// the wildcard go on. When that finds nothing either, the 2 of the preferred key comes back
// instead of the search's own 1.
TEST_F(RegistryQueries, WildcardReadsThePreferredKeyFirst) {
    putRegistryString(RegRoot::LocalMachine, "Vendor\\Product1\\Setup", "Value", "matched");
    putRegistryString(RegRoot::LocalMachine, "Vendor\\Preferred", "Value", "preferred");
    ostra_test::makeRegistryKey(RegRoot::LocalMachine, "Vendor\\Empty");
    // The preferred key is read in the native view, whatever the search's view.
    putRegistryString(RegRoot::LocalMachine, "Software\\Preferred", "Value", "native");
    putRegistryString(RegRoot::LocalMachine, "Software\\Wow6432Node\\Preferred", "Value", "32-bit");

    EXPECT_EQ(readWildcard("Vendor\\Product*\\Setup", "Vendor\\Preferred"), 0);
    EXPECT_EQ(text_, "preferred");
    EXPECT_EQ(readWildcard("Vendor\\Product*\\Setup", "Software\\Preferred", 1), 0);
    EXPECT_EQ(text_, "native");
    EXPECT_EQ(readWildcard("Vendor\\Product*\\Setup", "Vendor\\Empty"), 0);
    EXPECT_EQ(text_, "matched");
    EXPECT_EQ(readWildcard("Vendor\\Product*\\Setup", ""), 0);
    EXPECT_EQ(text_, "matched");
    // Nothing matched: the preferred key's own result.
    EXPECT_EQ(readWildcard("Vendor\\Other*\\Setup", "Vendor\\Missing"), 2);
    EXPECT_EQ(readWildcard("Vendor\\Other*\\Setup", "Vendor\\Empty"), 2);
}

TEST_F(RegistryQueries, WildcardRefusesNullArgumentsAndPathsThatWouldBeCut) {
    char out[16];
    EXPECT_EQ(readWinRegValueWildcard(nullptr, "A\\*", "Value", out, 16, nullptr, '*', 0), -1);
    EXPECT_EQ(readWinRegValueWildcard(kMachine, nullptr, "Value", out, 16, nullptr, '*', 0), -1);
    EXPECT_EQ(readWinRegValueWildcard(kMachine, "A\\*", nullptr, out, 16, nullptr, '*', 0), -1);
    EXPECT_EQ(readWinRegValueWildcard("HKLM", "A\\*", "Value", out, 16, nullptr, '*', 0), -1);

    // A pattern that does not fit a key path whole.
    const std::string level(200, 'L');
    // Three levels of 200, two separators and "\*" make 604 characters. The key it would match
    // does exist, so -1 shows a refusal and not just a search without a match.
    const std::string longPattern = level + "\\" + level + "\\" + level + "\\*";
    ASSERT_EQ(longPattern.size(), 604u);
    putRegistryString(RegRoot::LocalMachine, level + "\\" + level + "\\" + level + "\\Product", "Value", "far");
    EXPECT_EQ(readWildcard(longPattern.c_str()), -1);

    // A pattern that fits, with a candidate that does not: cut, the candidate would name the key
    // that holds "cut".
    const std::string parent = std::string(255, 'A') + "\\" + std::string(240, 'B');
    const std::string pattern = parent + "\\*\\Setup";
    const std::string candidate = parent + "\\" + std::string(10, 'N') + "\\Setup";
    ASSERT_LE(pattern.size(), 511u);
    ASSERT_GT(candidate.size(), 511u);
    putRegistryString(RegRoot::LocalMachine, candidate.substr(0, 511), "Value", "cut");
    putRegistryString(RegRoot::LocalMachine, candidate, "Value", "whole");
    // The candidate is passed over as if it had not matched: neither "cut" nor "whole" may turn
    // up.
    EXPECT_EQ(readWildcard(pattern.c_str()), 1);
    EXPECT_EQ(text_, "");
}

// Each match replaces the wildcard in the path, and levels holds the position just after the
// matched level, where the next search goes on. For "Vendor\Other\Setup" that is 18 - 6 = 12. The
// place is not carried over from the item, since the root is an argument of its own.
TEST_F(RegistryQueries, SubkeysOfAWildcardItemGetThePathsAndPositionsOfTheirMatches) {
    ostra_test::makeRegistryKey(RegRoot::LocalMachine, "Vendor\\ProductB");
    ostra_test::makeRegistryKey(RegRoot::LocalMachine, "Vendor\\producta");
    ostra_test::makeRegistryKey(RegRoot::LocalMachine, "Vendor\\Other");
    RegistryItem item{};
    ASSERT_TRUE(item.set("Vendor\\*\\Setup", "ignored"));
    GrowableArray<RegistryItem> list;
    ASSERT_TRUE(findWinRegSubkeys(RegRoot::LocalMachine, item, list, '*', 0));
    ASSERT_EQ(list.count(), 3);
    // Enumerated without regard to case.
    const char* expected[] = {"Vendor\\Other\\Setup", "Vendor\\producta\\Setup", "Vendor\\ProductB\\Setup"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(list[i].keyPath, expected[i]);
        EXPECT_STREQ(list[i].place, "");
        EXPECT_EQ(list[i].levels, std::strlen(expected[i]) - std::strlen("\\Setup"));
    }

    // Past its last wildcard, an item is appended as it is, its position at the end.
    GrowableArray<RegistryItem> resolved;
    // Position 12 leaves just "\Setup" without a wildcard, so the item comes through with its
    // position at the full length of 18.
    ASSERT_TRUE(findWinRegSubkeys(RegRoot::LocalMachine, list[0], resolved, '*', 0));
    ASSERT_EQ(resolved.count(), 1);
    EXPECT_STREQ(resolved[0].keyPath, "Vendor\\Other\\Setup");
    EXPECT_EQ(resolved[0].levels, std::strlen("Vendor\\Other\\Setup"));
}

// Only Alpha and Zeta match. Beta differs in case, Gamma has one character more, Delta is empty,
// Epsilon holds the right text under the type REG_EXPAND_SZ, and Eta has no such value. Old has it
// too, but lies in the 32-bit view and must not show up in the native search.
TEST_F(RegistryQueries, SubkeysByValueMatchTheWholeStringWithCase) {
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    putRegistryString(RegRoot::LocalMachine, uninstall + "\\Alpha", "Publisher", "Ostra Software Ltd");
    putRegistryString(RegRoot::LocalMachine, uninstall + "\\Beta", "Publisher", "ostra software ltd");
    putRegistryString(RegRoot::LocalMachine, uninstall + "\\Gamma", "Publisher", "Ostra Software Ltd.");
    putRegistryString(RegRoot::LocalMachine, uninstall + "\\Delta", "Publisher", "");
    putRegistryValue(RegRoot::LocalMachine, uninstall + "\\Epsilon", "Publisher", host::kRegExpandSz,
                     host::regStringData("Ostra Software Ltd"));
    putRegistryString(RegRoot::LocalMachine, uninstall + "\\Zeta", "Publisher", "Ostra Software Ltd");
    ostra_test::makeRegistryKey(RegRoot::LocalMachine, uninstall + "\\Eta");
    putRegistryString(RegRoot::LocalMachine, "Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Old",
                      "Publisher", "Ostra Software Ltd");

    GrowableArray<String> found;
    EXPECT_EQ(findWinRegSubkeysByValue(&found, kMachine, "Software/Microsoft/Windows/CurrentVersion/Uninstall",
                                       "Publisher", "Ostra Software Ltd", 0),
              2);
    ASSERT_EQ(found.count(), 2);
    // The paths come back with single backslashes although the search was given slashes.
    EXPECT_STREQ(found[0].c_str(), (uninstall + "\\Alpha").c_str());
    EXPECT_STREQ(found[1].c_str(), (uninstall + "\\Zeta").c_str());

    GrowableArray<String> old;
    // Only the key of the 32-bit side is found, and its path is reported without Wow6432Node, so
    // it has to be read with the same view again.
    EXPECT_EQ(findWinRegSubkeysByValue(&old, kMachine, uninstall.c_str(), "Publisher", "Ostra Software Ltd", 1), 1);
    ASSERT_EQ(old.count(), 1);
    EXPECT_STREQ(old[0].c_str(), (uninstall + "\\Old").c_str());

    // A missing list, an unknown hive, a null value name and a missing key all count as no match,
    // and the list filled earlier keeps its two entries.
    EXPECT_EQ(findWinRegSubkeysByValue(nullptr, kMachine, uninstall.c_str(), "Publisher", "x", 0), 0);
    EXPECT_EQ(findWinRegSubkeysByValue(&found, "HKLM", uninstall.c_str(), "Publisher", "Ostra Software Ltd", 0), 0);
    EXPECT_EQ(findWinRegSubkeysByValue(&found, kMachine, uninstall.c_str(), nullptr, "x", 0), 0);
    EXPECT_EQ(findWinRegSubkeysByValue(&found, kMachine, "Software\\Missing", "Publisher", "x", 0), 0);
    EXPECT_EQ(found.count(), 2);
}

}  // namespace
