// Links on the machine's drive, as the calls that make, replace, move or remove an entry meet
// them: a link at the entry's own name is the link, and a link to a folder on the way is gone
// through only when root or the user the test runs as made it. Each case starts from the same
// drive and the same folder outside the machine root, which only the machine's own link may
// change.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "common/LinkOwner.h"
#include "common/ScopedMachineRoot.h"
#include "host/DirectoryHandle.h"
#include "host/File.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;
using ostra_test::writeNativeFile;

// The user that owns the planted links of "another user".
constexpr unsigned kOtherUser = 65534;

// Every entry below a native folder: a file as its bytes and mode, a link as its target, a
// folder as its mode.
std::map<std::string, std::string> tree(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        const std::string name = path.lexically_relative(folder).string();
        const fs::file_status status = fs::symlink_status(path);
        const auto mode = std::to_string(static_cast<unsigned>(status.permissions() & fs::perms::all));
        if (fs::is_symlink(status))
            entries[name] = "link to " + fs::read_symlink(path).string();
        else if (fs::is_directory(status))
            entries[name] = "folder " + mode;
        else
            entries[name] = "file " + mode + " " + ostra_test::readNativeFile(path.string()).value_or("?");
    }
    return entries;
}

// What stands at a native path: "nothing", "link", "folder" or the bytes of a file.
std::string standing(const std::string& native) {
    const fs::file_status status = fs::symlink_status(native);
    if (!fs::exists(status)) return "nothing";
    if (fs::is_symlink(status)) return "link";
    if (fs::is_directory(status)) return "folder";
    return ostra_test::readNativeFile(native).value_or("?");
}

host::Result writeNew(const char* path) {
    host::FileReplacement file;
    host::Result r = file.begin(path, host::kReplaceNewInPlace | host::kReplaceUnflushed);
    if (r.ok()) r = file.write("product", 7);
    if (r.ok()) r = file.commit();
    return r;
}

host::Result look(const char* path) {
    host::File file;
    return file.open(path, host::kAccessRead, host::Disposition::OpenExisting, host::kOptionOwnPlace);
}

host::Result openFolder(const char* path) {
    host::DirectoryHandle folder;
    return folder.open(path);
}

using Operation = std::function<host::Result(const char* path)>;

struct Operations {
    Operation replace = [](const char* p) { return host::replaceFileContents(p, "product"); };
    Operation write = writeNew;
    Operation copy = [](const char* p) { return host::placeFileCopy("C:\\source.txt", p); };
    Operation move = [](const char* p) { return host::movePath("C:\\source.txt", p, true); };
    Operation remove = [](const char* p) { return host::deleteFile(p); };
    Operation makeFolder = [](const char* p) { return host::createDirectory(p); };
    Operation removeFolder = [](const char* p) { return host::removeDirectory(p); };
    Operation removeTree = [](const char* p) { return host::removeTree(p); };
    Operation lookAt = look;
    Operation enter = openFolder;
};

class HostFileLinks : public testing::Test {
protected:
    void SetUp() override {
        outside_ = ostra_test::makeTemporaryDirectory("ostra-outside-");
        ASSERT_FALSE(outside_.empty());
        app_ = root_.path() + "/drive_c/app";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(outside_, ignored);
    }

    // The same start for every case: the outside folder with a file and a folder of its own,
    // the drive with an empty folder app and a source file, and the link of the case.
    void plant(const std::string& name, const std::string& target, unsigned owner) {
        std::error_code ignored;
        fs::remove_all(app_, ignored);
        fs::remove_all(outside_, ignored);
        fs::create_directories(outside_);
        writeNativeFile(outside_ + "/file.txt", "outside");
        fs::permissions(outside_ + "/file.txt", fs::perms(0640));
        writeNativeFile(outside_ + "/dir/inner.txt", "inner");
        fs::create_directories(outside_ + "/dir/sub");
        fs::create_directories(app_);
        writeNativeFile(root_.path() + "/drive_c/source.txt", "source");
        fs::create_symlink(target, app_ + "/" + name);
        if (owner != 0) {
            ASSERT_TRUE(ostra_test::giveLinkTo(app_ + "/" + name, owner));
        }
        before_ = tree(outside_);
    }

    ScopedMachineRoot root_;
    std::string outside_;
    std::string app_;
    std::map<std::string, std::string> before_;
};

