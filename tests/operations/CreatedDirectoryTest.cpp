/*
 * Checks how the directories of an installation are taken away again, on a throwaway machine root
 * with real directories. A record carries a path and a number of levels, and its removal walks
 * from the deepest directory upwards. Each case compares four things that must agree: the result,
 * the directories left on the disk, the texts shown by the front end and the messages collected.
 * The second test turns the same calls on the machine's own folders.
 */
#include "operations/CreatedDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "support/errors/MessageList.h"

#include "model_common/MessageTexts.h"
#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;

// Each DIR record's levels on a machine with C:\Program Files\Vendor\Product\bin (a file in
// C:\Program Files\Vendor\keep.txt where a case wants one): what stays and what the front end
// was shown.
TEST(CreatedDirectory, EachRecordRemovesItsLevelsOnlyAndOnlyWhenEmpty) {
    struct Case {
        const char* what;
        // A closing separator changes the count. With levels 2, "...\\Product\\bin\\" loses bin
        // and Product, while "...\\Product\\bin" loses the whole path first and then two more
        // levels, so Vendor goes as well.
        const char* path;
        int32_t levels;
        bool keepFile;  // C:\Program Files\Vendor holds a file of the user's
        // 1 when a level could not be removed. A level that is already gone, or a walk that ends
        // at the machine's own folder before its levels are used up, still gives 0.
        int32_t result;
        std::vector<std::string> left;  // below C:\Program Files, the directories still there
        std::vector<std::string> shown;
    } cases[] = {
        {"two levels with a closing separator", "C:\\Program Files\\Vendor\\Product\\bin\\", 2, false, 0,
         {"Vendor"},
         {"Remove C:\\Program Files\\Vendor\\Product\\bin", "Remove C:\\Program Files\\Vendor\\Product"}},
        {"two levels without one: the whole path first", "C:\\Program Files\\Vendor\\Product\\bin", 2, false, 0,
         {},
         {"Remove C:\\Program Files\\Vendor\\Product\\bin", "Remove C:\\Program Files\\Vendor\\Product",
          "Remove C:\\Program Files\\Vendor"}},
        {"one level under an empty parent, which stays", "C:\\Program Files\\Vendor\\Product\\bin\\", 1, false, 0,
         {"Vendor", "Vendor/Product"},
         {"Remove C:\\Program Files\\Vendor\\Product\\bin"}},
        {"a level that holds a file", "C:\\Program Files\\Vendor\\Product\\bin\\", 3, true, 1,
         {"Vendor"},
         {"Remove C:\\Program Files\\Vendor\\Product\\bin", "Remove C:\\Program Files\\Vendor\\Product",
          "FAILED to remove C:\\Program Files\\Vendor: (145) The directory is not empty."}},
        {"more levels than the machine's folders leave", "C:\\Program Files\\Vendor\\Product\\bin\\", 9, false, 0,
         {},
         {"Remove C:\\Program Files\\Vendor\\Product\\bin", "Remove C:\\Program Files\\Vendor\\Product",
          "Remove C:\\Program Files\\Vendor"}},
        {"a level gone already", "C:\\Program Files\\Vendor\\Gone\\", 1, false, 0,
         {"Vendor", "Vendor/Product", "Vendor/Product/bin"},
         {"Remove C:\\Program Files\\Vendor\\Gone"}},
        {"no levels", "C:\\Program Files\\Vendor\\Product\\bin\\", 0, false, 0,
         {"Vendor", "Vendor/Product", "Vendor/Product/bin"},
         {}},
        {"an empty path", "", 3, false, 0, {"Vendor", "Vendor/Product", "Vendor/Product/bin"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case, since the removal changes the tree that the next case starts
        // from.
        ostra_test::ScopedMachineRoot root;
        const std::string programs = root.path() + "/drive_c/Program Files";
        fs::create_directories(programs + "/Vendor/Product/bin");
        // The file makes Vendor the level that is not empty: with levels 3, bin and Product go,
        // and Vendor fails with error 145.
        if (c.keepFile) ostra_test::writeNativeFile(programs + "/Vendor/keep.txt", "the user's");
        ostra_test::RecordingUI ui;
        MessageList messages;
        CreatedDirectory directory;
        directory.path.assign(c.path);
        directory.levels = c.levels;
        EXPECT_EQ(directory.remove(&ui, &messages), c.result);

        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(programs)) {
            // Files are passed over, so keep.txt does not appear in the list. The generic form
            // gives forward slashes, as the expected names have them.
            if (entry.is_directory()) left.push_back(fs::relative(entry.path(), programs).generic_string());
        }
        // The directory iterator gives its entries in no fixed order.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(fs::is_directory(programs)) << "the machine's own folder stays";
        EXPECT_EQ(ui.shownTexts(), c.shown);
        // The message list receives the failures only, so its expected content is the part of the
        // shown texts that begins with FAILED.
        std::vector<std::string> failed;
        for (const std::string& text : c.shown)
            if (text.rfind("FAILED", 0) == 0) failed.push_back(text);
        EXPECT_EQ(ostra_test::messageTexts(messages), failed);
        // Events are pumped once for each text shown, so a record without levels or without a path
        // pumps none.
        EXPECT_EQ(ui.calls.of("pumpEvents").size(), c.shown.size());
    }
}

// A record that names the machine's own folders (a damaged log, or one from a machine where they
// were missing) removes none of them, without a word.
TEST(CreatedDirectory, TheMachinesOwnFoldersAreNeverRemoved) {
    ostra_test::ScopedMachineRoot root;
    fs::create_directories(root.path() + "/drive_c/Program Files");
    fs::create_directories(root.path() + "/drive_c/Windows/System32");
    ostra_test::RecordingUI ui;
    for (const char* path : {"C:\\Program Files\\", "C:\\Windows\\System32", "C:\\", "C:"}) {
        SCOPED_TRACE(path);
        // The single step is tried on its own as well as through a record, so the protection must
        // hold in removeLevel itself. The message list may be null in both.
        EXPECT_EQ(CreatedDirectory::removeLevel(path, &ui, nullptr), 0);
        CreatedDirectory record;
        record.path.assign(path);
        // More levels than any of these paths has, so the walk would reach the drive's root if
        // nothing stopped it.
        record.levels = 5;
        EXPECT_EQ(record.remove(&ui, nullptr), 0);
    }
    EXPECT_TRUE(fs::is_directory(root.path() + "/drive_c/Program Files"));
    EXPECT_TRUE(fs::is_directory(root.path() + "/drive_c/Windows/System32"));
    EXPECT_TRUE(ui.shownTexts().empty());
}

}  // namespace
