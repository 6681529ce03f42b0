// The searches of the start-up for earlier installations and their removal before a new version
// is installed, on earlier installations that this build's installation run made; the backup of
// an earlier version and the revert that puts it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "operations/BackupFile.h"
#include "operations/windows/InstallFixture.h"
#include "operations/windows/RegistryFixture.h"
#include "support/containers/GrowableArray.h"

namespace {

namespace fs = std::filesystem;

using ostra_test::BackupRecord;
using ostra_test::InstallFixture;
using ostra_test::ProductFile;

// Ends in a backslash, so a product's name is appended directly to give the key of its entry.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A product's description, in the pieces that the cases change.
struct Product {
    std::string name = "Test Product";
    // Needs a drive, a colon and a backslash in front: the cases cut off three characters to get
    // the path under drive C.
    std::string folder = "C:\\App";
    std::string productDesc;   // more children of ProductDesc
    std::string uninstall;     // more children of Installation/Uninstall
    std::string installation;  // more children of Installation
    std::string values;        // more DefValues
    std::string fileSets;
    std::string more;  // more children of the root
    std::vector<ProductFile> files;
};

// Puts the pieces into the XML as they are, unescaped, so each must be well-formed where it lands.
// The folder becomes the variable APP, on which the log, the backup and the uninstall description
// depend. The control variables are given the names that the cases later read and set, such as
// PREVIOUS and REMOVE_EARLIER.
std::string described(const Product& p) {
    return "<OstraGroupInstallation><ProductDesc><Fullname>" + p.name + "</Fullname>" + p.productDesc +
           "</ProductDesc><Installation><Uninstall><InstallLogFile>[APP]\\install.log</InstallLogFile>"
           "<InstallBackupFile>[APP]\\install.bak</InstallBackupFile>"
           "<UninstallXmlFile>[APP]\\uninstall.xml</UninstallXmlFile>" +
           p.uninstall + "</Uninstall>" + p.installation +
           "</Installation><InstallerControlVariables><InstallError>INSTALL_ERROR</InstallError>"
           "<UninstallError>UNINSTALL_ERROR</UninstallError><ShouldUninstall>REMOVE_EARLIER</ShouldUninstall>"
           "<PreviousInstallation>PREVIOUS</PreviousInstallation><LegacyInstallation>LEGACY</LegacyInstallation>"
           "<ExternalLegacyInstallation>EXTERNAL</ExternalLegacyInstallation></InstallerControlVariables>"
           "<DefValues><Value Name='APP' DataType='value'>" +
           p.folder + "</Value>" + p.values + "</DefValues><FileSets>" + p.fileSets +
           "</FileSets><UninstallWildcards><File Dest='[APP]'>install.*</File><File Dest='[APP]'>uninstall.xml</File>"
           "</UninstallWildcards>" +
           p.more + "</OstraGroupInstallation>";
}

// Version 1 of the product: two files in two folders of its own, and a PreUninstall action that
// copies one of them to a file named by its variable MARK.
Product versionOne(const std::string& name = "Test Product", const std::string& folder = "C:\\App") {
    Product p;
    p.name = name;
    p.folder = folder;
    // Names the file that PreUninstall writes: with this value it is C:\Marks\one.txt, and an
    // override of MARK shows as another file name there.
    p.values = "<Value Name='MARK' DataType='value'>one</Value>";
    // The first file lies two levels below APP, so a full removal has to take away nested folders
    // as well as files.
    p.fileSets =
        "<FileSet Name='main'><FN Dest='[APP]\\sub\\deep' Alias='deep'>file1.txt</FN>"
        "<FN Dest='[APP]' Alias='top'>file0.txt</FN></FileSet>";
    p.more = "<PreUninstall><CopyFile Dest='C:\\Marks\\[MARK].txt'>[APP]\\file0.txt</CopyFile></PreUninstall>";
    p.files = {{"top", "version 1 top\r\n", ""}, {"deep", "version 1 deep\r\n", ""}};
    return p;
}

// A text holds all the lines in this order, others between them allowed.
::testing::AssertionResult holdsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    // The position moves past each match, so a line wanted twice must be there twice, and a line
    // that occurs only before the previous match counts as missing. An empty list of wanted lines
    // is held by any text.
    auto at = lines.begin();
    for (const std::string& line : wanted) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) return ::testing::AssertionFailure() << "missing, or out of order: " << line;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

