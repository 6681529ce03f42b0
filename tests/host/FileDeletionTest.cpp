// Files deleted one after another through the folder held open give what deleteFile gives, file
// by file, and leave the same tree: the same sequence of paths is run by both on the same drive.
#include "host/FileDeletion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/File.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;
using ostra_test::writeNativeFile;

// Every entry below a native folder, by its path below it: "link", "folder" or a file's bytes.
std::map<std::string, std::string> tree(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        const std::string name = entry.path().lexically_relative(folder).string();
        if (fs::is_symlink(status))
            entries[name] = "link";
        else if (fs::is_directory(status))
            entries[name] = "folder";
        else
            entries[name] = ostra_test::readNativeFile(entry.path().string()).value_or("?");
    }
    return entries;
}

// One step of a sequence: a path to delete, or a change made to the drive between deletions
// (by its native paths below the drive's folder).
struct Step {
    const char* path = nullptr;
    std::function<void(const std::string& drive)> change;
};

Step remove(const char* path) { return Step{path, nullptr}; }
Step meanwhile(std::function<void(const std::string& drive)> change) { return Step{nullptr, std::move(change)}; }

class HostFileDeletion : public testing::Test {
protected:
    // The drive every sequence starts from: two folders of files, one with a name in other case
    // and a link to a file outside the machine's folders of the product.
    void plant() {
        std::error_code ignored;
        fs::remove_all(drive(), ignored);
        for (const char* name : {"app/a/one", "app/a/two", "app/a/three", "app/a/Mixed.txt", "app/b/one",
                                 "app/b/two", "app/b/sub/deep", "outside/kept"}) {
            writeNativeFile(drive() + "/" + name, name);
        }
        fs::create_symlink(drive() + "/outside/kept", drive() + "/app/a/link");
    }
    std::string drive() const { return root_.path() + "/drive_c"; }

    // Runs the steps with the delete given, from the planted drive: each deletion's code, then
    // the drive as it is left.
    std::pair<std::vector<uint32_t>, std::map<std::string, std::string>> run(
        const std::vector<Step>& steps, const std::function<host::Result(const char*)>& deleteFile) {
        plant();
        std::vector<uint32_t> codes;
        for (const Step& step : steps) {
            if (step.change) {
                step.change(drive());
            } else {
                codes.push_back(deleteFile(step.path).code);
            }
        }
        return {codes, tree(drive())};
    }

    ScopedMachineRoot root_;
};

TEST_F(HostFileDeletion, GivesWhatDeleteFileGivesFileByFile) {
    const struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a run of files in a folder, then another folder, then the first again",
         {remove("C:\\app\\a\\one"), remove("C:\\app\\a\\two"), remove("C:\\app\\b\\one"), remove("C:\\app\\b\\two"),
          remove("C:\\app\\a\\three")}},
        {"files missing, folders missing, a folder at a file's name",
         {remove("C:\\app\\a\\one"), remove("C:\\app\\a\\one"), remove("C:\\app\\a\\none"),
          remove("C:\\app\\gone\\one"), remove("C:\\app\\b\\sub"), remove("C:\\app\\b\\sub\\deep")}},
        {"names in other case and other separators",
         {remove("C:\\app\\a\\one"), remove("C:\\app\\a\\mixed.txt"), remove("C:\\app\\a\\TWO"),
          remove("C:\\APP\\A\\three"), remove("C:/app/b/one"), remove("C:\\app\\b/two")}},
        {"a link at the name is the link itself", {remove("C:\\app\\a\\one"), remove("C:\\app\\a\\link")}},
        {"names that are no file of the folder",
         {remove("C:\\app\\a\\one"), remove("C:\\app\\a\\."), remove("C:\\app\\a\\.."), remove("C:\\app\\a\\"),
          remove("C:\\app\\a\\sub\\..\\two")}},
        {"the folder removed and made again between two of its files",
         {remove("C:\\app\\a\\one"), meanwhile([](const std::string& drive) {
              fs::remove_all(drive + "/app/a");
              writeNativeFile(drive + "/app/a/two", "made again");
              writeNativeFile(drive + "/app/a/three", "made again");
          }),
          remove("C:\\app\\a\\two"), remove("C:\\app\\a\\three")}},
        {"a file given another name in case between two of its folder's",
         {remove("C:\\app\\a\\one"), meanwhile([](const std::string& drive) {
              fs::rename(drive + "/app/a/two", drive + "/app/a/Two");
          }),
          remove("C:\\app\\a\\two")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto plain = run(c.steps, [](const char* path) { return host::deleteFile(path); });
        host::FileDeletion deletion;
        const auto held = run(c.steps, [&deletion](const char* path) { return deletion.deleteFile(path); });
        EXPECT_EQ(held.first, plain.first);
        EXPECT_EQ(held.second, plain.second);
    }
}

// The folder held is the one the first file's walk reached: a folder swapped for a link to
// another folder meanwhile is never gone through.
TEST_F(HostFileDeletion, NeverGoesThroughALinkPutInPlaceOfTheFolderHeld) {
    plant();
    writeNativeFile(drive() + "/outside/two", "outside");
    host::FileDeletion deletion;
    ASSERT_TRUE(deletion.deleteFile("C:\\app\\a\\one").ok());
    fs::rename(drive() + "/app/a", drive() + "/app/moved");
    fs::create_directory_symlink(drive() + "/outside", drive() + "/app/a");
    EXPECT_TRUE(deletion.deleteFile("C:\\app\\a\\two").ok());
    EXPECT_EQ(ostra_test::readNativeFile(drive() + "/outside/two"), "outside");
    EXPECT_FALSE(fs::exists(drive() + "/app/moved/two"));
}

}  // namespace
