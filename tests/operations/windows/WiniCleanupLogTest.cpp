/*
 * Checks how updateCleanupLog merges an installation's items into the clean-up log shared between
 * products, and what happens when that log cannot be read, placed or written. Each test writes an
 * earlier log or leaves it out, describes the installation in XML, runs the update and compares
 * the file with the reported lines and messages. Items come from three places: the earlier log,
 * the Cleanup elements of the description, and what was already added to cleanupLog_. The update
 * returns 0 in each of these tests, so failures show only in the reports and in the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedReplaceFault.h"
#include "host/KnownFolders.h"
#include "host/Registry.h"
#include "operations/windows/SystemEnvironment.h"
#include "operations/windows/Wini.h"

#include "operations/windows/CleanupRig.h"
#include "operations/windows/RegistryFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ostra_test::CleanupRig;

// The line an update adds for the folder of the log itself, even when the description names no
// items. It takes its sorted place among the other directories.
const std::string kMakerLine = "DIR\t"s + CleanupRig::kMakerFolder + "\n";

// Fails the first failures queries of the known folders, then lets them through; put back at the
// end of the scope.
class FailingFolderQueries {
public:
    // The hook captures this, so the object must stay where it was built for as long as the hook
    // is set.
    explicit FailingFolderQueries(int failures)
        : previous_(host::setKnownFolderFaultHook([this, failures](int32_t) {
              // Counts first, then compares: with failures at 1, the first query gives 1 <= 1 and
              // fails, the second gives 2 <= 1 and passes.
              return ++queries_ <= failures ? host::Result::error(host::kErrorAccessDenied) : host::Result::success();
          })) {}
    // Puts back the hook found at construction, so that later tests see the folders as before.
    ~FailingFolderQueries() { host::setKnownFolderFaultHook(previous_); }

private:
    // Must stay declared before previous_: members are initialized in this order, and setting
    // previous_ installs the hook that uses this counter.
    int queries_ = 0;
    host::KnownFolderFaultHook previous_;
};

// What every description leaves in the shared log, from what the log held before.
TEST(WiniCleanupLogUpdate, EachDescriptionLeavesItsItemsMergedIntoTheSharedLog) {
    // One update: the log before, the description, and the log and reports expected afterwards.
    struct Case {
        const char* what;
        // Empty means that no log exists yet. The case that must leave the file alone lists b
        // before a, since an update that rewrote it would sort the two.
        std::optional<std::string> before;
        // Names in brackets are replaced by variables before an item is added. With LONG at 1600
        // characters the item passes the limit of 1559 bytes, so it is left out whole with an
        // error, while C:\short beside it still goes in.
        std::string installation;  // the elements inside Installation
        // May be null, for cases that need no variables or items of their own.
        std::function<void(ostra_test::DescribedWini&)> setUp;
        // The merged log has the files first, then directories, variables and unknown lines. The
        // first three groups are sorted, so C:\Mine\m.dll lands above C:\Other\o.dll although it
        // was added later.
        std::optional<std::string> after;
        // Warnings and errors alike; the messages expected are worked out from these below.
        std::vector<std::string> reported;
    } cases[] = {
        {"no element: the maker's folder alone", std::nullopt, "", nullptr, kMakerLine, {}},
        {"UpdateCleanupLog 0 leaves the file as it was", "FILE\tC:\\b\nFILE\tC:\\a\n",
         "<GlobalSettings><UpdateCleanupLog>0</UpdateCleanupLog></GlobalSettings>"
         "<Cleanup><Add><File>C:\\x</File></Add></Cleanup>",
         [](ostra_test::DescribedWini& w) { ASSERT_TRUE(w.cleanupLog_.addFile("C:\\App\\shared.dll")); },
         "FILE\tC:\\b\nFILE\tC:\\a\n", {}},
        {"UpdateCleanupLog 0 makes no file", std::nullopt,
         "<GlobalSettings><UpdateCleanupLog>0</UpdateCleanupLog></GlobalSettings>", nullptr, std::nullopt, {}},
        {"an UpdateCleanupLog that holds", std::nullopt,
         "<GlobalSettings><UpdateCleanupLog>[RUNS]==1</UpdateCleanupLog></GlobalSettings>",
         [](ostra_test::DescribedWini& w) { ASSERT_EQ(w.SetVariable("RUNS", "1"), 0); }, kMakerLine, {}},
        {"the Add items, the installation's own and those whose conditions hold", std::nullopt,
         "<Cleanup><Add>"
         "<File>[APPDIR]/bin//tool.dll</File><Dir> [APPDIR]\\data\\ </Dir><EnvironmentVar>APP/[SUFFIX]</EnvironmentVar>"
         "<file>C:\\lower</file><Shortcut>C:\\link</Shortcut><File Condition=\"0\">C:\\never</File><File/>"
         "</Add><Add Condition=\"0\"><File>C:\\no</File></Add><add><File>C:\\no</File></add></Cleanup>"
         "<Cleanup Condition=\"0\"><Add><File>C:\\no</File></Add></Cleanup>"
         "<Cleanup><Add><Dir>C:\\Second</Dir></Add></Cleanup>",
         [](ostra_test::DescribedWini& w) {
             // Turns [APPDIR]/bin//tool.dll into C:\App\bin\tool.dll: slashes in paths become
             // single backslashes. The slash in APP/[SUFFIX] stays, as that is the name of a
             // variable and not a path.
             ASSERT_EQ(w.SetVariable("APPDIR", "C:\\App"), 0);
             ASSERT_EQ(w.SetVariable("SUFFIX", "HOME"), 0);
             // Stands for items the installation gathered itself; they must end up in the log
             // beside those of the description.
             ASSERT_TRUE(w.cleanupLog_.addFile("C:\\App\\shared.dll"));
             ASSERT_TRUE(w.cleanupLog_.addEnv("SHARED_HOME"));
         },
         "FILE\tC:\\App\\bin\\tool.dll\nFILE\tC:\\App\\shared.dll\nFILE\tC:\\lower\n"
         "DIR\tC:\\App\\data\\\n" +
             kMakerLine + "DIR\tC:\\Second\nENV\tAPP/HOME\nENV\tSHARED_HOME\n",
         {"WARNING: Unknown Cleanup add tag: Shortcut"}},
        {"another product's items, unknown lines too, are kept", "FILE\tC:\\Other\\o.dll\nENV\tOTHER\n? manual step\n",
         "<Cleanup><Add><File>C:\\Mine\\m.dll</File></Add></Cleanup>", nullptr,
         "FILE\tC:\\Mine\\m.dll\nFILE\tC:\\Other\\o.dll\n" + kMakerLine + "ENV\tOTHER\n? manual step\n", {}},
        {"a Remove takes out another product's items and the installation's own",
         "FILE\tC:\\Other\\shared.dll\nFILE\tC:\\Other\\keep.dll\nDIR\tC:\\Other\nENV\tOTHER\n",
         "<Cleanup><Add><File>C:\\Mine\\a</File></Add>"
         "<Remove><File>C:/Other/shared.dll</File><Dir>C:\\Other</Dir><EnvironmentVar>OTHER</EnvironmentVar>"
         "<File>C:\\Mine\\a</File><Registry>HKLM</Registry></Remove>"
         "<Remove Condition=\"0\"><File>C:\\Other\\keep.dll</File></Remove></Cleanup>",
         nullptr, "FILE\tC:\\Other\\keep.dll\n" + kMakerLine, {"WARNING: Unknown Cleanup remove tag: Registry"}},
        {"an item whose expansion does not fit is not cut", std::nullopt,
         "<Cleanup><Add><File>C:\\[LONG]</File><File>C:\\short</File></Add></Cleanup>",
         [](ostra_test::DescribedWini& w) { ASSERT_EQ(w.SetVariable("LONG", std::string(1600, 'x').c_str()), 0); },
         "FILE\tC:\\short\n" + kMakerLine, {"ERROR: Cleanup item longer than 1559 bytes: C:\\[LONG]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CleanupRig rig;
        if (c.before) rig.writeLog(*c.before);
        rig.describe("<Installation>" + c.installation + "</Installation>");
        // Comes after describe and before the update, since the conditions and names in the
        // description are worked out with these variables. Calling an empty std::function would
        // throw, hence the test.
        if (c.setUp) c.setUp(rig.wini_);
        EXPECT_EQ(rig.wini_.updateCleanupLog(), 0);
        EXPECT_EQ(rig.readLog(), c.after);
        EXPECT_EQ(rig.reported(), c.reported) << ::testing::PrintToString(rig.wini_.log.lines());
        std::vector<std::string> errors;
        // Only errors also become messages; a warning such as the one for an unknown tag is
        // reported and no more. The rfind at position 0 is a test for the prefix.
        for (const std::string& line : c.reported) {
            if (line.rfind("ERROR", 0) == 0) errors.push_back(line);
        }
        EXPECT_EQ(rig.messages(), errors);
    }
}

// Another product's items are never lost: a log that cannot be read whole is left as it is, and
// this installation's items are not written over it.
TEST(WiniCleanupLogUpdate, AnExistingLogThatCannotBeReadIsLeftByteForByteWithItsError) {
    const std::string error = "ERROR: Could not read existing installation cleanup log ("s + CleanupRig::kLogPath + ")";
    {
        CleanupRig rig;
        // The s suffix keeps the bytes after the zero. The lines around the damaged one are well
        // formed, yet the whole log has to be refused: keeping only the readable part would drop
        // items.
        const std::string held = "FILE\tC:\\Other\\a.dll\nFILE\tC:\\Other\\b\0\\..\\c.dll\nENV\tOTHER\n"s;
        rig.writeLog(held);
        rig.describe("<Installation><Cleanup><Add><File>C:\\Mine</File></Add></Cleanup></Installation>");
        EXPECT_EQ(rig.wini_.updateCleanupLog(), 0);
        EXPECT_EQ(rig.readLog(), held);
        EXPECT_EQ(rig.reported(), std::vector<std::string>{error});
        EXPECT_EQ(rig.messages(), std::vector<std::string>{error});
    }
    CleanupRig rig;
    // Makes a directory where the log file should be, so that it cannot be read as a file. The
    // folder inside keeps it from being empty, and its survival shows that nothing was put in its
    // place.
    fs::create_directories(rig.logFile() + "/inside");
    rig.describe("<Installation><Cleanup><Add><File>C:\\Mine</File></Add></Cleanup></Installation>");
    EXPECT_EQ(rig.wini_.updateCleanupLog(), 0);
    EXPECT_TRUE(fs::is_directory(rig.logFile() + "/inside"));
    EXPECT_EQ(rig.reported(), std::vector<std::string>{error});
    EXPECT_EQ(rig.messages(), std::vector<std::string>{error});
}

// When the first query of the common files folder fails, the log lies in "Ostra Group"; when both
// fail it has no place, and nothing is written anywhere.
TEST(WiniCleanupLogUpdate, TheLogIsReadAndWrittenWhereverTheFolderQueriesPutIt) {
    {
        CleanupRig rig;
        // The earlier log lies in the second folder, so its item can only be kept if reading falls
        // back in the same way as writing.
        rig.writeLog("FILE\tC:\\Other\\o.dll\n", "Ostra Group");
        rig.describe("<Installation><Cleanup><Add><File>C:\\Mine</File></Add></Cleanup></Installation>");
        // Set just before the update, so that the count starts with the update's own queries.
        FailingFolderQueries failing(1);
        EXPECT_EQ(rig.wini_.updateCleanupLog(), 0);
        // The directory line names the folder really used, not the usual one in kMakerLine.
        EXPECT_EQ(rig.readLog("Ostra Group"),
                  "FILE\tC:\\Mine\nFILE\tC:\\Other\\o.dll\nDIR\tC:\\Program Files\\Common Files\\Ostra Group\n");
        // The usual place must stay without a log, or the items would be split over two files.
        EXPECT_FALSE(rig.readLog());
        EXPECT_TRUE(rig.reported().empty());
    }
    CleanupRig rig;
    rig.describe("<Installation><Cleanup><Add><File>C:\\Mine</File></Add></Cleanup></Installation>");
    // Both queries fail, so the path is empty, which is why the error below has nothing between
    // its brackets.
    FailingFolderQueries failing(2);
    EXPECT_EQ(rig.wini_.updateCleanupLog(), 0);
    EXPECT_FALSE(fs::exists(rig.native("Program Files\\Common Files\\OstraGroup")));
    EXPECT_FALSE(fs::exists(rig.native("Program Files\\Common Files\\Ostra Group")));
    EXPECT_EQ(rig.reported(), std::vector<std::string>{"ERROR: Unable to write cleanup log ()"});
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"ERROR: Unable to write cleanup log ()"});
}

// The log is replaced whole: a write that fails at the last step leaves the old one.
TEST(WiniCleanupLogUpdate, AWriteThatFailsLeavesTheOldLog) {
    CleanupRig rig;
    rig.writeLog("FILE\tC:\\Other\\o.dll\n");
    rig.describe("<Installation><Cleanup><Add><File>C:\\Mine</File></Add></Cleanup></Installation>");
    {
        // By the rename the new content has already been written to a file of its own, so this is
        // the latest point at which the old log can still be kept.
        ostra_test::ScopedReplaceFault fault(ostra_test::failingStep(host::ReplaceStep::Rename, host::kErrorDiskFull));
        EXPECT_EQ(rig.wini_.updateCleanupLog(), 0);
    }
    EXPECT_EQ(rig.readLog(), "FILE\tC:\\Other\\o.dll\n");
    const std::string error = "ERROR: Unable to write cleanup log ("s + CleanupRig::kLogPath + ")";
    EXPECT_EQ(rig.reported(), std::vector<std::string>{error});
    EXPECT_EQ(rig.messages(), std::vector<std::string>{error});
    const fs::path folder = fs::path(rig.logFile()).parent_path();
    // One entry, the old log: the new file that could not be renamed must not be left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
