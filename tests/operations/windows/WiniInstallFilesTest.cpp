// The file phase of the installation run: what each file record leaves on the disk, in the action
// log, in the backup and in the front end, and where its directories and modes come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/LinkOwner.h"
#include "common/ScopedMachineRoot.h"
#include "operations/BackupFile.h"
#include "support/errors/Exceptions.h"
#include "operations/windows/InstallFixture.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::BackupRecord;
using ostra_test::InstallFixture;
using ostra_test::ProductFile;

// The sizes the limit of 2 GiB is checked against: the data of 77 bytes stands for one of 2 GiB,
// that of 78 bytes for the largest that is written.
int64_t bigSizes(int64_t size) {
    // 0x80000000 is 2147483648, one more than a signed 32-bit size can hold, and the number the
    // expected message quotes.
    if (size == 77) return 0x80000000LL;
    // 2147483647 is still accepted. Just the reported size changes: the file written has its real
    // 78 bytes, as its row expects.
    if (size == 78) return 0x7FFFFFFF;
    // Other sizes pass unchanged, so a new row must not use an entry of 77 or 78 bytes unless it
    // wants one of these limits.
    return size;
}

// Holds the seam for a scope. It is static in Wini and would outlast the test, so the destructor
// clears it even when a failed ASSERT leaves the test early.
class SizeSeam {
public:
    SizeSeam() { Wini::setFileSizeSeam(bigSizes); }
    ~SizeSeam() { Wini::setFileSizeSeam(nullptr); }
};

class WiniInstallFiles : public InstallFixture {};

// A directory path of exactly 1559 characters with its file name: as long as a path may be, and
// one character longer than a backup record can name.
std::string longestDirectory() {
    // The sum is 6 for C:\App, six times 221 and once 218, which makes 1550; the 9 characters of
    // \long.txt bring it to 1559. No single name exceeds 220 characters, because file systems
    // commonly limit one to 255.
    std::string directory = "C:\\App";
    for (int i = 0; i < 7; ++i) directory += "\\" + std::string(i < 6 ? 220 : 217, char('a' + i));
    return directory;
}

