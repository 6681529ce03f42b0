#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/DirectoryHandle.h"
#include "host/Environment.h"
#include "host/File.h"
#include "host/KnownFolders.h"
#include "host/PathMapping.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;
using ostra_test::writeNativeFile;

std::string variable(const char* name) {
    return host::machineVariable(name).value_or("");
}

// The native path of an engine path that need not exist yet.
std::string native(const std::string& enginePath) {
    return host::lexicalNativePath(enginePath);
}

TEST(EmptyDirectoryChain, CountsEmptyLevelsAndStopsBelowAParentWithMore) {
    ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    fs::create_directories(c + "/work/a/b/c");
    writeNativeFile(c + "/work/other.txt", "");
    char topmost[64] = "untouched";

    EXPECT_EQ(InstallerFileUtils::findEmptyDirectoryChain("C:\\work\\a\\b\\c", topmost, sizeof topmost), 3);
    EXPECT_STREQ(topmost, "C:\\work\\a");
    EXPECT_EQ(InstallerFileUtils::findEmptyDirectoryChain("C:/work/a/b/c/", topmost, sizeof topmost), 3);
    char small[6];
    EXPECT_EQ(InstallerFileUtils::findEmptyDirectoryChain("C:\\work\\a\\b\\c", small, sizeof small), 3);
    EXPECT_STREQ(small, "C:\\wo");

    // Not empty, missing, or only hidden: no chain, and the buffer is left alone.
    std::strcpy(topmost, "untouched");
    writeNativeFile(c + "/full/file", "");
    fs::create_directories(c + "/hidden/.cache");
    for (const char* directory : {"C:\\full", "C:\\missing", "C:\\hidden\\.cache", "", "relative"}) {
        EXPECT_EQ(InstallerFileUtils::findEmptyDirectoryChain(directory, topmost, sizeof topmost), 0) << directory;
        EXPECT_EQ(InstallerFileUtils::removeEmptyDirectoryChain(directory), 0) << directory;
    }
    EXPECT_STREQ(topmost, "untouched");
    EXPECT_EQ(InstallerFileUtils::findEmptyDirectoryChain(nullptr, topmost, sizeof topmost), 0);
    EXPECT_EQ(InstallerFileUtils::findEmptyDirectoryChain("C:\\work\\a\\b\\c", nullptr, 10), 0);
    EXPECT_TRUE(fs::is_directory(c + "/hidden/.cache"));
    EXPECT_TRUE(fs::exists(c + "/full/file"));

    // Two trailing separators name the same directory.
    EXPECT_EQ(InstallerFileUtils::removeEmptyDirectoryChain("C:\\work\\a\\b\\c\\\\"), 3);
    EXPECT_FALSE(fs::exists(c + "/work/a"));
    EXPECT_TRUE(fs::exists(c + "/work/other.txt"));
}

TEST(EmptyDirectoryChain, NeverReachesThroughALinkOrATouchedLevel) {
    ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    fs::create_directories(c + "/work/target/empty");
    fs::create_directories(c + "/work/holder");
    fs::create_directory_symlink(c + "/work/target", c + "/work/holder/link");
    fs::create_directories(c + "/work/readonly/inner");
    fs::permissions(c + "/work/readonly/inner", fs::perms::owner_write, fs::perm_options::remove);

    // Through the link the empty directory is found, but the link itself is no plain directory.
    EXPECT_EQ(InstallerFileUtils::removeEmptyDirectoryChain("C:\\work\\holder\\link\\empty"), 1);
    EXPECT_FALSE(fs::exists(c + "/work/target/empty"));
    EXPECT_TRUE(fs::is_symlink(c + "/work/holder/link"));
    EXPECT_TRUE(fs::is_directory(c + "/work/target"));

    // A read-only directory is no plain one either.
    EXPECT_EQ(InstallerFileUtils::removeEmptyDirectoryChain("C:\\work\\readonly\\inner"), 0);
    EXPECT_TRUE(fs::is_directory(c + "/work/readonly/inner"));
    fs::permissions(c + "/work/readonly/inner", fs::perms::owner_write, fs::perm_options::add);
}