// A link at the entry's own name: what it points to never changes; the link is replaced,
// removed, or stays, as a file there would.
TEST_F(HostFileLinks, ALinkAtTheNameIsTheLinkItself) {
    const Operations op;
    struct Case {
        const char* what;
        const char* target;  // below the outside folder
        const Operation& operation;
        uint32_t code;
        const char* after;  // what stands at C:\app\item
    } cases[] = {
        {"replace a link to a file", "file.txt", op.replace, 0, "product"},
        {"replace a dangling link", "none.txt", op.replace, 0, "product"},
        {"replace a link to a folder", "dir", op.replace, 0, "product"},
        {"write a new file over a link", "file.txt", op.write, 0, "product"},
        {"write a new file over a dangling link", "none.txt", op.write, 0, "product"},
        {"copy over a link", "file.txt", op.copy, 0, "source"},
        {"move over a link", "file.txt", op.move, 0, "source"},
        {"move over a link to a folder", "dir", op.move, 0, "source"},
        {"delete a link to a file", "file.txt", op.remove, 0, "nothing"},
        {"delete a dangling link", "none.txt", op.remove, 0, "nothing"},
        {"delete a link to a folder", "dir", op.remove, 0, "nothing"},
        {"remove a link to a folder as a folder", "dir", op.removeFolder, 0, "nothing"},
        {"remove a link to a file as a folder", "file.txt", op.removeFolder, host::kErrorDirectory, "link"},
        {"remove a dangling link as a folder", "none.txt", op.removeFolder, host::kErrorDirectory, "link"},
        {"make a folder where a link is", "dir", op.makeFolder, host::kErrorAlreadyExists, "link"},
        {"remove a tree that is a link", "dir", op.removeTree, 0, "nothing"},
        {"look at a link to a file", "file.txt", op.lookAt, host::kErrorStoppedOnSymlink, "link"},
        {"look at a dangling link", "none.txt", op.lookAt, host::kErrorStoppedOnSymlink, "link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plant("item", outside_ + "/" + c.target, 0);
        EXPECT_EQ(c.operation("C:\\app\\item").code, c.code);
        EXPECT_EQ(standing(app_ + "/item"), c.after);
        EXPECT_EQ(tree(outside_), before_);
    }
    // A new file over a link has the mode of a new file, not that of what the link pointed to.
    plant("item", outside_ + "/file.txt", 0);
    ASSERT_TRUE(host::replaceFileContents("C:\\app\\item", "product").ok());
    EXPECT_EQ(fs::status(app_ + "/item").permissions() & fs::perms::all, fs::perms(0644));
}

// A link to a folder on the way to the entry: root's is gone through, another user's is refused
// with its path, and nothing is made, changed or removed through it.
TEST_F(HostFileLinks, ALinkOnTheWayIsGoneThroughOnlyWhenTheMachineMadeIt) {
    const Operations op;
    struct Case {
        const char* what;
        const char* path;
        const Operation& operation;
        const char* changed;  // below the outside folder, what root's link lets the call change
        const char* after;    // what stands there after it
    } cases[] = {
        {"replace a file", "C:\\app\\via\\inner.txt", op.replace, "dir/inner.txt", "product"},
        {"write a new file", "C:\\app\\via\\new.txt", op.write, "dir/new.txt", "product"},
        {"copy a file", "C:\\app\\via\\inner.txt", op.copy, "dir/inner.txt", "source"},
        {"move a file", "C:\\app\\via\\moved.txt", op.move, "dir/moved.txt", "source"},
        {"delete a file", "C:\\app\\via\\inner.txt", op.remove, "dir/inner.txt", "nothing"},
        {"make a folder", "C:\\app\\via\\made", op.makeFolder, "dir/made", "folder"},
        {"remove a folder", "C:\\app\\via\\sub", op.removeFolder, "dir/sub", "nothing"},
        {"remove a tree", "C:\\app\\via\\sub", op.removeTree, "dir/sub", "nothing"},
        {"look at a file", "C:\\app\\via\\inner.txt", op.lookAt, "dir/inner.txt", "inner"},
        {"enter the folder", "C:\\app\\via", op.enter, "dir", "folder"},
        {"enter a folder below it", "C:\\app\\via\\sub", op.enter, "dir/sub", "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plant("via", outside_ + "/dir", 0);
        EXPECT_TRUE(c.operation(c.path).ok());
        EXPECT_EQ(standing(outside_ + "/" + c.changed), c.after);
    }

    // A dangling link on the way leads nowhere: nothing is made.
    plant("via", outside_ + "/none", 0);
    EXPECT_EQ(op.replace("C:\\app\\via\\new.txt").code, host::kErrorPathNotFound);
    EXPECT_EQ(op.makeFolder("C:\\app\\via\\made").code, host::kErrorPathNotFound);
    EXPECT_EQ(tree(outside_), before_);

    plant("probe", outside_ + "/dir", 0);
    if (!ostra_test::giveLinkTo(app_ + "/probe", kOtherUser))
        GTEST_SKIP() << "a link cannot be given to another user here (chown -h failed)";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("another user's link: ") + c.what);
        plant("via", outside_ + "/dir", kOtherUser);
        const host::Result r = c.operation(c.path);
        EXPECT_EQ(r.code, host::kErrorUntrustedMountPoint);
        EXPECT_EQ(r.detail, "C:\\app\\via is a link made by another user");
        EXPECT_EQ(tree(outside_), before_);
    }
    // Root's link whose target leads through another user's link is refused there.
    plant("via", outside_ + "/hop", 0);
    fs::create_symlink(outside_ + "/dir", outside_ + "/hop");
    ASSERT_TRUE(ostra_test::giveLinkTo(outside_ + "/hop", kOtherUser));
    before_ = tree(outside_);
    const host::Result r = op.replace("C:\\app\\via\\x.txt");
    EXPECT_EQ(r.code, host::kErrorUntrustedMountPoint);
    EXPECT_EQ(r.detail, outside_ + "/hop is a link made by another user");
    EXPECT_EQ(tree(outside_), before_);
}

}  // namespace