// Runs a table of file records in a single installation, so that it also shows that a failed
// record does not stop the ones after it. Each row names what its record should leave; the
// expected log, texts and list of installed files are then joined from the rows in table order,
// and the backup, the cleanup log and the messages are checked for the run as a whole.
TEST_F(WiniInstallFiles, EachRecordLeavesItsFileItsLinesAndItsBackupAsItsCaseWants) {
    const std::string big(1000, 'b');
    const std::string longDirectory = longestDirectory();
    const std::string longPath = longDirectory + "\\long.txt";
    // Guards the arithmetic of longestDirectory(): with any other length the row for a failing
    // backup would test something else.
    ASSERT_EQ(longPath.size(), 1559u);
    // What conf.ini holds after expansion: 11 bytes for the first line and ten times 1000 for
    // [BIG], 10011 in all. That is over 8 KiB, which shows that the limit applies to the entry
    // before expansion and not to the result.
    const std::string expandedConf = "dir=C:\\App\n" + [&] {
        std::string all;
        for (int i = 0; i < 10; ++i) all += big;
        return all;
    }();
    // 10 bytes of text and 8182 of filling give exactly 8192, the smallest size that is no longer
    // expanded, so [APP] has to arrive in the file literally.
    const std::string bigConf = "dir=[APP]\n" + std::string(8192 - 10, 'c');
    struct Row {
        const char* what;
        // The flag attributes count by being present, whatever they hold: BackupExisting='false',
        // ExpandVarsInFile='0' and OkIfMissing='no' all switch their behaviour on.
        std::string fn;        // the FN element
        std::string path;      // the target below C:\ (native spelling)
        // An empty string is a file of no bytes and not an absent one; the row was-empty.txt
        // depends on the difference.
        const char* existing;  // null: absent
        fs::perms existingMode;
        // The text <missing> stands for a file that is not there, as contents() reports it.
        std::string after;     // the target's contents after the run
        // OVER stands in the rows where a present file is kept or backed up under BackupExisting,
        // CREATE in the others, even where an old file was overwritten. A failed create keeps its
        // line, while a failed overwrite has none.
        std::string fileLine;  // empty: none
        std::vector<std::string> texts;
        // True also for a file that was identical and so not written: it counts as installed.
        bool installed;
        // The value none means that the mode is not checked. Programs are expected with 0755, even
        // where the file replaced had 0600, and plain new files with 0644.
        fs::perms mode;
    };
    const fs::perms none = fs::perms::none;
    const std::vector<Row> rows = {
        {"absent", "<FN Dest='[APP]' Alias='new'>new.txt</FN>", "App/new.txt", nullptr, none, "new contents",
         "FILE\tCREATE\tC:\\App\\new.txt", {"Create C:\\App\\new.txt"}, true, fs::perms(0644)},
        {"identical", "<FN Dest='[APP]' Alias='same' BackupExisting=''>same.txt</FN>", "App/same.txt",
         "same contents", none, "same contents", "FILE\tOVER\tC:\\App\\same.txt", {"Create C:\\App\\same.txt"}, true,
         none},
        {"different", "<FN Dest='[APP]' Alias='other'>other.txt</FN>", "App/other.txt", "old other", none, "new other",
         "FILE\tCREATE\tC:\\App\\other.txt", {"Overwrite C:\\App\\other.txt"}, true, none},
        {"different, backed up", "<FN Dest='[APP]' Alias='kept' BackupExisting='false'>kept.txt</FN>", "App/kept.txt",
         "old kept", none, "new kept", "FILE\tOVER\tC:\\App\\kept.txt",
         {"Back up C:\\App\\kept.txt", "Overwrite C:\\App\\kept.txt"}, true, none},
        {"a backup that fails", "<FN Dest='" + longDirectory + "' Alias='long' BackupExisting=''>long.txt</FN>",
         longPath.substr(3), "the user's own", none, "the user's own", "",
         // The text of a message is cut to 1559 characters, the path with it.
         {("FAILED to back up " + longPath).substr(0, 1559),
          "FAILED to Overwrite " + longPath + ": the file there could not be backed up"},
         false, none},
        {"expanded", "<FN Dest='[APP]' Alias='conf' ExpandVarsInFile='0' BackupExisting=''>conf.ini</FN>",
         "App/conf.ini", "old conf", none, expandedConf, "FILE\tOVER\tC:\\App\\conf.ini",
         {"Back up C:\\App\\conf.ini", "Overwrite C:\\App\\conf.ini"}, true, none},
        // Only a file under 8 KiB is expanded: one of that size is written as it stands.
        {"too large to expand", "<FN Dest='[APP]' Alias='bigconf' ExpandVarsInFile=''>big.ini</FN>", "App/big.ini",
         nullptr, none, bigConf, "FILE\tCREATE\tC:\\App\\big.ini", {"Create C:\\App\\big.ini"}, true, none},
        {"empty entry", "<FN Dest='[APP]' Alias='empty'>empty.txt</FN>", "App/empty.txt", nullptr, none, "",
         "FILE\tCREATE\tC:\\App\\empty.txt", {"Create C:\\App\\empty.txt"}, true, fs::perms(0644)},
        {"empty entry over an empty file", "<FN Dest='[APP]' Alias='empty' BackupExisting=''>was-empty.txt</FN>",
         "App/was-empty.txt", "", none, "", "FILE\tOVER\tC:\\App\\was-empty.txt",
         {"Create C:\\App\\was-empty.txt"}, true, none},
        {"duplicate entry", "<FN Dest='[APP]' Alias='dup'>dup.txt</FN>", "App/dup.txt", nullptr, none, "new contents",
         "FILE\tCREATE\tC:\\App\\dup.txt", {"Create C:\\App\\dup.txt"}, true, none},
        {"missing alias", "<FN Dest='[APP]' Alias='nowhere'>gone.txt</FN>", "App/gone.txt", nullptr, none,
         "<missing>", "", {"FAILED to Create C:\\App\\gone.txt: the product files have no entry nowhere"}, false, none},
        {"missing alias, ok", "<FN Dest='[APP]' Alias='nowhere' OkIfMissing='no'>gone-ok.txt</FN>",
         "App/gone-ok.txt", nullptr, none, "<missing>", "", {}, false, none},
        {"Log None", "<FN Dest='[APP]' Alias='none' Log='None'>none.txt</FN>", "App/none.txt", nullptr, none, "none",
         "", {"Create C:\\App\\none.txt"}, true, none},
        {"Log Cleanup", "<FN Dest='[APP]' Alias='cleanup' Log='cleanup'>cleanup.txt</FN>", "App/cleanup.txt", nullptr,
         none, "cleanup", "", {"Create C:\\App\\cleanup.txt"}, true, none},
        {"a failed create", "<FN Dest='[APP]\\blocker.txt\\sub' Alias='blocked'>blocked.txt</FN>",
         "App/blocker.txt/sub/blocked.txt", nullptr, none, "<missing>",
         "FILE\tCREATE\tC:\\App\\blocker.txt\\sub\\blocked.txt",
         {"FAILED to Create C:\\App\\blocker.txt\\sub\\blocked.txt: (3) The system cannot find the path specified."}, false,
         none},
        {"a failed overwrite", "<FN Dest='[APP]' Alias='ro'>ro.txt</FN>", "App/ro.txt", "old ro", fs::perms(0444),
         "old ro", "", {"FAILED to Overwrite C:\\App\\ro.txt: (5) Access is denied."}, false, none},
        {"2 GiB", "<FN Dest='[APP]' Alias='huge'>huge.bin</FN>", "App/huge.bin", nullptr, none, "<missing>", "",
         {"FAILED to Create C:\\App\\huge.bin: its entry in the product files is 2147483648 bytes, more than a file the "
          "installation writes can hold"},
         false, none},
        {"2 GiB less a byte", "<FN Dest='[APP]' Alias='largest'>largest.bin</FN>", "App/largest.bin", nullptr, none,
         std::string(78, 'l'), "FILE\tCREATE\tC:\\App\\largest.bin", {"Create C:\\App\\largest.bin"}, true, none},
        {"a destination past 1560 bytes", "<FN Dest='[LONG]\\[LONG]' Alias='new'>far.txt</FN>", "App/far.txt", nullptr,
         none, "<missing>", "",
         {"FAILED to place far.txt (alias: new): its destination [LONG]\\[LONG] is longer than 1559 characters"}, false,
         none},
        {"a new program", "<FN Dest='[APP]' Alias='tool'>Tool.EXE</FN>", "App/Tool.EXE", nullptr, none, "tool",
         "FILE\tCREATE\tC:\\App\\Tool.EXE", {"Create C:\\App\\Tool.EXE"}, true, fs::perms(0755)},
        {"an executable", "<FN Dest='[APP]' Alias='script' Executable=''>run.sh</FN>", "App/run.sh", nullptr, none,
         "script", "FILE\tCREATE\tC:\\App\\run.sh", {"Create C:\\App\\run.sh"}, true, fs::perms(0755)},
        {"a replaced program", "<FN Dest='[APP]' Alias='replaced'>replaced.exe</FN>", "App/replaced.exe", "old exe",
         fs::perms(0600), "new exe", "FILE\tCREATE\tC:\\App\\replaced.exe", {"Overwrite C:\\App\\replaced.exe"}, true,
         fs::perms(0755)},
        // Its bytes are the program's, its mode is not: the program would not start.
        {"a program that cannot be run", "<FN Dest='[APP]' Alias='tool'>same.exe</FN>", "App/same.exe", "tool",
         fs::perms(0644), "tool", "FILE\tCREATE\tC:\\App\\same.exe", {"Overwrite C:\\App\\same.exe"}, true,
         fs::perms(0755)},
    };
    // One set for each record, because the records within a set are taken from the last to the
    // first. This way the run follows the table, and the expected lists can be joined in the same
    // order.
    std::string sets;
    for (const Row& row : rows) sets += "<FileSet Name='" + std::string(row.what) + "'>" + row.fn + "</FileSet>";
    // The third field names another entry whose contents are to be used: dup has none of its own
    // and refers to new, so dup.txt is expected to hold "new contents".
    const std::vector<ProductFile> files = {
        {"new", "new contents", ""},    {"same", "same contents", ""},
        {"other", "new other", ""},     {"kept", "new kept", ""},
        {"long", "new long", ""},       {"conf", "dir=[APP]\n[BIG][BIG][BIG][BIG][BIG][BIG][BIG][BIG][BIG][BIG]", ""},
        {"empty", "", ""},              {"dup", "", "new"},
        {"none", "none", ""},           {"cleanup", "cleanup", ""},
        {"blocked", "blocked", ""},     {"ro", "new ro", ""},
        {"huge", std::string(77, 'h'), ""}, {"largest", std::string(78, 'l'), ""},
        {"tool", "tool", ""},           {"script", "script", ""},
        {"replaced", "new exe", ""},    {"bigconf", bigConf, ""},
    };
    ASSERT_TRUE(load(description(sets), files));
    // Both variables have to be set before install() expands places and contents.
    ASSERT_EQ(wini_->SetVariable("BIG", big.c_str()), 0);
    // Two of them and a separator make 1601 characters, over the 1559 a destination may have,
    // although the description's own text is short.
    ASSERT_EQ(wini_->SetVariable("LONG", std::string(800, 'L').c_str()), 0);

    // Also makes C:\App on the way, so the run finds its directories present and the log is
    // expected to hold no DIR line. The substr drops the drive, since native() takes paths below
    // it.
    fs::create_directories(native(longDirectory.substr(3)));
    // A file where one row needs a directory, which makes the creation of blocked.txt fail.
    ostra_test::writeNativeFile(native("App/blocker.txt"), "in the way");
    // Far enough back that a file written by the run cannot carry this time by chance; same.txt
    // must still have it afterwards.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const Row& row : rows) {
        if (row.existing == nullptr) continue;
        ostra_test::writeNativeFile(native(row.path), row.existing);
        fs::last_write_time(native(row.path), old);
        // Set after the contents and the time: the read-only mode of ro.txt is meant to stop the
        // run's overwrite and not the preparation here.
        if (row.existingMode != none) fs::permissions(native(row.path), row.existingMode);
    }

    // Has to be in force before install() asks for the sizes, and stays so to the end of the test.
    SizeSeam seam;
    // The result is -1 because some rows fail on purpose; it does not mean that the run stopped
    // there.
    EXPECT_EQ(wini_->install(&ui_), -1);

    std::vector<std::string> fileLines, texts;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(contents(row.path), row.after);
        if (row.mode != none) {
            EXPECT_EQ(fs::status(native(row.path)).permissions() & fs::perms::all, row.mode);
        }
        if (!row.fileLine.empty()) fileLines.push_back(row.fileLine);
        texts.insert(texts.end(), row.texts.begin(), row.texts.end());
    }
    // An identical target is not written at all.
    EXPECT_EQ(fs::last_write_time(native("App/same.txt")), old);
    // No DIR line: the directories that could not be made are not named.
    EXPECT_EQ(records("App/install.log"), fileLines);
    const std::vector<std::string> shown = shownTexts();
    // Protects the range below, which would reach past the end if fewer texts were shown.
    // Comparing just the first ones leaves room for texts of the later phases.
    ASSERT_GE(shown.size(), texts.size());
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(texts.size())),
              texts);

    // The backup holds what was replaced, with the checksum of what replaced it, so that the
    // uninstallation knows the installed file from a user's change.
    const std::vector<BackupRecord> saved = backupRecords("App/install.bak");
    // The two different files with BackupExisting. Identical ones are not saved, since nothing is
    // lost, and the overlong one could not be.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, "C:\\App\\kept.txt");
    EXPECT_EQ(saved[0].contents, "old kept");
    // The checksum covers the 8 characters of the new contents, without the terminator of the
    // literal.
    EXPECT_EQ(saved[0].checksum, BackupCheckSum::of("new kept", 8));
    EXPECT_EQ(saved[1].name, "C:\\App\\conf.ini");
    EXPECT_EQ(saved[1].contents, "old conf");
    // Taken from the file on the disk, because the checksum has to match the expanded contents and
    // not the entry as it lies in the payload.
    EXPECT_EQ(saved[1].checksum, BackupFile::fileCheckSum(native("App/conf.ini").c_str()));

    std::vector<std::string> expectedInstalled;
    for (const Row& row : rows) {
        if (!row.installed) continue;
        std::string path = "C:\\" + row.path;
        // The rows hold the path with forward slashes for native(), whereas the installed list has
        // the Windows spelling.
        for (char& c : path) c = c == '/' ? '\\' : c;
        expectedInstalled.push_back(path);
    }
    EXPECT_EQ(wini_->installed, expectedInstalled);
    const GrowableArray<String>& cleanup = wini_->cleanupLog_.getList(CleanupLog::kFile);
    // Log='cleanup' sends its file to this list in place of the action log, and its case does not
    // matter. Log='None' leaves the file in neither.
    ASSERT_EQ(cleanup.count(), 1);
    EXPECT_STREQ(cleanup[0].c_str(), "C:\\App\\cleanup.txt");
    // The run ends by listing it in the shared cleanup log, with the maker's folder.
    EXPECT_EQ(contents("Program Files/Common Files/OstraGroup/ostra_installs_cleanup.log"),
              "FILE\tC:\\App\\cleanup.txt\nDIR\tC:\\Program Files\\Common Files\\OstraGroup\n");

    // Every failure is listed for the user; the warnings and errors without a text go to the
    // debug log.
    const std::vector<std::string> listed = messages();
    // Two for long.txt, its backup and then its overwrite, and one each for gone.txt, blocked.txt,
    // ro.txt, huge.bin and far.txt. The missing alias with OkIfMissing adds none.
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed[0], ("FAILED to back up " + longPath).substr(0, 1559));
    // The path alone has 1559 characters, so the cut falls within it and the reason that the shown
    // text carries is lost from the listed message.
    EXPECT_EQ(listed[1], ("FAILED to Overwrite " + longPath).substr(0, 1559));
    // Each with its reason: a missing entry names its alias, an impossible one its size.
    EXPECT_EQ(std::vector<std::string>(listed.begin() + 2, listed.end()),
              (std::vector<std::string>{
                  "FAILED to Create C:\\App\\gone.txt: the product files have no entry nowhere",
                  "FAILED to Create C:\\App\\blocker.txt\\sub\\blocked.txt: (3) The system cannot find the path specified.",
                  "FAILED to Overwrite C:\\App\\ro.txt: (5) Access is denied.",
                  "FAILED to Create C:\\App\\huge.bin: its entry in the product files is 2147483648 bytes, more than a file "
                  "the installation writes can hold",
                  "FAILED to place far.txt (alias: new): its destination [LONG]\\[LONG] is longer than 1559 characters"}));
    const std::vector<std::string> lines = log_.lines();
    for (const std::string& line : {
             std::string("ERROR: File missing from the compressed cabinet! (alias: nowhere, error: "
                         "[DecompressManager::decompressFile] Could not find requested alias in compressed binary "
                         "(nowhere)!)"),
             std::string("ERROR: File too big to be installed (size 2147483648)."),
             std::string("ERROR: Expanding full destination of a file: [LONG]\\[LONG] (alias: new)"),
             std::string("+ Creating file \"C:\\App\\new.txt\" (size = 12, iores = No error)"),
         }) {
        // Exactly once: two would mean that one failure is reported from two places.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("ERROR: File missing from", 0) == 0; }),
              1)
        << "OkIfMissing is silent";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Main installation complete, error=1"), 1);
}

