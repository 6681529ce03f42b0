/*
 * Runs the uninstall of a Wini back end against a drive kept under a temporary root and checks
 * what is left on it. A test builds a backup of original files, writes an action log, hands the
 * open log to the back end and calls uninstall, initUninstall or prepareUninstall. The outcome is
 * then read from five places: the files on the drive, the calls the recording front end received,
 * the undo calls that the derived back end noted, the message list, and the variable
 * UNINSTALL_ERROR. The backup has to exist before the log is replayed, because the restore runs
 * first and decides whether an OVER file has its original back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "model/Installer.h"
#include "operations/BackupFile.h"
#include "operations/windows/DescribedWini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/ErrorText.h"
#include "support/errors/Exceptions.h"

#include "model_common/CapturedLog.h"
#include "model_common/MessageTexts.h"
#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;

// The back end with the calls of the undo operations that these tests watch written down.
class UninstallingWini : public ostra_test::DescribedWini {
public:
    using Installer::initUninstall;
    using Installer::messageList_;

    // Notes the call first and then lets the base class do the work, so the entry is there
    // whatever the base call does. A value without a name is noted with empty brackets, as in
    // "value HKEY_CURRENT_USER\Software\B []".
    void deleteWinRegValue(const char* place, const char* keyPath, const char* name) override {
        undone.push_back(std::string("value ") + place + "\\" + keyPath + " [" + name + "]");
        Wini::deleteWinRegValue(place, keyPath, name);
    }
    // The number at the end of the entry is the level count of the record: REGKEY 2 on
    // Software\B\C is noted as "key HKEY_CURRENT_USER\Software\B\C 2".
    void deleteWinRegKey(const RegistryItem& item) override {
        undone.push_back(std::string("key ") + item.place + "\\" + item.keyPath + " " + std::to_string(item.levels));
        Wini::deleteWinRegKey(item);
    }
    // Unlike the registry calls, this one does not go on to the base class. It reports success, so
    // an ENV record by itself does not fail a run and no environment is touched.
    bool undoEnvironmentVariable(const char* entry, InstallerUI*) override {
        undone.push_back(std::string("env ") + entry);
        return true;
    }
    // Also answered here without the base class; the entry shows where in the sequence the
    // broadcast came and how often.
    bool broadcastEnvironmentChange() override {
        undone.push_back("broadcast");
        return true;
    }

    // In call order, which the tests compare exactly. It starts empty with each new back end, so
    // startOver is what resets it.
    std::vector<std::string> undone;
};

// One file that the backup saved: its original contents, and the contents the installation gave
// it (whose checksum the record holds).
struct Saved {
    std::string path;  // below C:\ (either separator)
    std::string original;
    std::string installed;
};

// Names the variable that a failed run sets. The tests read "1" from it after a failure and
// "<unknown>" after a success, since a good run leaves it unset.
constexpr const char* kControls =
    "<InstallerControlVariables><UninstallError>UNINSTALL_ERROR</UninstallError></InstallerControlVariables>";

// The usual order in a test is startOver, saveBackup, openLog, then the run. The helpers use
// ASSERT macros, which leave only the helper itself: after a failed ASSERT in saveBackup the test
// body still goes on.
class WiniUninstall : public ::testing::Test {
protected:
    void SetUp() override { startOver(); }
    void TearDown() override { closeLog(); }

    // A new back end over a description of the product, its control variables and more.
    void startOver(const std::string& more = "") {
        // The log handle is kept in the old back end, so it has to be closed before wini_ is
        // replaced; afterwards the pointer could no longer be reached from here.
        closeLog();
        wini_ = std::make_unique<UninstallingWini>();
        // The description has to be in place before readControlVariables, which looks for the
        // control variables in it.
        wini_->describe("<OstraGroupInstallation><ProductDesc><Fullname>Test Product</Fullname></ProductDesc>" +
                        std::string(kControls) + more + "</OstraGroupInstallation>");
        ASSERT_EQ(wini_->readControlVariables(), 0);
        // Drops what the front end recorded in an earlier round, so that a loop over cases
        // compares the calls of its own run only.
        ui_.calls.clear();
    }
    void closeLog() {
        // Does nothing without a back end or an open log. The pointer is set to null after the
        // close, so TearDown and startOver may both come here without closing the same handle
        // twice.
        if (wini_ != nullptr && wini_->openActionLog_ != nullptr) std::fclose(wini_->openActionLog_);
        if (wini_ != nullptr) wini_->openActionLog_ = nullptr;
    }

    std::string native(std::string underC) const {
        for (char& c : underC) c = c == '\\' ? '/' : c;
        return root_.path() + "/drive_c/" + underC;
    }
    void write(const std::string& underC, const std::string& bytes) const {
        ostra_test::writeNativeFile(native(underC), bytes);
    }
    // A file that cannot be read gives "<missing>" instead of a failure, so one comparison covers
    // both the contents and the absence of a file.
    std::string contents(const std::string& underC) const {
        return ostra_test::readNativeFile(native(underC)).value_or("<missing>");
    }

    // The backup at C:\Backup\install.bak of the saved files, each left on the machine with its
    // installed contents.
    void saveBackup(const std::vector<Saved>& files) const {
        fs::create_directories(native("Backup"));
        // A loop calls this once per case, so the backup of the case before is removed before a
        // new one is created.
        fs::remove(native("Backup/install.bak"));
        BackupFile backup;
        ASSERT_EQ(backup.create("C:\\Backup\\install.bak"), 0);
        for (const Saved& file : files) {
            // The order matters: addFile is given only a path, so the original must be on the
            // drive at that moment. The checksum is taken from the installed contents, which are
            // written over the original afterwards. The restore can then tell an untouched
            // installed file from one the user changed.
            write(file.path, file.original);
            ScopedErrorChain error;
            backup.addFile(error.out(), ("C:\\" + file.path).c_str(), 1559,
                           BackupCheckSum::of(file.installed.data(), file.installed.size()), true);
            ASSERT_FALSE(error) << file.path;
            write(file.path, file.installed);
        }
        ASSERT_EQ(backup.close(), 0);
    }

    // The action log at C:\Backup\install.log, opened as the uninstaller's: the two header lines,
    // a variables block (unless block is false) and the records as given.
    void openLog(const std::string& records, bool block = true,
                 const std::string& backupLine = "C:\\Backup\\install.bak") {
        // The earlier log is closed before its file is written anew under the same name.
        closeLog();
        std::string text = "C:\\Backup\\uninstall.xml\r\n" + backupLine + "\r\n";
        if (block) text += "NUMVARS\t1\r\nVAR\tAPP\tC:\\App\r\n";
        write("Backup/install.log", text + records);
        // Opened in binary mode, so the CR LF line ends written above reach the back end unchanged
        // on every platform.
        wini_->openActionLog_ = std::fopen(native("Backup/install.log").c_str(), "rb");
        ASSERT_NE(wini_->openActionLog_, nullptr);
    }

    std::vector<std::string> messages() const { return ostra_test::messageTexts(*wini_->messageList()); }
    // The text that initUninstall threw; empty when it threw nothing.
    std::string thrownByInitUninstall(PFileConsole* debug) {
        // Only GenericError is turned into text. An exception of another type passes through and
        // fails the test under its own name.
        try {
            wini_->initUninstall(&ui_, debug);
        } catch (const GenericError& failure) {
            return failure.getText();
        }
        return std::string();
    }

    // Declared first, so it is destroyed last: the drive is still there while the front end and
    // the back end are taken down.
    ostra_test::ScopedMachineRoot root_;
    std::unique_ptr<UninstallingWini> wini_;
    ostra_test::RecordingUI ui_;
};

// The records of a log replayed with the backup restored first: what stays on the machine, what
// the front end is shown, which undo operations run, and the outcome.
TEST_F(WiniUninstall, EachRecordIsReplayedAfterTheRestoreAsItsCaseWants) {
    // Makes one ENV record of more than 40000 characters. Its case expects the entry back whole,
    // down to the blank at its end, so a reader that cuts lines at a fixed length would fail it.
    const std::string longValue(40000, 'v');
    const std::string cutBackup = "cut";
    struct Case {
        const char* what;
        // May be empty; a backup without any file is then built, and restoring it is no error.
        std::vector<Saved> saved;
        // Written after the backup was made, so an entry with the same path as a saved file
        // replaces its installed contents. That is how a user's change is played: b.txt holds "the
        // user's b" while the checksum belongs to "installed b", and the restore answers "Left
        // C:\App\b.txt".
        std::map<std::string, std::string> files;  // below C:\, on the machine before the run
        std::string backup;                        // "" the saved files; "missing", "damaged", "cut"
        std::string records;
        bool block;
        // What uninstall returns: 0 or -1. One failed step makes it -1, but the records after it
        // are still replayed, as the backup cut in its third record shows.
        int32_t result;
        std::map<std::string, std::string> after;  // "<missing>", "<dir>" for a directory
        std::vector<std::string> shown;
        // Registry, environment and broadcast calls only; file and directory steps are seen
        // through the texts shown.
        std::vector<std::string> undone;
    } cases[] = {
        {"an OVER file whose backup was restored keeps its original",
         {{"App\\a.txt", "the user's a", "installed a"}}, {}, "",
         "FILE\tOVER\tC:\\App\\a.txt\r\n", true, 0,
         {{"App\\a.txt", "the user's a"}},
         {"Restore C:\\App\\a.txt"}, {}},
        {"an OVER file with a missing backup is kept as installed",
         {}, {{"App\\a.txt", "installed a"}}, "missing",
         "FILE\tOVER\tC:\\App\\a.txt\r\n", true, -1,
         {{"App\\a.txt", "installed a"}},
         {"Kept as installed C:\\App\\a.txt"}, {}},
        {"an OVER file with a damaged backup is kept as installed",
         {}, {{"App\\a.txt", "installed a"}}, "damaged",
         "FILE\tOVER\tC:\\App\\a.txt\r\n", true, -1,
         {{"App\\a.txt", "installed a"}},
         {"Kept as installed C:\\App\\a.txt"}, {}},
        {"a backup cut in its third record keeps the two originals it restored",
         {{"App\\a.txt", "the user's a", "installed a"}, {"App\\b.txt", "the user's b", "installed b"},
          {"App\\c.txt", "the user's c", "installed c"}},
         {}, "cut",
         "FILE\tOVER\tC:\\App\\a.txt\r\nFILE\tOVER\tC:\\App\\b.txt\r\nFILE\tOVER\tC:\\App\\c.txt\r\n", true, -1,
         {{"App\\a.txt", "the user's a"}, {"App\\b.txt", "the user's b"}, {"App\\c.txt", "installed c"}},
         {"Restore C:\\App\\a.txt", "Restore C:\\App\\b.txt", "Kept as installed C:\\App\\c.txt"}, {}},
        {"a file the user changed is left by the restore and its CREATE still deletes it",
         {{"App\\b.txt", "old b", "installed b"}}, {{"App\\b.txt", "the user's b"}}, "",
         "FILE\tCREATE\tC:\\App\\b.txt\r\n", true, 0,
         {{"App\\b.txt", "<missing>"}},
         {"Left C:\\App\\b.txt", "Delete C:\\App\\b.txt"}, {}},
        {"directories go after every file, the last record first, so nested ones before their parents",
         {}, {{"App\\a.txt", "a"}, {"App\\sub\\x.txt", "x"}}, "",
         "DIR\t1\tC:\\App\\\r\nFILE\tCREATE\tC:\\App\\a.txt\r\nDIR\t1\tC:\\App\\sub\\\r\n"
         "FILE\tCREATE\tC:\\App\\sub\\x.txt\r\n",
         true, 0,
         {{"App", "<missing>"}},
         {"Delete C:\\App\\a.txt", "Delete C:\\App\\sub\\x.txt", "Remove C:\\App\\sub", "Remove C:\\App"}, {}},
        {"DIR 2 with a closing separator, its fields apart by runs of TABs",
         {}, {{"Vendor\\Product\\bin\\keep.txt", "k"}}, "",
         "DIR\t\t2\t\tC:\\Vendor\\Product\\\r\nFILE\tCREATE\tC:\\Vendor\\Product\\bin\\keep.txt\r\n"
         "DIR\t1\tC:\\Vendor\\Product\\bin\r\n",
         true, 0,
         {{"Vendor", "<missing>"}},
         // The record without a closing separator tries its whole path first; a level gone already
         // counts as removed.
         {"Delete C:\\Vendor\\Product\\bin\\keep.txt", "Remove C:\\Vendor\\Product\\bin",
          "Remove C:\\Vendor\\Product", "Remove C:\\Vendor\\Product", "Remove C:\\Vendor"},
         {}},
        {"a directory the user filled stays with what it holds",
         {}, {{"App\\a.txt", "a"}, {"App\\mine.txt", "the user's"}}, "",
         "DIR\t1\tC:\\App\\\r\nFILE\tCREATE\tC:\\App\\a.txt\r\n", true, -1,
         {{"App\\a.txt", "<missing>"}, {"App\\mine.txt", "the user's"}},
         {"Delete C:\\App\\a.txt", "FAILED to remove C:\\App: (145) The directory is not empty."}, {}},
        {"a file gone already is missing, and a file that cannot be deleted fails the run",
         {}, {{"App\\d.txt\\inside", "a directory stands where the file was"}}, "",
         "FILE\tCREATE\tC:\\App\\gone.txt\r\nFILE\tCREATE\tC:\\App\\d.txt\r\n", true, -1,
         {{"App\\d.txt\\inside", "a directory stands where the file was"}},
         {"Missing C:\\App\\gone.txt",
          "FAILED to delete C:\\App\\d.txt (" + std::to_string(EACCES) + " - " + crtErrorText(EACCES).text() + ")"},
         {}},
        {"registry values in log order, the default value for two fields, and the keys after them, last first",
         {}, {}, "",
         "REGKEY\t1\tHKEY_LOCAL_MACHINE\tSoftware\\A\r\nREGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\A\tName\r\n"
         "REGKEY\t\t2\tHKEY_CURRENT_USER\t\tSoftware\\B\\C\r\nREGVAL\tHKEY_CURRENT_USER\tSoftware\\B\r\n"
         "REGKEY\t1\tHKEY_CURRENT_USER\r\nREGVAL\tHKEY_CURRENT_USER\r\n",
         true, 0, {}, {},
         {"value HKEY_LOCAL_MACHINE\\Software\\A [Name]", "value HKEY_CURRENT_USER\\Software\\B []",
          "key HKEY_CURRENT_USER\\Software\\B\\C 2", "key HKEY_LOCAL_MACHINE\\Software\\A 1"}},
        {"an ENV record is handed on whole and the environment is broadcast once",
         {}, {}, "",
         "ENV\t\tREPLACE\tLONG\t" + longValue + " \r\nENV\tCREATE\tNEW\r\n", true, 0, {}, {},
         {"env REPLACE\tLONG\t" + longValue + " ", "env CREATE\tNEW", "broadcast"}},
        {"a log without a variables block is replayed from its top, its header lines passed over",
         {}, {{"App\\a.txt", "a"}}, "",
         "FILE\tCREATE\tC:\\App\\a.txt\r\n", false, 0,
         {{"App\\a.txt", "<missing>"}},
         {"Delete C:\\App\\a.txt"}, {}},
        {"a record of only TABs, an unknown kind and a kind without its TAB are passed over",
         {}, {{"App\\a.txt", "a"}}, "",
         "\t\t\t\r\nUNKNOWN\tC:\\App\\a.txt\r\nFILE\r\nFILES\tCREATE\r\n\r\n", true, 0,
         {{"App\\a.txt", "a"}}, {}, {}},
        {"a firewall rule that cannot be undone fails the run", {}, {}, "",
         "FIREWALL\tBOGUS\tC:\\App\\tool.exe\r\n", true, -1, {}, {}, {}},
    };
    // Each case gets a new back end and an empty drive. startOver comes first because it closes
    // the log, which lies on the drive that the next step deletes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOver();
        fs::remove_all(native(""));
        saveBackup(c.saved);
        // The backup is spoiled only after it was built properly, so the three variants differ
        // from a good one in a single respect: no file, no valid contents, or an end that is cut
        // off.
        if (c.backup == "missing") fs::remove(native("Backup/install.bak"));
        if (c.backup == "damaged") write("Backup/install.bak", "not a backup at all");
        if (c.backup == cutBackup) {
            const std::string bytes = ostra_test::readNativeFile(native("Backup/install.bak")).value_or("");
            // Six bytes less at the end spoil the last of the three records and leave the first
            // two complete. a.txt and b.txt therefore get their originals back, while c.txt stays
            // as installed.
            write("Backup/install.bak", bytes.substr(0, bytes.size() - 6));
        }
        for (const auto& file : c.files) write(file.first, file.second);
        openLog(c.records, c.block);

        EXPECT_EQ(wini_->uninstall(&ui_, nullptr), c.result);
        for (const auto& file : c.after) {
            // Tested by existence and not by contents, so the entry also works for a directory:
            // "App" as "<missing>" demands that the whole folder is gone.
            if (file.second == "<missing>") {
                EXPECT_FALSE(fs::exists(native(file.first))) << file.first;
            } else {
                EXPECT_EQ(contents(file.first), file.second) << file.first;
            }
        }
        EXPECT_EQ(ui_.shownTexts(), c.shown);
        EXPECT_EQ(wini_->undone, c.undone);
        EXPECT_EQ(wini_->value("UNINSTALL_ERROR"), c.result == 0 ? "<unknown>" : "1");
        const std::vector<std::string> status = ui_.calls.of("setStatusText");
        // front and back need at least one status text, so an empty list ends the test here.
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(status.front(), "setStatusText(Uninstalling)");
        EXPECT_EQ(status.back(), c.result == 0 ? "setStatusText(The uninstall was successful.)"
                                               : "setStatusText(There were errors during the uninstall.)");
        // The environment status is expected exactly when the case lists a broadcast. Of these
        // cases only the one with ENV records does, and its two records share a single broadcast.
        const bool broadcast = std::find(c.undone.begin(), c.undone.end(), "broadcast") != c.undone.end();
        EXPECT_EQ(std::count(status.begin(), status.end(), "setStatusText(Updating environment)"), broadcast ? 1 : 0);
        // A failure leaves its reason for the user.
        if (c.result != 0) {
            EXPECT_FALSE(messages().empty() && wini_->log.lines().empty());
        }
    }
}

// A last line without its line end is what a cut log or a killed writer leaves: cut anywhere,
// it is never acted on as the shorter path it reads as, and the run fails with the line.
TEST_F(WiniUninstall, ALastLineWithoutItsEndIsNotReplayedWhereverItIsCut) {
    const std::string line = "FILE\tCREATE\tC:\\App\\abc.txt";
    // The line has 26 characters. Cut at 22 it names C:\App\abc and at 24 C:\App\abc.t, both files
    // of the user that exist here; at 26 it is complete except for its line end and is still
    // refused. Length 0 is left out, since the log would then end with a complete line.
    for (size_t length = 1; length <= line.size(); ++length) {
        const std::string cut = line.substr(0, length);
        SCOPED_TRACE(cut);
        startOver();
        saveBackup({});
        write("App\\x.txt", "installed x");
        write("App\\abc.txt", "installed abc");
        write("App\\abc", "the user's");
        write("App\\abc.t", "the user's");
        // The complete record before the cut one must still be carried out: x.txt goes away
        // although the run as a whole fails.
        openLog("FILE\tCREATE\tC:\\App\\x.txt\r\n" + cut);
        EXPECT_EQ(wini_->uninstall(&ui_, nullptr), -1);
        EXPECT_EQ(contents("App\\x.txt"), "<missing>");
        EXPECT_EQ(contents("App\\abc"), "the user's");
        EXPECT_EQ(contents("App\\abc.t"), "the user's");
        EXPECT_EQ(contents("App\\abc.txt"), "installed abc");
        EXPECT_EQ(ui_.shownTexts(), (std::vector<std::string>{"Delete C:\\App\\x.txt", "FAILED to replay " + cut}));
        EXPECT_EQ(messages(), std::vector<std::string>{"FAILED to replay " + cut});
    }
}

// The front end sees the run in its order: the status, the first pass's flush on its 32nd line,
// the progress of the second pass by lines done (the ceiling in single precision, so line 3 of
// 33 is 10), the 32nd line's text flushed, 100 at the end and the outcome.
TEST_F(WiniUninstall, TheProgressStepsByTheLinesDoneAndTheLogIsFlushedOnEvery32ndLine) {
    saveBackup({});
    std::string records;
    // None of these files exist, so every record gives the same "Missing" text and no failure.
    // With 33 records there is one line past the flush on the 32nd, and 33 is also the divisor of
    // the progress, so the header and variables lines do not count.
    for (int i = 0; i < 33; ++i) records += "FILE\tCREATE\tC:\\Gone\\" + std::to_string(i) + "\r\n";
    openLog(records);
    ASSERT_EQ(wini_->uninstall(&ui_, nullptr), 0);

    std::vector<std::string> expected = {"setStatusText(Uninstalling)", "appendLog(null, true)", "appendLog(null, true)",
                                         "beginProgress()"};
    // Three calls are expected for each record. d counts the lines done before this one, so d ==
    // 31 is the 32nd line and the only one whose text is flushed. The progress starts at 0 and
    // ends at 97 for d = 32 (96.97 rounded up); the 100 comes from a separate call after the loop.
    for (int d = 0; d < 33; ++d) {
        expected.push_back("pumpEvents()");
        expected.push_back("appendLog(Missing C:\\Gone\\" + std::to_string(d) + (d == 31 ? ", true)" : ", false)"));
        const float percent = static_cast<float>(d) / 33.0f * 100.0f;
        expected.push_back("setProgress(" + std::to_string(static_cast<int>(std::ceil(percent))) + ")");
    }
    for (const char* call : {"appendLog(null, true)", "appendLog(null, true)", "setProgress(100)", "endProgress()",
                             "setStatusText(The uninstall was successful.)"}) {
        expected.push_back(call);
    }
    // The restore of the empty backup comes first.
    std::vector<std::string> calls = ui_.calls.lines();
    // Everything before the first status belongs to the restore and is left out of the comparison.
    // The ASSERT guards the range built from this position.
    const auto status = std::find(calls.begin(), calls.end(), "setStatusText(Uninstalling)");
    ASSERT_NE(status, calls.end());
    EXPECT_EQ(std::vector<std::string>(status, calls.end()), expected);
    EXPECT_EQ(expected[4 + 3 * 3 + 2], "setProgress(10)");
}

// The wildcard rules delete trees: one whose folder is not a product's own (nothing, a root, a
// variable left unexpanded, a system folder) is refused and deletes nothing; the others run in
// document order when their condition holds.
TEST_F(WiniUninstall, WildcardRulesRunInTheProductsFolderAndAreRefusedEverywhereElse) {
    // The first five rules must be refused. After them come one switched off by its condition, two
    // that run, and one with an empty pattern that does nothing. The second UninstallWildcards
    // block would delete everything in the product's folder; keep.txt survives, so only the first
    // block is carried out.
    startOver(R"(<DefValues><Value Name="APP" DataType="value">C:\Program Files\Product</Value>
      <Value Name="EMPTY" DataType="value"></Value></DefValues>
      <UninstallWildcards>
        <File>*.*</File>
        <File Dest="[EMPTY]">*.*</File>
        <File Dest="C:\">*.*</File>
        <File Dest="[X]">*.*</File>
        <File Dest="C:\Program Files">*.*</File>
        <File Dest="[APP]" Condition="0">*.*</File>
        <File Dest="[APP]\logs" DeleteDirs="1">*.log</File>
        <File Dest="[APP]" DeleteDirs="0">*.tmp</File>
        <File Dest="[APP]"></File>
      </UninstallWildcards>
      <UninstallWildcards><File Dest="[APP]">*.*</File></UninstallWildcards>)");
    // Sets APP from the defaults, which startOver does not do. The log's own block says C:\App,
    // yet the rules run in C:\Program Files\Product, so uninstall works with the variables it
    // finds and does not take them from the log.
    ASSERT_EQ(wini_->initVariables(nullptr), 0);
    const std::vector<std::string> files = {"top.txt", "Program Files\\other.txt", "Program Files\\Product\\keep.txt",
                                            "Program Files\\Product\\a.tmp", "Program Files\\Product\\sub\\b.tmp"};
    for (const std::string& file : files) write(file, "x");
    write("Program Files\\Product\\logs\\day\\1.log", "x");
    saveBackup({});
    openLog("");
    // Refused rules count as errors, so the run fails even though the two permitted rules did
    // their work.
    EXPECT_EQ(wini_->uninstall(&ui_, nullptr), -1);

    for (const char* file : {"top.txt", "Program Files\\other.txt", "Program Files\\Product\\keep.txt"})
        EXPECT_EQ(contents(file), "x") << file;
    EXPECT_EQ(contents("Program Files\\Product\\a.tmp"), "<missing>");
    EXPECT_EQ(contents("Program Files\\Product\\sub\\b.tmp"), "<missing>");
    // Both rules reach files in subfolders. With DeleteDirs 0 the emptied sub folder stays; with
    // DeleteDirs 1 the folder of the rule goes too, together with logs\day.
    EXPECT_TRUE(fs::is_directory(native("Program Files\\Product\\sub"))) << "DeleteDirs does not hold";
    EXPECT_FALSE(fs::exists(native("Program Files\\Product\\logs"))) << "DeleteDirs holds";
    // The folder is reported as the description writes it, with [EMPTY] and [X] unexpanded, so the
    // message leads back to the rule. The order is that of the document.
    const std::vector<std::string> refused = {
        "ERROR: Refusing the uninstall wildcard rule *.* in ",
        "ERROR: Refusing the uninstall wildcard rule *.* in [EMPTY]",
        "ERROR: Refusing the uninstall wildcard rule *.* in C:\\",
        "ERROR: Refusing the uninstall wildcard rule *.* in [X]",
        "ERROR: Refusing the uninstall wildcard rule *.* in C:\\Program Files",
    };
    EXPECT_EQ(messages(), refused);
    EXPECT_EQ(ui_.shownTexts(), (std::vector<std::string>{"Delete: C:\\Program Files\\Product\\logs/*.log",
                                                          "Delete: C:\\Program Files\\Product/*.tmp"}));
    EXPECT_EQ(wini_->value("UNINSTALL_ERROR"), "1");
}

// The shortcuts of the log are deleted; one that is gone already (an earlier removal's) is no
// failure, and the records after it are replayed. An entry of another kind is left alone.
TEST_F(WiniUninstall, TheShortcutsOfTheLogAreDeletedAndOneThatIsGoneIsPassedOver) {
    saveBackup({});
    write("App\\a.txt", "installed a");
    write("Desktop\\Tool.lnk", "link");
    write("Desktop\\Kept.lnk", "link");
    // The FILE record stands last on purpose: a.txt can only disappear if the replay went on past
    // the missing shortcut and the KEEP entry.
    openLog("SHORTCUT\tCREATE\tC:\\Desktop\\Tool.lnk\r\nSHORTCUT\tCREATE\tC:\\Desktop\\Gone.lnk\r\n"
            "SHORTCUT\tKEEP\tC:\\Desktop\\Kept.lnk\r\nFILE\tCREATE\tC:\\App\\a.txt\r\n");
    (void)wini_->uninstall(&ui_, nullptr);
    // The return value is dropped, so the result is judged by the files and by the empty message
    // list alone.
    EXPECT_EQ(contents("Desktop\\Tool.lnk"), "<missing>");
    EXPECT_EQ(contents("Desktop\\Kept.lnk"), "link");
    EXPECT_EQ(contents("App\\a.txt"), "<missing>");
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

// Without an open log there is nothing to replay: the run says so and fails.
TEST_F(WiniUninstall, WithoutAnOpenLogTheRunFails) {
    // SetUp has built a back end but openLog was not called, so openActionLog_ is still null.
    EXPECT_EQ(wini_->uninstall(&ui_, nullptr), -1);
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Uninstallation action file is NOT opened!"});
    EXPECT_EQ(wini_->value("UNINSTALL_ERROR"), "1");
}

// The backup's path is fixed once: from the argument, else from the log's second line; one too
// long to be a path is refused, so no backup of another name is restored; PreUninstall runs once.
TEST_F(WiniUninstall, ThePreparationFixesTheBackupPathOnce) {
    // 3 + 1997 = 2000 characters, well past the limit of 1559 that the refusals name. The string
    // has to outlive the cases, since one of them keeps a pointer to its characters.
    const std::string longPath = "C:\\" + std::string(1997, 'b');
    struct Case {
        const char* what;
        std::string line2;
        // Null means that the path is taken from the second line of the log.
        const char* argument;
        std::string error;  // the line of the refusal, if any
        const char* after;  // a.txt after the run
    } cases[] = {
        {"the log's second line, its trailing blanks cut", "C:\\Backup\\install.bak \t ", nullptr, "", "the user's a"},
        {"the argument before the log's line", "C:\\Backup\\other.bak", "C:\\Backup\\install.bak", "", "the user's a"},
        {"a 2000-character second line", longPath, nullptr,
         "ERROR: The backup file name in the action log is longer than 1559 characters", "installed a"},
        {"a 2000-character argument", "C:\\Backup\\install.bak", longPath.c_str(),
         "ERROR: The backup file name is longer than 1559 characters", "installed a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOver("<PreUninstall/>");
        saveBackup({{"App\\a.txt", "the user's a", "installed a"}});
        openLog("FILE\tOVER\tC:\\App\\a.txt\r\n", true, c.line2);
        // Preparation returns 0 even when the path was refused; the refusal shows only in the
        // message and in the -1 of the later uninstall.
        EXPECT_EQ(wini_->prepareUninstall(&ui_, c.argument), 0);
        // A second call with a path to a backup that does not exist must change nothing. If it
        // replaced the path, a.txt would not get its original back in the first two cases.
        EXPECT_EQ(wini_->prepareUninstall(&ui_, "C:\\Backup\\other.bak"), 0);
        const std::vector<std::string> logged = wini_->log.lines();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "Running Files for installation tag: <PreUninstall>"), 1)
            << "PreUninstall runs once";
        wini_->log.clear();
        EXPECT_EQ(wini_->uninstall(&ui_, nullptr), c.error.empty() ? 0 : -1);
        EXPECT_EQ(contents("App\\a.txt"), c.after);
        const std::vector<std::string> texts = messages();
        // A refusal is reported exactly once although prepareUninstall ran twice. Without an
        // expected error the search is for an empty text, which must not occur.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.error), c.error.empty() ? 0 : 1);
    }
    startOver();
    // startOver has left lines of its own in the log; clearing them leaves the exact output of the
    // one call below. With no log, no argument and no front end it only warns and still returns 0.
    wini_->log.clear();
    EXPECT_EQ(wini_->prepareUninstall(nullptr, nullptr), 0);
    EXPECT_EQ(wini_->log.lines(),
              (std::vector<std::string>{
                  "WARNING: PrepareUninstall called without open action log and no specified backup file!",
                  "Running Files for installation tag: <PreUninstall>",
                  "WARNING: No <PreUninstall> tag found in installation.",
              }));
}

// The uninstaller rebuilds itself from the description that the log's first line names and the
// variables of its block; each failure throws its text.
TEST_F(WiniUninstall, AnUninstallerIsPreparedFromTheDescriptionTheLogNames) {
    const std::string xml = "<OstraGroupInstallation><ProductDesc><Fullname>Logged Product</Fullname></ProductDesc>"
                            "<DefValues><Value Name='APP' DataType='value'>C:\\Default</Value></DefValues>"
                            "<FileSets><FileSet Name='main'><FN Dest='[APP]'>a.txt</FN></FileSet></FileSets>"
                            "</OstraGroupInstallation>";
    struct Case {
        const char* what;
        std::string description;  // "<none>": no file
        std::string variables;    // the lines after the header
        int64_t seenSize;         // the size the limit sees; 0: the real one
        // Compared as a prefix, because the end of some messages carries details of the parser or
        // the system.
        std::string thrown;
        // Null when initUninstall is expected to throw, so there is no product to look at
        // afterwards.
        const char* app;          // APP afterwards
    } cases[] = {
        {"a good log", xml, "NUMVARS\t1\r\nVAR\tAPP\tC:\\Logged\r\n", 0, "", "C:\\Logged"},
        {"a variables block that throws: the defaults", xml, "NUMVARS\t3\r\nVAR\tAPP\tC:\\Logged\r\n", 0, "",
         "C:\\Default"},
        {"a missing description", "<none>", "", 0,
         "ERROR: Unable to read installation file C:\\Backup\\uninstall.xml (error: ", nullptr},
        {"a damaged description", "<OstraGroupInstallation><ProductDesc>", "", 0,
         "ERROR: Error parsing installation file: ", nullptr},
        {"a description of 3 GiB", xml, "", int64_t(3) << 30,
         "ERROR: Installation file too big to be processed (size: 3221225472)!", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(native("Backup\\uninstall.xml"));
        if (c.description != "<none>") write("Backup\\uninstall.xml", c.description);
        closeLog();
        // Made without startOver, so it has no description at all: product name and variables can
        // only come from what initUninstall reads.
        wini_ = std::make_unique<UninstallingWini>();
        static int64_t seen = 0;
        seen = c.seenSize;
        // The unary plus turns the lambda into a plain function pointer, which works only without
        // captures. That is why seen is static. The seam pretends a size of 3 << 30 = 3221225472
        // bytes, more than a signed 32-bit number holds, without such a file being written.
        Installer::setDescriptionSizeSeam(c.seenSize == 0 ? nullptr : +[](int64_t) { return seen; });
        // The standard block is left out, since the case brings its own. NUMVARS 3 followed by a
        // single VAR line cannot be read; initUninstall does not pass that on but falls back to
        // the defaults, so APP becomes C:\Default and not C:\Logged.
        openLog(c.variables, false);
        ostra_test::CapturedLog debug;
        const std::string thrown = thrownByInitUninstall(&debug);
        // The seam is set on the class and not on one back end, so it is taken out before an
        // ASSERT below can leave the test.
        Installer::setDescriptionSizeSeam(nullptr);
        EXPECT_EQ(thrown.substr(0, c.thrown.size()), c.thrown) << thrown;
        // An empty expected text is a prefix of everything, so the check above would accept an
        // unexpected exception; this one does not.
        EXPECT_EQ(thrown.empty(), c.thrown.empty()) << thrown;
        const std::vector<std::string> lines = debug.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Uninstall: Reading installation file name from action log");
        if (c.app == nullptr) continue;
        char name[64] = {};
        EXPECT_EQ(wini_->GetFullName(name, sizeof name), 0);
        EXPECT_STREQ(name, "Logged Product");
        EXPECT_EQ(wini_->value("APP"), c.app);
        // The last debug line names the defaults exactly when they were used, which ties the log
        // to the value found in APP.
        EXPECT_EQ(lines.back() == "Uninstall: Initializing default values", std::string(c.app) == "C:\\Default");
    }
}

// A first line that names no description, or one too long to be a path, gives no uninstaller.
TEST_F(WiniUninstall, ALogWithoutAUsableFirstLineGivesNoUninstaller) {
    // The lengths are 0, 1560 and 1559. 1559 is the longest first line still taken as a path: it
    // gets as far as the attempt to read the file, while 1560 is refused in the same way as an
    // empty line.
    for (const std::string& first : {std::string(), std::string("C:\\") + std::string(1557, 'd'),
                                     std::string("C:\\") + std::string(1556, 'd')}) {
        SCOPED_TRACE(first.size());
        closeLog();
        // Written directly, because openLog always puts the same description path in the first
        // line.
        write("Backup\\install.log", first + "\r\nC:\\Backup\\install.bak\r\n");
        wini_->openActionLog_ = std::fopen(native("Backup\\install.log").c_str(), "rb");
        ostra_test::CapturedLog debug;
        const std::string thrown = thrownByInitUninstall(&debug);
        if (first.size() == 1559) {
            EXPECT_EQ(thrown.rfind("ERROR: Unable to read installation file C:\\ddd", 0), 0u) << thrown;
        } else {
            EXPECT_EQ(thrown, "ERROR: Unable to obtain installation file from action log");
            EXPECT_EQ(debug.lines(), (std::vector<std::string>{"Uninstall: Reading installation file name from action log",
                                                               "Could not obtain installation file from action log"}));
        }
    }
    closeLog();
    // With the log closed the pointer is null, which is reported before anything is read. A null
    // debug console is accepted as well.
    EXPECT_EQ(thrownByInitUninstall(nullptr), "ERROR: Uninstallation action file is NOT opened!");
}

}  // namespace
