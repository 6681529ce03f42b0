/*
 * Checks the lookup that turns a name or a number into the path of a Windows folder, against
 * machine roots that start empty. A successful call replaces the caller's path; a failed one
 * leaves the path alone and fills an error chain with a code, a message and a location. Folders
 * are made only when the create flag is passed, so the tests look at the native directory behind
 * the root as well as at the returned text. The last two tests look at the object behind the
 * lookups: how its maps are sized, and that threads racing for the first call share one object.
 */
#include "operations/windows/SystemDirsCollection.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/KnownFolders.h"
#include "host/PathMapping.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;

constexpr const char* kLocation = "SystemDirsCollection::getDirectory";

// A null c_str() is shown as "(null)", because building a std::string from a null pointer is
// undefined and an unset String must not pass for an empty one.
std::string text(const String& s) {
    return s.c_str() != nullptr ? std::string(s.c_str()) : std::string("(null)");
}

// An unset USERPROFILE gives an empty prefix, so the expected paths would begin at "\AppData" and
// the comparison would fail with readable text.
std::string profile() {
    return host::machineVariable("USERPROFILE").value_or("");
}

// The error_code overloads return false for a missing path instead of throwing, so a folder that
// was not made is a failed expectation and the remaining rows still run.
bool isEmptyDirectory(const std::string& native) {
    std::error_code ec;
    return fs::is_directory(native, ec) && fs::is_empty(native, ec);
}

// The id and the name are two keys for one folder. The path is in Windows form, as the lookup
// returns it, and needs host::nativePath before the file system can be asked about it.
struct Row {
    int id;
    const char* name;
    std::string path;
};

// The ids run from 1 to 7 without a gap, which makes 0 and 8 the nearest values outside the table.
std::vector<Row> rows() {
    const std::string p = profile();
    return {
        {1, "PROGRAM_FILES", "C:\\Program Files"},
        {2, "PROGRAM_FILES_COMMON", "C:\\Program Files\\Common Files"},
        {3, "APPDATA", p + "\\AppData\\Roaming"},
        {4, "LOCAL_APPDATA", p + "\\AppData\\Local"},
        {5, "COMMON_APPDATA", "C:\\ProgramData"},
        {6, "DOCUMENTS", p + "\\Documents"},            // the user's own
        {7, "COMMON_DOCUMENTS", "C:\\Users\\Public\\Documents"},  // every user's
    };
}

TEST(SystemDirsCollection, GivesEveryFolderByNameAndByIdentifierMakingItOnlyWhenAsked) {
    const SystemDirsCollection& dirs = SystemDirsCollection::instance();
    for (const Row& row : rows()) {
        // Each row gets its own root, since the row ends by making its folder and the next row
        // expects to start from an empty root.
        ScopedMachineRoot root;
        ScopedErrorChain error;
        // Starting from other text shows that the path is replaced and not appended to.
        String byName("old text");
        dirs.getDirectory(error.out(), row.name, &byName, 0);
        EXPECT_FALSE(error) << row.name;
        EXPECT_EQ(text(byName), row.path) << row.name;
        String byId;
        dirs.getDirectory(error.out(), row.id, &byId, 0);
        EXPECT_FALSE(error) << row.id;
        EXPECT_EQ(text(byId), row.path) << row.id;
        // Neither of the two lookups above may have made anything, not even the drive's directory.
        EXPECT_TRUE(isEmptyDirectory(root.path())) << row.name;

        String made;
        // The root is still empty here, so the parents must be made too: for row 2 both "Program
        // Files" and "Common Files" below it.
        dirs.getDirectory(error.out(), row.name, &made, SystemDirsCollection::kCreateDirectory);
        EXPECT_FALSE(error) << row.name;
        EXPECT_EQ(text(made), row.path) << row.name;
        EXPECT_TRUE(isEmptyDirectory(host::nativePath(row.path))) << row.name;
    }
}

TEST(SystemDirsCollection, RefusesNamesAndIdentifiersOutsideTheTableLeavingThePath) {
    const SystemDirsCollection& dirs = SystemDirsCollection::instance();
    // A missing name, null or empty, gives -1. Any other text that is not exactly a table name
    // gives -2, so another case, a trailing blank or a prefix is enough to be refused.
    struct Case {
        const char* name;
        int32_t code;
        const char* message;
    } byName[] = {
        {nullptr, -1, "Empty system directory string ID"},
        {"", -1, "Empty system directory string ID"},
        {"program_files", -2, "Unknown system directory string ID: program_files"},
        {"Program_Files", -2, "Unknown system directory string ID: Program_Files"},
        {"PROGRAM_FILES ", -2, "Unknown system directory string ID: PROGRAM_FILES "},
        {"SHELL/PROGRAM_FILES", -2, "Unknown system directory string ID: SHELL/PROGRAM_FILES"},
        {"WINDOWS", -2, "Unknown system directory string ID: WINDOWS"},
    };
    for (const Case& c : byName) {
        ScopedErrorChain error;
        String path("kept");
        dirs.getDirectory(error.out(), c.name, &path, SystemDirsCollection::kCreateDirectory);
        ASSERT_TRUE(error) << (c.name ? c.name : "(null)");
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.get()->message, c.message);
        EXPECT_STREQ(error.get()->location, kLocation);
        // There is no cause below the report, because the lookup itself refuses the name.
        EXPECT_EQ(error.get()->cause, nullptr);
        EXPECT_EQ(text(path), "kept");
    }
    // 8 and 0 lie just outside the ids 1 to 7. The message gives the number in decimal, so 0x26 is
    // reported as 38.
    for (int id : {8, 0, -1, 0x26, 1 << 20}) {
        ScopedErrorChain error;
        String path("kept");
        dirs.getDirectory(error.out(), id, &path, 0);
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(error.code(), -2);
        EXPECT_EQ(std::string(error.get()->message), "Unknown system directory ID: " + std::to_string(id));
        EXPECT_STREQ(error.get()->location, kLocation);
        EXPECT_EQ(text(path), "kept");
    }
}