// A present file of the entry's size is the entry's only when every byte is, however far into it
// they differ, and the one that is replaced is saved whole, past the blocks in which it was
// compared and copied.
TEST_F(WiniInstallFiles, APresentFileOfTheSameSizeIsComparedToItsLastByteAndSavedWhole) {
    // Three compare blocks and a few bytes more.
    std::string entry(3 * 0x10000 + 5, 'c');
    // The letters shift with the position, so a block that was copied twice or from the wrong
    // offset would give different bytes. Filled with one letter, such an error would go unseen.
    for (size_t i = 0; i < entry.size(); ++i) entry[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    // Gives a copy of the same size that differs in one byte, so the size cannot decide and the
    // bytes have to be compared. A byte that is x already becomes y, so the copy differs wherever
    // it is changed.
    auto changedAt = [&](size_t at) {
        std::string other = entry;
        other[at] = other[at] == 'x' ? 'y' : 'x';
        return other;
    };
    struct Row {
        const char* name;
        std::string present;
        bool same;
    };
    // The positions sit at the edges of the comparison: byte 0, byte 65536 as the first of the
    // second block, and byte 196612 as the last of the 5-byte rest. The longer file agrees in all
    // the entry's bytes and differs by its size alone.
    const std::vector<Row> rows = {
        {"same.bin", entry, true},
        {"first.bin", changedAt(0), false},
        {"block.bin", changedAt(0x10000), false},
        {"last.bin", changedAt(entry.size() - 1), false},
        {"longer.bin", entry + "+", false},
    };
    std::string sets;
    for (const Row& row : rows) {
        // Each set writes the same payload entry under another name, so the only difference
        // between the rows is the file already there.
        sets += "<FileSet Name='" + std::string(row.name) + "'><FN Dest='[APP]' Alias='big' BackupExisting=''>" +
                row.name + "</FN></FileSet>";
    }
    ASSERT_TRUE(load(description(sets), {{"big", entry, ""}}));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const Row& row : rows) {
        ostra_test::writeNativeFile(native(std::string("App/") + row.name), row.present);
        // Set after writing, since the write itself would renew the time. An old time that
        // survives the run is the proof that the file was not touched.
        fs::last_write_time(native(std::string("App/") + row.name), old);
    }
    EXPECT_EQ(wini_->install(&ui_), 0);

    std::vector<std::string> fileLines;
    std::vector<BackupRecord> expectedSaved;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string at = std::string("App/") + row.name;
        EXPECT_TRUE(contents(at) == entry);
        // Compares two truths: the time is the old one exactly for the file that was the same. A
        // needless rewrite fails here, and so does a difference that was overlooked.
        EXPECT_EQ(fs::last_write_time(native(at)) == old, row.same) << "only a file that differs is written";
        // The line is OVER for the identical file too, because the log tells that a file was there
        // before and not whether it was written.
        fileLines.push_back(std::string("FILE\tOVER\tC:\\App\\") + row.name);
        // The 0 only fills the checksum field; the loop below compares the checksum with that of
        // the entry instead.
        if (!row.same) expectedSaved.push_back({std::string("C:\\App\\") + row.name, 0, row.present});
    }
    EXPECT_EQ(records("App/install.log"), fileLines);
    const std::vector<BackupRecord> saved = backupRecords("App/install.bak");
    ASSERT_EQ(saved.size(), expectedSaved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(expectedSaved[i].name);
        EXPECT_EQ(saved[i].name, expectedSaved[i].name);
        // EXPECT_TRUE with sizes keeps a failure from printing nearly 200 KB on each side.
        EXPECT_TRUE(saved[i].contents == expectedSaved[i].contents) << "saved whole, " << saved[i].contents.size()
                                                                    << " bytes of " << expectedSaved[i].contents.size();
        // The checksum belongs to the file that took the place, not to the saved contents beside
        // it.
        EXPECT_EQ(saved[i].checksum, BackupCheckSum::of(entry.data(), entry.size()));
    }
}

