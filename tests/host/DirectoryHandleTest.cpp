/*
 * Tests that a DirectoryHandle stays bound to the directory it opened, not to the path, and that
 * its operations on children do not reach outside it. Each test starts from a fresh tree under a
 * temporary machine root, where native drive_c/d is seen as C:\d. Some steps change that tree
 * behind the handle's back with std::filesystem, then use the handle and compare the results with
 * what is on disk.
 */
#include "host/DirectoryHandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;
using ostra_test::writeNativeFile;

// The entries are not sorted here, so callers that compare with a fixed vector also check the
// order in which list returns them.
std::vector<std::string> names(const host::DirectoryHandle& directory, const char* pattern = "*") {
    std::vector<host::DirectoryEntry> entries;
    EXPECT_TRUE(directory.list(pattern, entries).ok());
    std::vector<std::string> out;
    for (const host::DirectoryEntry& entry : entries) out.push_back(entry.name);
    return out;
}

class HostDirectoryHandle : public testing::Test {
protected:
    void SetUp() override {
        d_ = root_.path() + "/drive_c/d";
        writeNativeFile(d_ + "/file.txt", "f");
        writeNativeFile(d_ + "/sub/inner.txt", "i");
        fs::create_directories(d_ + "/empty");
        writeNativeFile(root_.path() + "/outside/kept.txt", "k");
        // The target lies outside the opened directory, so a call that followed the link would
        // show up as a change to kept.txt or as an opened child.
        fs::create_directory_symlink(root_.path() + "/outside", d_ + "/link");
    }

    ScopedMachineRoot root_;
    std::string d_;
};

TEST_F(HostDirectoryHandle, StaysWithTheDirectoryWhenItsPathMoves) {
    host::DirectoryHandle d;
    ASSERT_TRUE(d.open("C:\\D").ok());  // the path is taken as every path is
    EXPECT_EQ(d.path(), "C:\\D");
    host::DirectoryHandle sub;
    ASSERT_TRUE(d.openChild("sub", sub).ok());
    EXPECT_EQ(sub.path(), "C:\\D\\sub");

    // The old path now names a new, empty directory. A handle that looked its path up again would
    // list nothing, while this one still finds the four entries under "moved".
    fs::rename(d_, root_.path() + "/drive_c/moved");
    fs::create_directories(d_);
    EXPECT_EQ(names(d), (std::vector<std::string>{"empty", "file.txt", "link", "sub"}));
    // The pattern matches without regard to case: "*.TXT" finds file.txt.
    EXPECT_EQ(names(d, "*.TXT"), (std::vector<std::string>{"file.txt"}));
    EXPECT_EQ(names(sub), (std::vector<std::string>{"inner.txt"}));
    // This has to come before removeDirectory, which refuses a directory that still has entries.
    ASSERT_TRUE(sub.deleteFile("inner.txt").ok());
    ASSERT_TRUE(d.removeDirectory("sub").ok());
    EXPECT_FALSE(fs::exists(root_.path() + "/drive_c/moved/sub"));
    EXPECT_TRUE(fs::is_empty(d_));
}

TEST_F(HostDirectoryHandle, NeverEntersOrRemovesALinkAndRefusesNamesThatReachElsewhere) {
    host::DirectoryHandle d, child;
    ASSERT_TRUE(d.open("C:\\d").ok());
    // A link to a directory gets the same error as a plain file, even though its target could be
    // entered.
    EXPECT_EQ(d.openChild("link", child).code, host::kErrorDirectory);
    EXPECT_EQ(d.openChild("file.txt", child).code, host::kErrorDirectory);
    EXPECT_EQ(d.openChild("missing", child).code, host::kErrorPathNotFound);
    EXPECT_FALSE(child.isOpen());
    EXPECT_EQ(d.removeDirectory("link").code, host::kErrorDirectory);
    EXPECT_EQ(d.removeDirectory("sub").code, host::kErrorDirNotEmpty);
    EXPECT_EQ(d.deleteFile("sub").code, host::kErrorAccessDenied);
    EXPECT_EQ(d.deleteFile("missing").code, host::kErrorFileNotFound);
    // A child name must be a single component: empty names, the dot names and names with either
    // kind of slash are refused before existence matters, as "sub/inner.txt" does exist.
    for (const char* name : {"", ".", "..", "sub/inner.txt", "sub\\inner.txt", "../outside"}) {
        EXPECT_EQ(d.openChild(name, child).code, host::kErrorInvalidName) << name;
        EXPECT_EQ(d.deleteFile(name).code, host::kErrorInvalidName) << name;
        EXPECT_EQ(d.removeDirectory(name).code, host::kErrorInvalidName) << name;
    }
    // A link is deleted itself; what it points to stays.
    ASSERT_TRUE(d.deleteFile("link").ok());
    // symlink_status looks at the link itself, where a plain exists would follow it to the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(d_ + "/link")));
    EXPECT_TRUE(fs::exists(root_.path() + "/outside/kept.txt"));
    EXPECT_TRUE(d.removeDirectory("empty").ok());
    EXPECT_TRUE(fs::exists(d_ + "/sub/inner.txt"));

    host::DirectoryHandle none;
    EXPECT_EQ(none.open("C:\\d\\file.txt").code, host::kErrorDirectory);
    EXPECT_EQ(none.open("C:\\missing\\x").code, host::kErrorPathNotFound);
    EXPECT_EQ(none.open("").code, host::kErrorPathNotFound);
    std::vector<host::DirectoryEntry> entries;
    EXPECT_EQ(none.list("*", entries).code, host::kErrorInvalidHandle);
}

TEST_F(HostDirectoryHandle, AChildSwappedForALinkAtTheLastMomentIsNotEntered) {
    host::DirectoryHandle d, child;
    ASSERT_TRUE(d.open("C:\\d").ok());
    // The hook runs in the middle of openChild. It moves the real directory away and puts a link
    // in its place, so whatever was learned about "sub" earlier no longer holds and the open
    // itself has to refuse the link.
    host::setOpenChildHook([&](std::string_view directory, std::string_view name) {
        EXPECT_EQ(directory, "C:\\d");
        EXPECT_EQ(name, "sub");
        fs::rename(d_ + "/sub", d_ + "/sub.moved");
        fs::create_directory_symlink(root_.path() + "/outside", d_ + "/sub");
    });
    const host::Result opened = d.openChild("sub", child);
    host::setOpenChildHook({});
    EXPECT_EQ(opened.code, host::kErrorDirectory);
    EXPECT_FALSE(child.isOpen());
}

}  // namespace
