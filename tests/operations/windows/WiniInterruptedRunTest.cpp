#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DescribedWini.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "host/TemporaryFiles.h"
#include "support/errors/ErrorChain.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::shownChain;

std::string product(const char* name) {
    return std::string("<OstraGroupInstallation><ProductDesc><Fullname>") + name +
           "</Fullname></ProductDesc></OstraGroupInstallation>";
}

// The native path of a product's journal folder.
std::string journalOf(const ostra_test::ScopedMachineRoot& root, const char* key) {
    return root.path() + "/drive_c/Program Files/Common Files/OstraGroup/journals/" + key;
}

// One run of a product at a time: a second gives way with its own code while the first holds it,
// another product goes on; the first's end takes its journal folder away and lets the next one in.
TEST(WiniProductRun, OneRunOfAProductAtATime) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::ScopedEnvironment shortWait("OSTRA_HOST_LOCK_WAIT_MS", "0");
    ostra_test::DescribedWini first, second, other;
    first.describe(product("P 1"));
    second.describe(product("P 1"));
    other.describe(product("Q 1"));
    ScopedErrorChain error;
    first.beginProductRun(error.out(), nullptr, nullptr);
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_TRUE(host::isPrivateDirectory(journalOf(root, "P_201")));

    second.beginProductRun(error.out(), nullptr, nullptr);
    EXPECT_EQ(error.code(), Installer::kAnotherRunOfProduct);
    EXPECT_EQ(shownChain(error.get()), "-6 Another installation of P 1 is running.");
    other.beginProductRun(error.out(), nullptr, nullptr);
    EXPECT_FALSE(error) << shownChain(error.get());

    first.endProductRun(true);
    EXPECT_FALSE(fs::exists(journalOf(root, "P_201")));
    second.beginProductRun(error.out(), nullptr, nullptr);
    EXPECT_FALSE(error) << shownChain(error.get());
    second.endProductRun(false);
    other.endProductRun(true);
    EXPECT_FALSE(fs::exists(journalOf(root, "Q_201")));
}

// A journal folder that someone else could have written is never replayed nor removed; one that a
// run left before it recorded anything is simply taken away.
TEST(WiniProductRun, AJournalFolderIsUndoneOnlyWhenItIsTheInstallersOwn) {
    ostra_test::ScopedMachineRoot root;
    const std::string folder = journalOf(root, "P_201");
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ostra_test::DescribedWini wini;
    wini.describe(product("P 1"));
    ScopedErrorChain error;
    wini.beginProductRun(error.out(), nullptr, nullptr);
    EXPECT_EQ(error.code(), -1);
    EXPECT_NE(shownChain(error.get()).find("is not the installer's own private folder"), std::string::npos)
        << shownChain(error.get());
    wini.endProductRun(false);
    EXPECT_TRUE(fs::is_directory(folder));

    fs::permissions(folder, fs::perms::owner_all);
    ostra_test::writeNativeFile(folder + "/install.log", "C:\\d.xml\r\nC:\\b.bak\r\nNUMVARS\t1\r\n");
    wini.beginProductRun(error.out(), nullptr, nullptr);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_FALSE(fs::exists(folder + "/install.log"));
    EXPECT_TRUE(host::isPrivateDirectory(folder)) << "made anew for this run";
    bool said = false;
    for (const std::string& line : wini.log.lines())
        said |= line.find("An earlier installation of P 1 was interrupted; its changes are being undone.") == 0;
    EXPECT_TRUE(said);
    wini.endProductRun(true);
}

}  // namespace