// A directory the run made holds only what the run put there, so nothing is looked for in it
// but what the run put there before, under any spelling of its name: a file written twice is
// left alone when it is the same, saved and replaced when it is not, and a directory made on the
// way is no place for a file.
TEST_F(WiniInstallFiles, WhatTheRunPutInADirectoryItMadeIsFoundThereUnderAnySpelling) {
    // The first three records make directories and files, and the last four come back to them: the
    // same file with the same contents, another spelling with other contents, a file named like a
    // directory, and a new file in a directory made on the way.
    const std::vector<std::string> elements = {
        "<FN Dest='[APP]\\Same' Alias='one'>a.txt</FN>",
        "<FN Dest='[APP]\\Case' Alias='one'>b.txt</FN>",
        "<FN Dest='[APP]\\Deep\\Sub' Alias='one'>c.txt</FN>",
        "<FN Dest='[APP]\\Same' Alias='one' BackupExisting=''>a.txt</FN>",
        "<FN Dest='[APP]\\CASE' Alias='two' BackupExisting=''>B.TXT</FN>",
        "<FN Dest='[APP]\\Deep' Alias='two'>SUB</FN>",
        "<FN Dest='[APP]\\Deep' Alias='two'>new.txt</FN>",
    };
    // One set each, so that they are installed in this order.
    std::string sets;
    for (size_t i = 0; i < elements.size(); ++i)
        sets += "<FileSet Name='set" + std::to_string(i) + "'>" + elements[i] + "</FileSet>";
    ASSERT_TRUE(load(description(sets), {{"one", "first", ""}, {"two", "second", ""}}));
    // One record fails, the one that wants a file where the directory Sub stands; the record after
    // it is still installed.
    EXPECT_EQ(wini_->install(&ui_), -1);

    EXPECT_EQ(contents("App/Same/a.txt"), "first");
    // Read under the first spelling although it was written as CASE\B.TXT, so the second record
    // must have replaced the same file and not made another beside it.
    EXPECT_EQ(contents("App/Case/b.txt"), "second");
    EXPECT_TRUE(fs::is_directory(native("App/Deep/Sub")));
    EXPECT_EQ(contents("App/Deep/new.txt"), "second");
    // The number in a DIR line is how many directories were made for it: 2 for App and Same, 1 for
    // Case as App is there by then, 2 for Deep and Sub. Neither CASE nor the later use of Deep
    // adds a line, and the failed SUB has none.
    EXPECT_EQ(records("App/install.log"), (std::vector<std::string>{
                                              "DIR\t2\tC:\\App\\Same\\",
                                              "FILE\tCREATE\tC:\\App\\Same\\a.txt",
                                              "DIR\t1\tC:\\App\\Case\\",
                                              "FILE\tCREATE\tC:\\App\\Case\\b.txt",
                                              "DIR\t2\tC:\\App\\Deep\\Sub\\",
                                              "FILE\tCREATE\tC:\\App\\Deep\\Sub\\c.txt",
                                              "FILE\tOVER\tC:\\App\\Same\\a.txt",
                                              "FILE\tOVER\tC:\\App\\CASE\\B.TXT",
                                              "FILE\tCREATE\tC:\\App\\Deep\\new.txt",
                                          }));
    const std::vector<std::string> shown = shownTexts();
    const std::vector<std::string> texts = {
        "Create C:\\App\\Same\\a.txt",     "Create C:\\App\\Case\\b.txt",
        "Create C:\\App\\Deep\\Sub\\c.txt", "Create C:\\App\\Same\\a.txt",
        "Back up C:\\App\\CASE\\B.TXT",   "Overwrite C:\\App\\CASE\\B.TXT",
        "FAILED to Overwrite C:\\App\\Deep\\SUB: (5) Access is denied.",
        "Create C:\\App\\Deep\\new.txt",
    };
    ASSERT_GE(shown.size(), texts.size());
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(texts.size())),
              texts);
    const std::vector<BackupRecord> saved = backupRecords("App/install.bak");
    // Only B.TXT was replaced by other contents. The second a.txt is the same as the first, so it
    // is left alone and not saved.
    ASSERT_EQ(saved.size(), 1u);
    // Named in the spelling of the record that replaced the file, not of the one that made it.
    EXPECT_EQ(saved[0].name, "C:\\App\\CASE\\B.TXT");
    EXPECT_EQ(saved[0].contents, "first");
}