class PreviousInstallations : public InstallFixture {
protected:
    // The machine as new: no drive, no registry; the folder of the marks made.
    void freshMachine() {
        // Until the next load there is no installer, so what a case does between this call and
        // that load may use only the registry and the file system.
        wini_.reset();
        // Only the children of the root go. The root itself belongs to the fixture and stays in
        // use for the next row.
        for (const auto& entry : fs::directory_iterator(root_.path())) fs::remove_all(entry.path());
        fs::create_directories(native("Marks"));
    }

    // Installs the product with this build's installation run, and writes its uninstall entry as
    // the registration does when asked.
    void install(const Product& p, bool registered) {
        // A failed ASSERT leaves only this method, not the test that called it; it also requires
        // the method to return void.
        ASSERT_TRUE(load(described(p), p.files));
        ASSERT_EQ(wini_->install(&ui_), 0) << logText();
        // The same path that the description gives as InstallLogFile, with APP replaced by the
        // folder. The entry must name the log that the run wrote, or the removal would have
        // nothing to replay.
        if (registered) enter(p.name, p.folder + "\\install.log");
    }
    // The view is 0 for the native one or the WOW64 flag for the 32-bit one. Log and name are set
    // between quotes in the command, so neither may hold a quote itself.
    void enter(const std::string& name, const std::string& log, uint32_t view = 0,
               const std::string& publisher = "Ostra Software Ltd") {
        const std::string key = kUninstallKey + name;
        ostra_test::putRegistryString(host::RegRoot::LocalMachine, key, "UninstallString",
                                      "\"C:\\u.exe\" -uninstall=\"" + log + "\" -uninstallApp=\"" + name + "\"", view);
        ostra_test::putRegistryString(host::RegRoot::LocalMachine, key, "Publisher", publisher, view);
    }
    // Loads the new version and runs the searches of the start-up.
    void startNext(const Product& p) {
        // The description must be loaded before the searches, because it names what they look for.
        // Their results are dropped here: the cases judge them by the variables, the log and the
        // later removal.
        ASSERT_TRUE(load(described(p), p.files));
        (void)wini_->findLegacyApplications(&ui_, false);
        (void)wini_->findPreviousInstallations(false);
        (void)wini_->findExternalLegacyApplications();
    }
    // The buffer starts with a marker that stays when the variable has no value, so a variable
    // never set can be told from one set to an empty text or to 0.
    std::string variable(const char* name) {
        char value[64] = "<unknown>";
        (void)wini_->GetVariable(name, value, sizeof value);
        return value;
    }
    std::vector<std::string> lines() const { return log_.lines(); }
    // Joins the captured lines for failure messages only; the checks compare the separate lines.
    std::string logText() const {
        std::string text;
        for (const std::string& line : log_.lines()) text += line + "\n";
        return text;
    }
};