TEST(EmptyDirectoryChain, StopsAtRootsAndTheSystemsOwnFolders) {
    const std::string profile = variable("USERPROFILE");
    const std::string appData = variable("APPDATA");
    struct Case {
        std::string stop;   // stays; "<root>" is the machine's root
        std::string below;  // the empty levels made below it, all removed
        int levels;
    } cases[] = {
        {"C:\\Program Files", "Vendor\\Product\\bin", 3},
        {"C:\\Program Files (x86)", "Vendor\\Product", 2},
        {"C:\\Program Files\\Common Files", "Vendor", 1},
        {"C:\\ProgramData", "Vendor\\Data", 2},
        {"C:\\Windows\\System32", "vendor", 1},
        {profile + "\\Desktop", "Vendor", 1},
        {appData, "Vendor\\Settings", 2},
        {appData + "\\Microsoft\\Windows\\Start Menu\\Programs", "Vendor\\Tools", 2},
        {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", "Vendor", 1},
        {"C:\\Users\\another", "Vendor", 1},  // any user's profile
        {"C:", "Vendor\\Product", 2},          // the drive's root
        {"D:\\deep\\tmp", "setup\\x", 2},      // the temporary folder, wherever it is
        {"<root>/work", "a\\b", 2},            // directly below the machine's root
    };
    for (const Case& c : cases) {
        ScopedMachineRoot root;
        std::string stop = c.stop;
        if (stop.rfind("<root>", 0) == 0) stop = root.path() + stop.substr(6);
        const std::string start = stop + "\\" + c.below;
        fs::create_directories(native(start));
        const std::string temp = root.path() + "/drive_d/deep/tmp";
        fs::create_directories(temp);
        {
            ostra_test::ScopedEnvironment tmp("TMPDIR", temp + "/");
            EXPECT_EQ(InstallerFileUtils::removeEmptyDirectoryChain(start.c_str()), c.levels) << start;
        }
        std::error_code ec;
        EXPECT_TRUE(fs::is_directory(native(stop), ec) && fs::is_empty(native(stop), ec)) << start;
    }
}

// Every folder of the machine's table is a stop, made or not, whatever its depth.
TEST(EmptyDirectoryChain, StopsAtEveryKnownFolderOfTheMachine) {
    for (const std::string& folder : host::knownFolderPaths()) {
        ScopedMachineRoot root;
        // Each folder directly below the profiles' folder is somebody's profile.
        const std::string stop = folder == "C:\\Users" ? folder + "\\Vendor" : folder;
        const std::string start = stop + "\\Product\\bin";
        fs::create_directories(native(start));
        EXPECT_EQ(InstallerFileUtils::removeEmptyDirectoryChain(start.c_str()), 2) << folder;
        std::error_code ec;
        EXPECT_TRUE(fs::is_directory(native(stop), ec) && fs::is_empty(native(stop), ec)) << folder;
    }
}

// The places a chain stops at are the protected folders, whatever their spelling; a folder below
// one of them is a product's.
TEST(ProtectedFolders, TheMachinesOwnFoldersAndTheirRootsButNotAFolderBelowThem) {
    ScopedMachineRoot root;
    struct Case {
        std::string path;
        bool isProtected;
    } cases[] = {
        {"", true},
        {"C:", true},
        {"C:\\", true},
        {"D:\\", true},
        {"\\", true},
        {"C:\\Program Files", true},
        {"c:\\program files\\", true},
        {"C:/Program Files//", true},
        {"C:\\Windows\\System32", true},
        {variable("USERPROFILE"), true},
        {"C:\\Users\\another", true},
        {"\\\\server\\share", true},
        {root.path(), true},
        {"C:\\Program Files\\Product", false},
        {"C:\\Program Files\\Vendor\\Product\\bin\\", false},
        {"C:\\Product", false},
        {variable("USERPROFILE") + "\\Product", false},
    };
    const InstallerFileUtils::ProtectedFolders folders;
    for (const Case& c : cases) {
        EXPECT_EQ(InstallerFileUtils::isProtectedFolder(c.path.c_str()), c.isProtected) << c.path;
        EXPECT_EQ(folders.contains(c.path.c_str()), c.isProtected) << c.path;
    }
    EXPECT_TRUE(InstallerFileUtils::isProtectedFolder(nullptr));
}

// What the chain found empty may gain an entry before the removal reaches it: that level stays,
// with the entry, and so does everything above it.
TEST(EmptyDirectoryChain, AnEntryMadeDuringTheRemovalIsNeverLost) {
    ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    fs::create_directories(c + "/work/a/b/c/d");
    std::vector<std::string> removals;
    host::setRemoveDirectoryHook([&](std::string_view path) {
        removals.emplace_back(path);
        if (path == "C:\\work\\a\\b") writeNativeFile(c + "/work/a/b/new.txt", "data");
    });
    const int32_t removed = InstallerFileUtils::removeEmptyDirectoryChain("C:\\work\\a\\b\\c\\d");
    host::setRemoveDirectoryHook({});
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(removals, (std::vector<std::string>{"C:\\work\\a\\b\\c\\d", "C:\\work\\a\\b\\c", "C:\\work\\a\\b"}));
    EXPECT_EQ(ostra_test::readNativeFile(c + "/work/a/b/new.txt"), std::optional<std::string>("data"));
    EXPECT_FALSE(fs::exists(c + "/work/a/b/c"));
}

class DeleteMatching : public testing::Test {
protected:
    void SetUp() override {
        d_ = root_.path() + "/drive_c/d";
        for (const char* file : {"a.txt", "b.log", "x", "sub/c.txt", "sub/y", "sub/deeper/e.txt", "sub/deeper/q"})
            writeNativeFile(d_ + "/" + file, file);
        fs::create_directories(d_ + "/emptydir");
        fs::create_directories(d_ + "/m.dir");
        writeNativeFile(root_.path() + "/drive_c/outside/o.txt", "o");
        writeNativeFile(root_.path() + "/drive_c/outside/z", "z");
        fs::create_directory_symlink(root_.path() + "/drive_c/outside", d_ + "/sub/link");
    }

    bool exists(const std::string& relative) const { return fs::exists(fs::symlink_status(d_ + "/" + relative)); }
    bool outsideIntact() const {
        return fs::exists(root_.path() + "/drive_c/outside/o.txt") && fs::exists(root_.path() + "/drive_c/outside/z");
    }

    ScopedMachineRoot root_;
    std::string d_;
};

TEST_F(DeleteMatching, OneCharacterNamesWithoutRemovingDirectories) {
    // x, sub/y and sub/deeper/q; outside/z lies behind a link and is not touched.
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:\\d", "?", false), 3);
    EXPECT_FALSE(exists("x"));
    EXPECT_FALSE(exists("sub/y"));
    EXPECT_FALSE(exists("sub/deeper/q"));
    EXPECT_TRUE(exists("a.txt"));
    EXPECT_TRUE(exists("emptydir"));
    EXPECT_TRUE(outsideIntact());
}

TEST_F(DeleteMatching, EverythingWithTheFlagEmptiesTheTreeBottomUp) {
    // The seven files and the link, which goes itself; every directory is emptied and removed
    // before its parent's matches are listed, so none of them is counted.
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:/d/", "*.*", true), 8);
    EXPECT_FALSE(exists(""));
    EXPECT_TRUE(outsideIntact());
}

TEST_F(DeleteMatching, MatchingDirectoriesAreCountedButStayAndFilesAreMatchedByExtension) {
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:\\d", "*.dir", false), 1);
    EXPECT_TRUE(exists("m.dir"));
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:\\d", "*.TXT", true), 3);
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_FALSE(exists("sub/deeper/e.txt"));
    EXPECT_FALSE(exists("emptydir"));  // left empty, so removed with the flag
    EXPECT_TRUE(exists("sub/deeper/q"));
    EXPECT_TRUE(exists("sub/link"));
    EXPECT_TRUE(outsideIntact());
}

// A directory the walk saw is swapped for a link to a folder outside the machine just before the
// walk goes into it: the walk does not follow, and nothing out there is deleted.
TEST_F(DeleteMatching, ADirectorySwappedForALinkMeanwhileIsNotEntered) {
    const std::string away = ostra_test::makeTemporaryDirectory("ostra-test-away-");
    ASSERT_FALSE(away.empty());
    writeNativeFile(away + "/precious.txt", "p");
    writeNativeFile(away + "/deeper/notes.txt", "n");
    std::vector<std::string> entered;
    host::setOpenChildHook([&](std::string_view directory, std::string_view name) {
        entered.push_back(std::string(directory) + "\\" + std::string(name));
        if (name != "sub") return;
        fs::rename(d_ + "/sub", d_ + "/sub.moved");
        fs::create_directory_symlink(away, d_ + "/sub");
    });
    const int32_t handled = InstallerFileUtils::deleteMatchingRecursive("C:\\d", "*.txt", true);
    host::setOpenChildHook({});

    EXPECT_EQ(handled, 1);  // a.txt alone: the moved tree was not there when the walk listed
    EXPECT_EQ(entered, (std::vector<std::string>{"C:\\d\\emptydir", "C:\\d\\m.dir", "C:\\d\\sub"}));
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_FALSE(exists("emptydir"));
    EXPECT_TRUE(fs::is_symlink(d_ + "/sub"));
    EXPECT_TRUE(exists("sub.moved/c.txt"));
    EXPECT_EQ(ostra_test::readNativeFile(away + "/precious.txt"), std::optional<std::string>("p"));
    EXPECT_EQ(ostra_test::readNativeFile(away + "/deeper/notes.txt"), std::optional<std::string>("n"));
    EXPECT_TRUE(outsideIntact());
    std::error_code ec;
    fs::remove_all(away, ec);
}

TEST_F(DeleteMatching, RefusesPatternsWithSeparatorsAndMissingDirectories) {
    for (const char* pattern : {"..\\*", "../outside/*", "sub\\*.txt", "/z"})
        EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:\\d\\sub", pattern, true), -1) << pattern;
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:\\missing", "*", true), -1);
    // An empty path is no directory, not the working one.
    const fs::path working = fs::current_path();
    fs::current_path(d_ + "/sub");
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("", "*", true), -1);
    fs::current_path(working);
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:\\d\\a.txt", "*", true), -1);
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive(nullptr, "*", true), -1);
    EXPECT_EQ(InstallerFileUtils::deleteMatchingRecursive("C:\\d", nullptr, true), -1);
    EXPECT_TRUE(exists("a.txt"));
    EXPECT_TRUE(exists("sub/c.txt"));
    EXPECT_TRUE(outsideIntact());
}

}  // namespace