// A link where a file is to go is never written through nor saved: without a backup the file
// takes the link's place, with one the record fails and the link stays; a folder link of another
// user on the way fails the file. What the links point to is never changed.
TEST_F(WiniInstallFiles, ALinkAtAFilesPlaceIsNeverWrittenThroughNorSaved) {
    ASSERT_TRUE(load(description("<FileSet Name='main'>"
                                 "<FN Dest='[APP]' Alias='conf'>config.ini</FN>"
                                 "<FN Dest='[APP]' Alias='notes' BackupExisting=''>notes.txt</FN>"
                                 "<FN Dest='[APP]' Alias='gone' BackupExisting=''>gone.txt</FN>"
                                 "<FN Dest='[APP]\\bin' Alias='tool' BackupExisting=''>tool.sh</FN>"
                                 "</FileSet>"),
                     {{"conf", "[product]", ""}, {"notes", "product notes", ""}, {"gone", "product gone", ""},
                      {"tool", "product tool", ""}}));
    // These contents are compared again after the run, so anything written through a link would
    // show here.
    for (const char* name : {"config.ini", "notes.txt", "bin/tool.sh"})
        ostra_test::writeNativeFile(native(std::string("Elsewhere/") + name), "the user's");
    fs::create_directories(native("App"));
    fs::create_symlink(native("Elsewhere/config.ini"), native("App/config.ini"));
    fs::create_symlink(native("Elsewhere/notes.txt"), native("App/notes.txt"));
    // A link whose target does not exist. A test that follows links would report the place as
    // free, and writing through it would create none.txt, so both the link and the absent target
    // are checked afterwards.
    fs::create_symlink(native("Elsewhere/none.txt"), native("App/gone.txt"));
    fs::create_symlink(native("Elsewhere/bin"), native("App/bin"));
    // The folder link is refused for its owner, so without the right to change that owner the
    // record for tool.sh would not meet its case, and the test is skipped.
    if (!ostra_test::giveLinkTo(native("App/bin"), 65534))
        GTEST_SKIP() << "a link cannot be given to another user here (chown -h failed)";

    EXPECT_EQ(wini_->install(&ui_), -1);
    // The record without BackupExisting: the link itself is removed and an ordinary file stands at
    // its name.
    EXPECT_FALSE(fs::is_symlink(native("App/config.ini")));
    EXPECT_EQ(contents("App/config.ini"), "[product]");
    EXPECT_TRUE(fs::is_symlink(native("App/notes.txt")));
    EXPECT_TRUE(fs::is_symlink(native("App/gone.txt")));
    for (const char* name : {"config.ini", "notes.txt", "bin/tool.sh"})
        EXPECT_EQ(contents(std::string("Elsewhere/") + name), "the user's") << name;
    EXPECT_FALSE(fs::exists(native("Elsewhere/none.txt")));
    EXPECT_TRUE(backupRecords("App/install.bak").empty());
    // The records of one set run from the last to the first, hence tool.sh, gone.txt and notes.txt
    // in this order. A refused backup gives two messages, one for the backup and one for the file
    // that was therefore not replaced.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "FAILED to Create C:\\App\\bin\\tool.sh: C:\\App\\bin is a link made by another user: The path cannot "
                  "be traversed because it contains an untrusted mount point.",
                  "FAILED to back up C:\\App\\gone.txt: it is a symbolic link",
                  "FAILED to Overwrite C:\\App\\gone.txt: the link at its place is not replaced without a backup",
                  "FAILED to back up C:\\App\\notes.txt: it is a symbolic link",
                  "FAILED to Overwrite C:\\App\\notes.txt: the link at its place is not replaced without a backup"}));
    const std::vector<std::string> debug = log_.lines();
    EXPECT_EQ(std::count(debug.begin(), debug.end(),
                         "ERROR: C:\\App\\bin is a link made by another user: The path cannot be traversed "
                         "because it contains an untrusted mount point."),
              1);
    // The failed records leave no line, so an uninstallation will not take the user's links for
    // installed files.
    EXPECT_EQ(records("App/install.log"), (std::vector<std::string>{"FILE\tCREATE\tC:\\App\\config.ini"}));
}