// The searches and the removal over one table: what is installed, what the new version's
// description asks for and the ShouldUninstall value the dialogs left.
TEST_F(PreviousInstallations, EachEarlierInstallationIsFoundAndRemovedAsItsDescriptionAsks) {
    // One row is one machine: an optional earlier installation, the version that follows it, the
    // answer to ShouldUninstall and what must be left afterwards.
    struct Row {
        const char* what;
        bool installed;   // versionOne (or the row's installed product) installed by the run
        bool registered;  // and its uninstall entry written
        Product installedProduct;
        Product next;
        const char* shouldUninstall;  // null: never set
        int32_t result;
        bool removed;  // the installed product's files are gone
        // How many removals were recorded with a backup. It is 0 both when nothing was removed and
        // when the removal went without one.
        int32_t backups;
        // Wanted in this order with others allowed between; an empty list checks nothing.
        std::vector<std::string> lines;
        // Runs after the earlier installation and before the new version is loaded, so that the
        // searches already see what it makes.
        std::function<void()> prepare;
        std::function<void()> check;
    };
    // One override must take effect: the value of NEW_MARK goes to MARK, and 'test product' in the
    // AppList matches Test Product despite its case. Those that use WRONG_APP must not, since they
    // are for another product, have the condition 0 or stand in a block with the condition 0. The
    // last two only give warnings, one for a variable that does not exist and one for a predefined
    // source.
    Product overrides;
    overrides.installation =
        "<UninstallOverrides><Variable AppList='Other App;test product' From='NEW_MARK'>MARK</Variable>"
        "<Variable AppList='Other App' From='WRONG_APP'>APP</Variable><variable>NO_SUCH</variable>"
        "<Variable From='INSTALLER_DIR'>MARK2</Variable><Variable Condition='0' From='WRONG_APP'>APP</Variable>"
        "</UninstallOverrides><UninstallOverrides Condition='0'><Variable From='WRONG_APP'>APP</Variable>"
        "</UninstallOverrides>";
    // WRONG_APP holds a folder that no case installs into. Were it to reach APP, the uninstall
    // wildcards would work there and install.log would remain in C:\App.
    overrides.values = "<Value Name='NEW_MARK' DataType='value'>from two</Value>"
                       "<Value Name='WRONG_APP' DataType='value'>C:\\Elsewhere</Value>";
    // Two names, of which only the second is ever installed, so the search has to go on after a
    // name without an entry.
    Product legacy;
    legacy.productDesc = "<LegacyApplication>Not Installed</LegacyApplication><LegacyApplication>Old Product"
                         "</LegacyApplication>";
    Product manual;
    // The text of each element is the name of a tag under the root, which holds the actions. Two
    // of the three apply, as the condition of the second is 0; that gives the 2 in the expected
    // warning about 2 > 0.
    manual.uninstall = "<ManualUninstall AppName='Old Tool'>RemoveOldTool</ManualUninstall>"
                       "<ManualUninstall AppName='Skipped' Condition='0'>RemoveKeep</ManualUninstall>"
                       "<ManualUninstall>RemoveOther</ManualUninstall>";
    manual.more = "<RemoveOldTool><RemoveFile>C:\\Old\\tool.exe</RemoveFile></RemoveOldTool>"
                  "<RemoveKeep><RemoveFile>C:\\Old\\keep.exe</RemoveFile></RemoveKeep>"
                  "<RemoveOther><RemoveFile>C:\\Old\\other.exe</RemoveFile></RemoveOther>";
    Product external;
    // Substring lets the name Tool match inside a longer one, and X86 sends the search to the
    // 32-bit view. The publisher still has to match whole.
    external.productDesc =
        "<ExternalLegacyApplication Details='Substring;X86' Publisher='Other Maker'>Tool</ExternalLegacyApplication>";

    const Row rows[] = {
        {"ShouldUninstall 0 removes nothing", true, true, versionOne(), Product(), "0", 0, false, 0, {}, {},
         [this]() { EXPECT_EQ(variable("PREVIOUS"), "1"); }},
        {"ShouldUninstall never set removes nothing", true, true, versionOne(), Product(), nullptr, 0, false, 0, {},
         {}, {}},
        {"ShouldUninstall \" 1x\" is read as 1 and removes the earlier version with a backup",
         true,
         true,
         versionOne(),
         Product(),
         " 1x",
         0,
         true,
         1,
         {"Uninstalling \"Test Product\""},
         {},
         [this]() {
             // The earlier version bears the same name as the new one, so its entry is kept. A
             // legacy product's entry, under another name, is deleted in a row below.
             EXPECT_TRUE(ostra_test::registryKeyExists(host::RegRoot::LocalMachine,
                                                       std::string(kUninstallKey) + "Test Product"))
                 << "the product's own entry stays";
             const std::vector<std::string> shown = shownTexts();
             EXPECT_NE(std::find(shown.begin(), shown.end(), "Back up C:\\App\\sub\\deep\\file1.txt"), shown.end());
             // The mark is a copy of file0.txt, so PreUninstall must have run while that file was
             // still installed.
             EXPECT_EQ(contents("Marks/one.txt"), "version 1 top\r\n") << "its PreUninstall ran";
         }},
        {"an earlier version known only by its log is removed through it, without a backup",
         true,
         false,
         versionOne(),
         Product(),
         "1",
         0,
         true,
         0,
         {"WARNING: Previous installation log detected with no previous installation in registry (C:\\App\\install.log)",
          "Uninstalling \"Test Product\"",
          "WARNING: Running integrated uninstallation with custom install log file: \"C:\\App\\install.log\"",
          "Skipping creation of uninstall backup file for \"Test Product\"",
          "WARNING: Uninstalling previous installation using fallback logic : Test Product (C:\\App\\install.log)"},
         {},
         [this]() {
             // The log lies where the new version would write its own, but no entry names it. That
             // gives state 2 here and leads to the fallback removal without a backup.
             EXPECT_EQ(wini_->previousInstallationState_, 2);
             EXPECT_EQ(variable("PREVIOUS"), "<unknown>") << "the start-up sets it from the state";
         }},
        {"a legacy product with an entry is removed without a backup",
         true,
         true,
         versionOne("Old Product", "C:\\Old"),
         legacy,
         "1",
         0,
         true,
         0,
         {"Found installed legacy app: \"Old Product\"", "Uninstalling \"Old Product\"",
          "Skipping creation of uninstall backup file for \"Old Product\""},
         {},
         [this]() {
             EXPECT_EQ(variable("LEGACY"), "1");
             // The other half of the rule for entries: the new version has a different name and
             // will not write this key again, so the removal must delete it.
             EXPECT_FALSE(ostra_test::registryKeyExists(host::RegRoot::LocalMachine,
                                                        std::string(kUninstallKey) + "Old Product"))
                 << "a legacy product's entry goes with it";
         }},
        {"a ManualUninstall whose Condition holds runs its tag",
         false,
         false,
         Product(),
         manual,
         "1",
         0,
         false,
         0,
         {"WARNING: Count of legacy installation log files is more than detected from registry (2 > 0)",
          "Manual uninstallation with label: Old Tool", "Running Files for installation tag: <RemoveOldTool>",
          "Manual uninstallation with label: <unknown>", "Running Files for installation tag: <RemoveOther>"},
         [this]() {
             // Three files, one for each ManualUninstall, so that a skipped one shows as a file
             // left behind.
             for (const char* file : {"Old/tool.exe", "Old/keep.exe", "Old/other.exe"})
                 ostra_test::writeNativeFile(native(file), "old");
         },
         [this]() {
             EXPECT_EQ(contents("Old/tool.exe"), "<missing>");
             EXPECT_EQ(contents("Old/other.exe"), "<missing>");
             // Its element has the condition 0, so its tag must not run although the tag is in the
             // description.
             EXPECT_EQ(contents("Old/keep.exe"), "old");
         }},
        {"UninstallOverrides give the uninstaller a variable before its PreUninstall and its replay",
         true,
         true,
         versionOne(),
         overrides,
         "1",
         0,
         true,
         1,
         {"WARNING: Trying to override uninstall variable with nonexisting variable name NO_SUCH",
          "WARNING: Trying to override uninstall variable with a predefined one INSTALLER_DIR"},
         {},
         [this]() {
             // The file name proves the order: the override was in place before PreUninstall
             // replaced MARK in the destination. Had it come later, the mark would be one.txt.
             EXPECT_EQ(contents("Marks/from two.txt"), "version 1 top\r\n");
             EXPECT_EQ(contents("Marks/one.txt"), "<missing>");
             EXPECT_EQ(contents("App/install.log"), "<missing>") << "APP was not overridden: its rules ran there";
         }},
        {"external products by a part of the name and the publisher in the 32-bit view",
         false,
         false,
         Product(),
         external,
         nullptr,
         0,
         false,
         0,
         {"Found 2 external legacy installations."},
         [this]() {
             // Of these five entries only Tool One and Big Tool count. Tool Two has a longer
             // publisher, Small tool differs in case, and Tool Five is in the native view.
             enter("Tool One", "C:\\x.log", host::kKeyWow64_32Key, "Other Maker");
             enter("Big Tool", "C:\\x.log", host::kKeyWow64_32Key, "Other Maker");
             enter("Tool Two", "C:\\x.log", host::kKeyWow64_32Key, "Other Maker Ltd");
             enter("Small tool", "C:\\x.log", host::kKeyWow64_32Key, "Other Maker");
             enter("Tool Five", "C:\\x.log", 0, "Other Maker");
         },
         [this]() { EXPECT_EQ(variable("EXTERNAL"), "1"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from an empty machine, since files and entries of the row before would
        // be found by the searches.
        freshMachine();
        if (row.installed) install(row.installedProduct, row.registered);
        if (row.prepare) row.prepare();
        startNext(row.next);
        if (row.shouldUninstall != nullptr) {
            // Set only after the load, because the variable belongs to the installer of the new
            // version; null leaves it as the description gives it.
            ASSERT_EQ(wini_->SetVariable("REMOVE_EARLIER", row.shouldUninstall), 0);
        }
        // Drops the calls of the installation and the searches, so that the record starts at the
        // removal.
        ui_.calls.clear();

        EXPECT_EQ(wini_->uninstallLegacyApplications(&ui_), row.result);
        // Set in every row, also where nothing was removed: it marks the step as done, not that a
        // product went.
        EXPECT_EQ(wini_->legacyUninstalled_, 1);
        if (row.installed) {
            // Cuts off the drive: C:\Old becomes Old, the form that the fixture's paths have.
            const std::string folder = row.installedProduct.folder.substr(3);
            EXPECT_EQ(contents(folder + "/file0.txt"), row.removed ? "<missing>" : "version 1 top\r\n");
            EXPECT_EQ(contents(folder + "/sub/deep/file1.txt"), row.removed ? "<missing>" : "version 1 deep\r\n");
            // The whole folder must be gone, so the log and the uninstall description in it have
            // to go too, not only the two product files.
            EXPECT_EQ(fs::exists(native(folder)), !row.removed) << "its folders go with it";
        }
        EXPECT_EQ(wini_->uninstallTempFiles_.count(), row.backups);
        EXPECT_TRUE(holdsInOrder(lines(), row.lines)) << logText();
        for (const std::string& line : lines()) {
            // A step that the back end lacks would be reported in the log while the row might
            // still pass, above all in rows that expect nothing to be removed.
            for (const char* operation : {"findLegacyApplications", "findPreviousInstallations",
                                          "findExternalLegacyApplications", "uninstallLegacyApplications",
                                          "uninstallApplication", "revertUninstall"}) {
                EXPECT_EQ(line.find(std::string(operation) + " is not available"), std::string::npos) << line;
            }
        }
        // The error variable is set only by a failed removal. The rows here all expect 0, so it
        // must stay without a value; the failure has a test of its own below.
        EXPECT_EQ(variable("UNINSTALL_ERROR"), row.result != 0 ? "1" : "<unknown>");
        // Must come before the temporary files are deleted, so that a check still sees the state
        // that the removal left.
        if (row.check) row.check();
        (void)wini_->cleanupTempFiles();
    }
}

}  // namespace

namespace {

// At namespace scope because the fault is set as a plain function, which can carry no state of its
// own.
int32_t recordsAdded = 0;
// True means that adding the record fails. Only the second call does, and the count goes on, so a
// backup that continued after the failure would leave 3 or more.
bool failTheSecondRecord(const char*) { return ++recordsAdded == 2; }

}  // namespace

// An earlier version whose backup fails cannot be put back if the new one fails: it is not
// removed at all, and nothing of the attempt is left.
TEST_F(PreviousInstallations, ABackupThatFailsAtItsSecondFileLeavesTheEarlierVersionInstalled) {
    install(versionOne(), true);
    // Kept to compare later: the log must be unchanged, or the version left in place could no
    // longer be removed through it.
    const std::string log = contents("App/install.log");
    startNext(Product());
    ASSERT_EQ(wini_->SetVariable("REMOVE_EARLIER", "1"), 0);
    // The counter outlives a test, so a repeated run in the same process would otherwise not fail
    // at its second record.
    recordsAdded = 0;
    BackupFile::setAddFault(failTheSecondRecord);
    const int32_t result = wini_->uninstallLegacyApplications(&ui_);
    // Taken away before the first check, so that no early return can leave the fault in place for
    // other tests.
    BackupFile::setAddFault(nullptr);

    EXPECT_NE(result, 0);
    EXPECT_EQ(recordsAdded, 2) << "the backup stops at its first failure";
    EXPECT_EQ(variable("UNINSTALL_ERROR"), "1");
    EXPECT_EQ(contents("App/file0.txt"), "version 1 top\r\n");
    EXPECT_EQ(contents("App/sub/deep/file1.txt"), "version 1 deep\r\n");
    EXPECT_EQ(contents("App/install.log"), log);
    EXPECT_EQ(contents("Marks/one.txt"), "<missing>") << "not even its PreUninstall ran";
    EXPECT_TRUE(ostra_test::registryKeyExists(host::RegRoot::LocalMachine, std::string(kUninstallKey) + "Test Product"));
    EXPECT_TRUE(holdsInOrder(lines(), {"Uninstalling \"Test Product\"", "ERROR: Failed to create uninstall backup of files",
                                       "ERROR: Not uninstalling \"Test Product\": its files could not be backed up"}))
        << logText();
    const std::vector<std::string> told = messages();
    EXPECT_NE(std::find(told.begin(), told.end(), "Error in backup: stopping proccess"), told.end());
    // No removal is recorded, so a later revert finds nothing to put back over the version that is
    // still there.
    EXPECT_EQ(wini_->uninstallTempFiles_.count(), 0);
    // The count is asserted first, because the loop over an empty list would pass without looking
    // at a file.
    ASSERT_EQ(wini_->tempNames.size(), 3u) << "the log's copy, the backup and its directories";
    for (const std::string& name : wini_->tempNames) EXPECT_FALSE(fs::exists(name)) << name;
}

namespace {

// The backup of an earlier version from its action log, and what unpacking and the revert make
// of it, on logs written here.
class OldFilesBackup : public PreviousInstallations {
protected:
    // The load comes first, since the temporary names are asked from the installer that it makes.
    // The test on many rows also calls this by hand for each row.
    void SetUp() override {
        ASSERT_TRUE(load(described(Product()), {}));
        fs::create_directories(native("Logs"));
        ASSERT_EQ(wini_->GetTempFileName(backup_, sizeof backup_), 0);
        ASSERT_EQ(wini_->GetTempFileName(directories_, sizeof directories_), 0);
    }
    // Removing a file that is already gone is no error for fs::remove, so this works both after a
    // run that has ended and after one that has not.
    void TearDown() override {
        endRun();
        fs::remove(backup_);
        fs::remove(directories_);
    }
    void endRun() { (void)wini_->cleanupTempFiles(); }

    // The log of an earlier installation with these record lines (each ended by CR LF unless the
    // text says otherwise), and its backup made.
    bool backUp(const std::string& recordLines) {
        // Before the records a log has three lines: the uninstall description, the backup file and
        // the number of variables, here 0. The records follow directly.
        ostra_test::writeNativeFile(native("Logs/old.log"),
                                    "C:\\Old\\uninstall.xml\r\nC:\\Old\\install.bak\r\nNUMVARS\t0\r\n" + recordLines);
        return wini_->backupOldFiles(&ui_, backup_, directories_, "C:\\Logs\\old.log");
    }
    // The backup made as the removal records it, so that the revert finds it.
    void recordRemoval() {
        // The revert needs both this state and the record below. With the state alone it does
        // nothing and returns 0, as a test below shows.
        wini_->previousInstallationState_ = 1;
        UninstallTempFiles removed;
        removed.applicationName.assign("Old Product");
        removed.backupPath.assign(backup_);
        removed.directoriesPath.assign(directories_);
        ASSERT_TRUE(wini_->uninstallTempFiles_.append(removed));
    }
    // Gives the names in the order of the records in the backup, so a comparison checks the order
    // as well.
    std::vector<std::string> savedNames() const {
        std::vector<std::string> names;
        for (const BackupRecord& record : backupRecords(backup_, true)) names.push_back(record.name);
        return names;
    }

    char backup_[Installer::kPathSize] = {};
    char directories_[Installer::kPathSize] = {};
};

// Built from the given length, not up to a terminator. A file that begins with this line is taken
// for a backup itself.
const std::string kHeader(BackupFile::kHeaderLine, BackupFile::kHeaderLineLength);

TEST_F(OldFilesBackup, EveryListedFileIsSavedAndEveryListedDirectoryMadeAgain) {
    struct Row {
        const char* what;
        std::function<void()> prepare;
        std::string records;
        std::vector<std::string> saved;
        // The exact text of the directories file, one path for each line; it is empty when the log
        // has no DIR record.
        std::string directories;
        std::function<void()> check;  // after the originals were removed and the revert ran
    };
    const Row rows[] = {
        {"a DIR record of two levels is one line, and both folders come back",
         [this]() { fs::create_directories(native("A/B")); },
         "DIR\t2\tC:\\A\\B\\\r\n",
         {},
         "C:\\A\\B\\\r\n",
         [this]() { EXPECT_TRUE(fs::is_directory(native("A/B"))); }},
        {"a shortcut is saved and restored as a file is",
         [this]() { ostra_test::writeNativeFile(native("Links/tool.lnk"), "link bytes"); },
         "DIR\t1\tC:\\Links\\\r\nSHORTCUT\tCREATE\tC:\\Links\\tool.lnk\r\n",
         {"C:\\Links\\tool.lnk"},
         "C:\\Links\\\r\n",
         [this]() { EXPECT_EQ(contents("Links/tool.lnk"), "link bytes"); }},
        {"an installed file that is itself a backup is copied aside and back",
         [this]() {
             // This file begins as a backup does, so it is copied aside and not put into the
             // backup as a record. That is why the names expected below hold only plain.txt.
             ostra_test::writeNativeFile(native("App/data.bak"), kHeader + "and its records");
             ostra_test::writeNativeFile(native("App/plain.txt"), "plain");
         },
         "FILE\tCREATE\tC:\\App\\data.bak\r\nFILE\tOVER\tC:\\App\\plain.txt\r\n",
         {"C:\\App\\plain.txt"},
         "",
         [this]() {
             EXPECT_EQ(contents("App/data.bak"), kHeader + "and its records");
             EXPECT_EQ(contents("App/plain.txt"), "plain");
         }},
        {"a listed file that is gone is only reported",
         [this]() { ostra_test::writeNativeFile(native("App/kept.txt"), "kept"); },
         "FILE\tCREATE\tC:\\App\\gone.txt\r\nFILE\tCREATE\tC:\\App\\kept.txt\r\n",
         {"C:\\App\\kept.txt"},
         "",
         [this]() {
             EXPECT_EQ(contents("App/kept.txt"), "kept");
             // One message and no more: the missing file does not stop the backup, and kept.txt
             // after it is still saved.
             EXPECT_EQ(messages(), (std::vector<std::string>{"FAILED to back up C:\\App\\gone.txt: File does not exist"}));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The framework has already run SetUp once, so each row, the first included, ends the
        // former state and makes new temporary files and a new installer.
        TearDown();
        SetUp();
        row.prepare();
        ASSERT_TRUE(backUp(row.records)) << logText();
        EXPECT_EQ(savedNames(), row.saved);
        // The marker tells a file that was not written from an empty one; rows without directories
        // expect it to exist and be empty.
        EXPECT_EQ(ostra_test::readNativeFile(directories_).value_or("<missing>"), row.directories);
        // What the uninstallation of the earlier version takes away: its files and its folders.
        for (std::string saved : row.saved) {
            // Turns C:\Links\tool.lnk into Links/tool.lnk; the loop variable is a copy, so the row
            // keeps its names.
            std::replace(saved.begin(), saved.end(), '\\', '/');
            fs::remove(native(saved.substr(3)));
        }
        // Not among the saved names, as it was copied aside, so it has to be removed separately.
        // In rows without it this does nothing.
        fs::remove(native("App/data.bak"));
        for (const char* folder : {"A", "Links"}) fs::remove_all(native(folder));
        recordRemoval();
        EXPECT_EQ(wini_->revertUninstall(&ui_), 1);
        row.check();
        // Ends the run only after the row's check, because the revert needs the backup and the
        // copies that this deletes.
        endRun();
        EXPECT_FALSE(fs::exists(backup_)) << "the end of the run deletes the backup";
        EXPECT_FALSE(fs::exists(directories_));
    }
}

TEST_F(OldFilesBackup, NothingRemovedGivesNothingToRevert) {
    // The header line alone is enough for the file to count as a backup.
    ostra_test::writeNativeFile(native("App/data.bak"), kHeader);
    ASSERT_TRUE(backUp("FILE\tCREATE\tC:\\App\\data.bak\r\n"));
    ASSERT_EQ(wini_->backupCopies_.count(), 1);
    // With the original gone, a copy wrongly put back would show as a file.
    fs::remove(native("App/data.bak"));
    log_.clear();
    // The state says that an earlier version was there, but no removal is recorded, so the revert
    // must stop after its first log line.
    wini_->previousInstallationState_ = 1;
    EXPECT_EQ(wini_->revertUninstall(&ui_), 0);
    EXPECT_EQ(contents("App/data.bak"), "<missing>") << "no copy goes back";
    EXPECT_EQ(lines(), (std::vector<std::string>{"Reverting uninstallation"}));
    // Copied out before the run ends, so that the name does not depend on the installer's list
    // after the cleanup.
    const std::string copy = wini_->backupCopies_[0].copy.c_str();
    endRun();
    EXPECT_FALSE(fs::exists(copy)) << "the end of the run deletes the copy set aside";
}

// A record is read whole however long its line: a path longer than a backup can hold is refused
// whole, never saved under the part of it that a cut line would give, and the backup fails. A
// last line that the log ends in without its line end, which the uninstallation does not replay,
// is not backed up either.
TEST_F(OldFilesBackup, ALongPathIsNeverCutAndACutLastLineIsNotBackedUp) {
    ostra_test::writeNativeFile(native("App/kept.txt"), "kept");
    ostra_test::writeNativeFile(native("App/cut.txt"), "cut");
    // The second record lacks its CR LF. The backup still succeeds, but cut.txt, which does exist,
    // must not be in it.
    ASSERT_TRUE(backUp("FILE\tCREATE\tC:\\App\\kept.txt\r\nFILE\tCREATE\tC:\\App\\cut.txt")) << logText();
    EXPECT_EQ(savedNames(), std::vector<std::string>{"C:\\App\\kept.txt"});

    TearDown();
    SetUp();
    // Each step adds a backslash and 140 letters, which keeps every folder name below the usual
    // limit of 255. From 2 characters, 22 steps give 3104, and the file name makes it 3113.
    std::string path = "C:";
    while (path.size() < 2990) path += "\\" + std::string(140, 'd');
    path += "\\file.txt";
    ASSERT_GT(path.size(), 3000u);
    const std::string record = "FILE\tCREATE\t" + path;
    // What a line read into 1559 characters would have named, and the whole path: both there.
    for (const std::string& named : {record.substr(12, 1559 - 12), path}) {
        std::string underC = named.substr(3);
        std::replace(underC.begin(), underC.end(), '\\', '/');
        ostra_test::writeNativeFile(native(underC), "deep down");
    }
    EXPECT_FALSE(backUp(record + "\r\n"));
    // Neither the whole path nor its first part may be in the backup.
    EXPECT_EQ(savedNames(), std::vector<std::string>{});
    const std::vector<std::string> told = messages();
    ASSERT_EQ(told.size(), 2u);
    // A search from the end that may only start at 0 is a test for a prefix. The first 1000
    // characters of the path are enough to know it by.
    EXPECT_EQ(told[0].rfind("FAILED to back up " + path.substr(0, 1000), 0), 0u) << told[0];
    EXPECT_EQ(told[1], "Error in backup: stopping proccess");
}

}  // namespace