TEST(SystemDirsCollection, AFolderThatCannotBeMadeGivesTheShellsResult) {
    ScopedMachineRoot root;
    // A plain file stands where the drive's directory would be, so no folder below it can be made.
    ostra_test::writeNativeFile(root.path() + "/drive_c", "a file where the drive belongs");
    const SystemDirsCollection& dirs = SystemDirsCollection::instance();
    ScopedErrorChain error;
    String path("kept");
    dirs.getDirectory(error.out(), "PROGRAM_FILES", &path, SystemDirsCollection::kCreateDirectory);
    ASSERT_TRUE(error);
    // The code is the shell's HRESULT kept as a signed number, -2147024893, while the message
    // prints the same bits unsigned as 2147942403.
    EXPECT_EQ(error.code(), static_cast<int32_t>(0x80070003u));
    EXPECT_STREQ(error.get()->message,
                 "Failed obtaining system directory: (2147942403) The system cannot find the path specified.\r\n");
    EXPECT_STREQ(error.get()->location, kLocation);
    EXPECT_EQ(text(path), "kept");

    // Asked without making it, the folder is named all the same; a report held before is dropped.
    dirs.getDirectory(error.out(), "PROGRAM_FILES", &path, 0);
    EXPECT_FALSE(error);
    EXPECT_EQ(text(path), "C:\\Program Files");
    // A caller that wants no report gets none, and still no path on failure.
    String untouched("kept");
    // Id 3 is a known folder that cannot be made here, and id 8 below is unknown, so both kinds of
    // failure are tried with a null report.
    dirs.getDirectory(nullptr, 3, &untouched, SystemDirsCollection::kCreateDirectory);
    EXPECT_EQ(text(untouched), "kept");
    dirs.getDirectory(nullptr, 8, &untouched, 0);
    EXPECT_EQ(text(untouched), "kept");
}

TEST(SystemDirsCollection, TheMapsAreSizedForTheSevenFolders) {
    const SystemDirsCollection& dirs = SystemDirsCollection::instance();
    for (uint32_t count : {dirs.names().count(), dirs.shellFolders().count()}) EXPECT_EQ(count, 7u);
    // Ten requested entries at a load of 0.8 need 12.5 slots, and 16 is the next power of two.
    // Seven entries fill 7/16, about 0.44, which lies between the two load limits.
    EXPECT_EQ(dirs.names().capacity(), 16u);
    EXPECT_EQ(dirs.shellFolders().capacity(), 16u);
    EXPECT_EQ(dirs.names().requestedSize(), 10u);
    EXPECT_FLOAT_EQ(dirs.names().maximumLoad(), 0.8f);
    EXPECT_FLOAT_EQ(dirs.shellFolders().maximumLoad(), 0.8f);
    EXPECT_FLOAT_EQ(dirs.names().minimumLoad(), 0.25f);
    EXPECT_FLOAT_EQ(dirs.shellFolders().minimumLoad(), 0.25f);
    EXPECT_EQ(dirs.names().neighbourhood(), 4u);
}

// Run alone (as CTest runs every test), the eight threads make the process's first call.
TEST(SystemDirsCollection, EightThreadsCallingFirstAtOnceBuildOneObject) {
    constexpr int kThreads = 8;
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool go = false;
    // The vector has its full size before a thread starts, so each thread writes its own element
    // without a lock, and join() makes the writes visible to the loop that compares them.
    std::vector<const SystemDirsCollection*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++waiting;
                // Workers and the main thread wait on the same condition variable, so waking just
                // one could wake a worker and leave the main thread asleep.
                changed.notify_all();
                changed.wait(lock, [&] { return go; });
            }
            seen[i] = &SystemDirsCollection::instance();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The gate opens only when all eight threads have counted themselves in, which brings
        // their first calls as close together as possible.
        changed.wait(lock, [&] { return waiting == kThreads; });
        go = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();

    for (const SystemDirsCollection* one : seen) EXPECT_EQ(one, seen[0]);
    EXPECT_EQ(SystemDirsCollection::constructions(), 1);
    ScopedErrorChain error;
    String path;
    seen[0]->getDirectory(error.out(), "COMMON_APPDATA", &path, 0);
    EXPECT_EQ(text(path), "C:\\ProgramData");
}

}  // namespace