// A payload entry written into a directory that others may write to: a link planted at its name
// is removed and never written through.
TEST_F(WiniInstallFiles, AnExtractedEntryTakesItsNameForItselfWhateverWasPlantedThere) {
    // Five of these make 7500 characters from an entry of 15, so an expansion into a buffer sized
    // by the entry would be cut.
    const std::string big(1500, 'v');
    ASSERT_TRUE(load(description(""),
                     {{"tool.exe", "program", ""}, {"notes.txt", "[V][V][V][V][V]", ""}, {"setup.txt", "x", ""}}));
    ASSERT_EQ(wini_->SetVariable("V", big.c_str()), 0);
    fs::create_directories(native("Drop"));
    ostra_test::writeNativeFile(native("Victim/secret.txt"), "the victim's");
    // The entry is extracted to this very name below. A plain open for writing would follow the
    // link and overwrite secret.txt.
    fs::create_symlink(native("Victim/secret.txt"), native("Drop/notes.txt"));

    String path;
    // With the first flag true the entry's variables are expanded. The path is handed back through
    // the first argument.
    wini_->extractAlias(path, "notes.txt", "C:\\Drop", true, false, 0);
    EXPECT_STREQ(path.c_str(), "C:\\Drop\\notes.txt");
    EXPECT_FALSE(fs::is_symlink(native("Drop/notes.txt")));
    EXPECT_TRUE(contents("Drop/notes.txt") == big + big + big + big + big) << "the expansion is never cut";
    EXPECT_EQ(contents("Victim/secret.txt"), "the victim's");
    // Readable and writable by the owner alone, whereas the program extracted next gets 0755 so
    // that it can be started.
    EXPECT_EQ(fs::status(native("Drop/notes.txt")).permissions() & fs::perms::all, fs::perms(0600));

    wini_->extractAlias(path, "tool.exe", "C:\\Drop", false, false, 0);
    EXPECT_EQ(contents("Drop/tool.exe"), "program");
    EXPECT_EQ(fs::status(native("Drop/tool.exe")).permissions() & fs::perms::all, fs::perms(0755));
    // The second flag drops the extension, so setup.txt becomes setup. The separator at the end of
    // the folder is not doubled in the path handed back.
    wini_->extractAlias(path, "setup.txt", "C:\\Drop\\", false, true, 0);
    EXPECT_STREQ(path.c_str(), "C:\\Drop\\setup");
    EXPECT_EQ(contents("Drop/setup"), "x");

    struct Refused {
        const char* alias;
        const char* directory;
        // The whole text is compared, so each refusal is told apart by its cause: nothing given,
        // an alias the payload lacks, or a folder that is absent.
        std::string message;
    } refused[] = {
        {"", "C:\\Drop", "ERROR: Alias and/or destingation are not specified!"},
        {"notes.txt", "", "ERROR: Alias and/or destingation are not specified!"},
        {"missing", "C:\\Drop",
         "ERROR: Could not decompress alias: missing ([DecompressManager::decompressFile] Could not find requested "
         "alias in compressed binary (missing)!)"},
        {"notes.txt", "C:\\Nowhere", "ERROR: Destination directory does NOT exist (C:\\Nowhere)!"},
    };
    for (const Refused& r : refused) {
        try {
            wini_->extractAlias(path, r.alias, r.directory, false, false, 0);
            // Reached only if no exception came; without it a call that wrote the file would pass
            // unnoticed.
            ADD_FAILURE() << r.alias << " in " << r.directory << " was written";
        } catch (const InstallerError& error) {
            EXPECT_EQ(error.getText(), r.message);
        }
    }
    // A directory that is a file cannot hold the entry.
    ostra_test::writeNativeFile(native("Drop/file"), "in the way");
    // Unlike the folder that is absent, something does exist at this path. Just the type of the
    // exception is checked.
    EXPECT_THROW(wini_->extractAlias(path, "notes.txt", "C:\\Drop\\file\\", false, false, 0), InstallerError);
}

