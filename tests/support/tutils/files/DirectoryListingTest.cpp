#include "support/tutils/files/DirectoryListing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "support/Memory.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;

std::vector<std::string> paths(const DirectoryListing& listing) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < listing.count(); ++i) out.emplace_back(listing.getPath(i));
    return out;
}

class DirectoryListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "..twodots" is in no expected list although "*" covers it, while ".dot" is listed.
        // "inner.txt" shows that "*.txt" does not descend into sub.
        for (const char* name : {"a.txt", "B.TXT", "c.log", "..twodots", ".dot", "sub/inner.txt"})
            ostra_test::writeNativeFile(dir("d/") + name, "x");
        fs::create_directories(dir("empty"));
    }
    std::string dir(const std::string& relative) const { return root_.path() + "/drive_c/" + relative; }

    ScopedMachineRoot root_;
};

TEST_F(DirectoryListingTest, PatternsGiveTheDirectoryPartAndEachMatchingName) {
    struct Case {
        std::string pattern;
        // Order counts: upper case comes before lower, so B.TXT precedes a.txt. "*.*" also finds
        // sub, which has no dot.
        std::vector<std::string> expected;
    } cases[] = {
        {"C:\\d\\*", {"C:\\d\\.dot", "C:\\d\\B.TXT", "C:\\d\\a.txt", "C:\\d\\c.log", "C:\\d\\sub"}},
        {"C:\\d\\*.*", {"C:\\d\\.dot", "C:\\d\\B.TXT", "C:\\d\\a.txt", "C:\\d\\c.log", "C:\\d\\sub"}},
        {"C:\\d\\*.txt", {"C:\\d\\B.TXT", "C:\\d\\a.txt"}},
        {"c:/D/?.log", {"c:/D/c.log"}},  // spelled as given, found without regard to case
        {"C:\\d\\sub", {"C:\\d\\sub"}},
        {root_.path() + "/drive_c/d/*.log", {root_.path() + "/drive_c/d/c.log"}},
    };
    for (const Case& c : cases) {
        DirectoryListing listing(c.pattern.c_str());
        EXPECT_EQ(paths(listing), c.expected) << c.pattern;
    }
}

TEST_F(DirectoryListingTest, AnEmptyDirectoryListsNothingButAMissOrAnErrorKeepsTheEntries) {
    DirectoryListing listing;
    EXPECT_TRUE(listing.isEmpty());
    EXPECT_TRUE(listing.list("C:\\empty\\*"));  // its "." entry matched
    EXPECT_TRUE(listing.isEmpty());

    ASSERT_TRUE(listing.list("C:\\d\\*.txt"));
    ASSERT_EQ(listing.count(), 2);
    // The result tells whether a name matched, not whether one was listed: "*" matched "." above,
    // but "*.txt" does not, so the two earlier entries stay.
    EXPECT_FALSE(listing.relist("C:\\empty\\*.txt"));  // matches nothing at all
    EXPECT_FALSE(listing.list("C:\\missing\\*"));
    EXPECT_FALSE(listing.list("C:\\d\\nothing-like-this"));
    EXPECT_FALSE(listing.list(nullptr));
    EXPECT_EQ(listing.count(), 2);
    EXPECT_EQ(listing.getPath(-1), nullptr);
    EXPECT_EQ(listing.getPath(2), nullptr);
    EXPECT_STREQ(listing.getPath(1), "C:\\d\\a.txt");

    // A directory holding only names that are never listed still walks.
    ostra_test::writeNativeFile(dir("dots/..x"), "x");
    EXPECT_TRUE(listing.list("C:\\dots\\..*"));
    EXPECT_TRUE(listing.isEmpty());
}

TEST_F(DirectoryListingTest, RelistSeesChangesAndMemoryFailureKeepsTheEntries) {
    DirectoryListing listing("C:\\d\\*.log");
    ASSERT_EQ(listing.count(), 1);
    ostra_test::writeNativeFile(dir("d/z.log"), "x");
    EXPECT_TRUE(listing.relist("C:\\d\\*.log"));
    EXPECT_EQ(paths(listing), (std::vector<std::string>{"C:\\d\\c.log", "C:\\d\\z.log"}));

    // For each n the listing of the .txt files fails and both .log paths remain, so new entries
    // must be complete before they replace the old ones.
    for (int32_t n = 1; n <= 3; ++n) {
        ScopedAllocationFailure failure(n);
        EXPECT_FALSE(listing.list("C:\\d\\*.txt")) << n;
        EXPECT_EQ(paths(listing), (std::vector<std::string>{"C:\\d\\c.log", "C:\\d\\z.log"})) << n;
    }
}

}  // namespace