// The file written is the one the description names by its alias: the entry's own name field,
// which no description shows, never places it, and an alias that would leave the folder is refused.
TEST_F(WiniInstallFiles, AnExtractedEntryIsNamedByItsAliasAndNeverLeavesItsFolder) {
    // The fourth field is the entry's own name, here one that climbs out of the folder. The other
    // two entries really exist under their odd aliases, so their refusal cannot come from a
    // missing entry.
    ASSERT_TRUE(load(description(""), {{"evil.dll", "planted", "", "..\\..\\..\\Windows\\System32\\evil.dll"},
                                       {"sub/tool.txt", "x", ""},
                                       {"..", "x", ""}}));
    fs::create_directories(native("Drop"));
    String path;
    wini_->extractAlias(path, "evil.dll", "C:\\Drop", false, false, 0);
    EXPECT_STREQ(path.c_str(), "C:\\Drop\\evil.dll");
    EXPECT_EQ(contents("Drop/evil.dll"), "planted");
    // From C:\Drop the climbing name would end in C:\Windows, so that folder must not have come
    // into being.
    EXPECT_FALSE(fs::exists(native("Windows")));
    // The last alias is not in the payload, yet the error expected is the one about the name: an
    // alias is judged before its entry is looked up.
    for (const char* alias : {"sub/tool.txt", "..", "..\\evil.dll"}) {
        SCOPED_TRACE(alias);
        try {
            wini_->extractAlias(path, alias, "C:\\Drop", false, false, 0);
            ADD_FAILURE() << "written";
        } catch (const InstallerError& error) {
            EXPECT_EQ(error.getText(), std::string("ERROR: Could not create file for alias ") + alias +
                                           " in C:\\Drop: a file's name may hold no separator and no \"..\"!");
        }
    }
    // One file, evil.dll from the first call: the refused aliases have left nothing behind, not
    // even an empty file.
    EXPECT_EQ(std::distance(fs::directory_iterator(native("Drop")), fs::directory_iterator()), 1);
}

}  // namespace
