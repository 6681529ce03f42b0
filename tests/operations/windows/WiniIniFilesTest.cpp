/*
 * Drives the setting of INI keys and its undo against a file on a mapped disk, and compares bytes,
 * action log records, front end texts and messages. The rig turns a description into a run of
 * updateIniFiles, which writes C:\app.ini and appends INI records; replaying those records through
 * undoIniValue takes the changes back. Further tests call the undo, the deletion of emptied files
 * and the plain write directly, with entries written by hand. The table tests that need a clean
 * log and front end build a new rig for each row. Texts and records have to be compared before an
 * undo runs, because the undo shows texts of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedReplaceFault.h"
#include "operations/windows/Wini.h"

#include "operations/windows/SystemChangeRig.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIni = "C:\\app.ini";

class IniRig : public ostra_test::SystemChangeRig {
public:
    // The IsPath rows compare a value of C:\Tools with an existing line dir=c:\tools\, so that
    // directory is made for each rig. C:\Other, the counterexample, is not made.
    IniRig() { fs::create_directories(native("Tools")); }

    // The description has to be in place before updateIniFiles reads it. The result is 0 when the
    // run went well and 1 when an element ended in a failure; the records stay in log_ for
    // records() and undoAll().
    int32_t update(const std::string& elements) {
        describe(elements);
        return wini_.updateIniFiles(log_, &ui_);
    }
    // Hands the entry of each INI record to undoIniValue. The entry starts at its kind, CREATE or
    // REPLACE, without the INI field that stands before it in the log.
    std::vector<bool> undoAll() {
        return replay("INI", [this](const char* entry) { return wini_.undoIniValue(entry, &ui_); });
    }
    // Null leaves the disk without the file, which is a different start from an empty string, that
    // makes a file of no bytes.
    void writeIni(const char* bytes) {
        if (bytes != nullptr) ostra_test::writeNativeFile(native("app.ini"), bytes);
    }
    // An absent file comes back as no value and an empty one as an empty string, so the tests can
    // tell a deleted file from an emptied one.
    std::optional<std::string> iniBytes() const { return ostra_test::readNativeFile(native("app.ini")); }
};

// Being a rig itself, the fixture lets a test with a single scenario use the members directly; the
// tests with rows that must not see each other's log build separate IniRig objects.
class WiniIniFiles : public ::testing::Test, public IniRig {};

// Turns a table's null into the same "no file" value that iniBytes() gives, so that both sides
// compare directly. Building a std::string from null would be undefined.
std::optional<std::string> bytesOrNone(const char* bytes) {
    return bytes != nullptr ? std::optional<std::string>(bytes) : std::nullopt;
}

// The keys a section sets, their records, the file after them and after their records were undone.
TEST(WiniIniFileChanges, EachKeyLeavesItsLineAndItsRecordAndIsUndoneFromIt) {
    // 600 bytes is past the 511 that an old value may have to be restorable, so the row expects
    // the key to stay unreplaced and the file unchanged.
    const std::string oldValue = "[S]\r\nk=" + std::string(600, 'o') + "\r\n";
    // Also past 511 bytes, here for the key itself. The expected message shows just its first 511
    // characters, followed by the reason.
    const std::string longKey(600, 'k');
    // One description run against one starting file. The attributes in the rows count by being
    // present: IsPath='0' and IgnoreErrors='0' act although their value reads like a no, whereas
    // Condition='0' does leave its element out.
    struct Case {
        const char* what;
        const char* before;  // null: no file
        std::string elements;
        // A failed key without IgnoreErrors makes this 1 even when a later IniFiles element
        // succeeds, as in the row where j is still written after k failed.
        int32_t result;
        // A REPLACE record ends with the old value, a CREATE record with the new one. An element
        // whose key needed no change leaves INI and NONE, and a failed key leaves nothing unless
        // IgnoreErrors is present.
        std::vector<std::string> records;
        const char* after;
        // Not always the same as before: a replaced key has moved to the end of its section and
        // stays there, and a section made for a key keeps its header. With k=old before z=1, the
        // undo gives z=1 and then k=old.
        const char* undone;
        // In the order shown. The texts that begin with FAILED serve a second time below, as the
        // expected messages.
        std::vector<std::string> shown;
    } cases[] = {
        {"an absent key", "[S]\r\na=1\r\n", "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>v</Add></IniFiles>",
         0, {"INI\tCREATE\tC:\\app.ini\tS\tk\tv"}, "[S]\r\na=1\r\nk=v\r\n", "[S]\r\na=1\r\n",
         {"Create [S]/k in C:\\app.ini"}},
        {"an old value restored where the key is", "[S]\r\nk=old\r\nz=1\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>new</Add></IniFiles>", 0,
         {"INI\tREPLACE\tC:\\app.ini\tS\tk\told"}, "[S]\r\nz=1\r\nk=new\r\n", "[S]\r\nz=1\r\nk=old\r\n",
         {"Replace [S]/k in C:\\app.ini"}},
        {"a key of a section of three moves last", "[S]\r\na=1\r\nk=2\r\nb=3\r\n[T]\r\nx=1\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>v</Add></IniFiles>", 0,
         {"INI\tREPLACE\tC:\\app.ini\tS\tk\t2"}, "[S]\r\na=1\r\nb=3\r\nk=v\r\n[T]\r\nx=1\r\n",
         "[S]\r\na=1\r\nb=3\r\nk=2\r\n[T]\r\nx=1\r\n", {"Replace [S]/k in C:\\app.ini"}},
        {"BeforeKey", "[S]\r\na=1\r\nb=2\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k' BeforeKey='b'>v</Add></IniFiles>", 0,
         {"INI\tCREATE\tC:\\app.ini\tS\tk\tv"}, "[S]\r\na=1\r\nk=v\r\nb=2\r\n", "[S]\r\na=1\r\nb=2\r\n",
         {"Create [S]/k in C:\\app.ini"}},
        {"a byte-order mark before the section", "\xEF\xBB\xBF[S]\r\na=1\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>v</Add></IniFiles>", 0,
         {"INI\tCREATE\tC:\\app.ini\tS\tk\tv"}, "\xEF\xBB\xBF[S]\r\na=1\r\nk=v\r\n", "\xEF\xBB\xBF[S]\r\na=1\r\n",
         {"Create [S]/k in C:\\app.ini"}},
        {"a byte-order mark before a replaced value", "\xEF\xBB\xBF[S]\r\nk=old\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>new</Add></IniFiles>", 0,
         {"INI\tREPLACE\tC:\\app.ini\tS\tk\told"}, "\xEF\xBB\xBF[S]\r\nk=new\r\n", "\xEF\xBB\xBF[S]\r\nk=old\r\n",
         {"Replace [S]/k in C:\\app.ini"}},
        {"an empty value is no old value", "[S]\r\nk=\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>v</Add></IniFiles>", 0,
         {"INI\tCREATE\tC:\\app.ini\tS\tk\tv"}, "[S]\r\nk=v\r\n", "[S]\r\n", {"Create [S]/k in C:\\app.ini"}},
        {"IsPath='0' still tests the directory", "[S]\r\ndir=c:\\tools\\\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k' IsPath='0'>C:\\Tools</Add></IniFiles>", 0,
         {"INI\tNONE"}, "[S]\r\ndir=c:\\tools\\\r\n", "[S]\r\ndir=c:\\tools\\\r\n", {}},
        {"IsPath with another directory", "[S]\r\ndir=c:\\tools\\\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k' IsPath=''>C:\\Other</Add></IniFiles>", 0,
         {"INI\tCREATE\tC:\\app.ini\tS\tk\tC:\\Other"}, "[S]\r\ndir=c:\\tools\\\r\nk=C:\\Other\r\n",
         "[S]\r\ndir=c:\\tools\\\r\n", {"Create [S]/k in C:\\app.ini"}},
        {"a new section goes at the end", "[A]\r\nx=1\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>v</Add></IniFiles>", 0,
         {"INI\tCREATE\tC:\\app.ini\tS\tk\tv"}, "[A]\r\nx=1\r\n[S]\r\nk=v\r\n", "[A]\r\nx=1\r\n[S]\r\n",
         {"Create [S]/k in C:\\app.ini"}},
        {"a new file", nullptr, "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>v</Add></IniFiles>", 0,
         {"INI\tCREATE\tC:\\app.ini\tS\tk\tv"}, "[S]\r\nk=v\r\n", "[S]\r\n", {"Create [S]/k in C:\\app.ini"}},
        {"a key in other case is read as present and written as new", "[S]\r\npath=x\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='Path'>y</Add></IniFiles>", 0,
         {"INI\tREPLACE\tC:\\app.ini\tS\tPath\tx"}, "[S]\r\npath=x\r\nPath=y\r\n", "[S]\r\npath=x\r\nPath=x\r\n",
         {"Replace [S]/Path in C:\\app.ini"}},
        {"a section in other case", "[Settings]\r\nk=old\r\n[Other]\r\nx=1\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='SETTINGS' Key='k'>new</Add></IniFiles>", 0,
         {"INI\tREPLACE\tC:\\app.ini\tSETTINGS\tk\told"}, "[Settings]\r\nk=new\r\n[Other]\r\nx=1\r\n",
         "[Settings]\r\nk=old\r\n[Other]\r\nx=1\r\n", {"Replace [SETTINGS]/k in C:\\app.ini"}},
        {"doubled separators of the file and the value collapse", nullptr,
         "<IniFiles><Add FileName='C:\\\\app.ini' Section='S' Key='k'>C:\\\\dir</Add></IniFiles>", 0,
         {"INI\tCREATE\tC:\\app.ini\tS\tk\tC:\\dir"}, "[S]\r\nk=C:\\dir\r\n", "[S]\r\n",
         {"Create [S]/k in C:\\app.ini"}},
        {"an old value over 511 bytes is not replaced", oldValue.c_str(),
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>v</Add></IniFiles>", 1, {}, oldValue.c_str(),
         oldValue.c_str(),
         {"FAILED to replace [S]/k in C:\\app.ini: The value of [S]/k in C:\\app.ini is longer than 511 bytes and "
          "could not be restored"}},
        {"IgnoreErrors keeps a failed key's record and goes on", nullptr,
         "<IniFiles><Add FileName='C:\\missing\\x.ini' Section='S' Key='k' IgnoreErrors='0'>v</Add>"
         "<Add FileName='C:\\app.ini' Section='S' Key='j'>w</Add></IniFiles>",
         0, {"INI\tCREATE\tC:\\missing\\x.ini\tS\tk\tv", "INI\tCREATE\tC:\\app.ini\tS\tj\tw"}, "[S]\r\nj=w\r\n",
         "[S]\r\n",
         {"FAILED to create [S]/k in C:\\missing\\x.ini: Could not write C:\\missing\\x.ini: C:\\missing\\x.ini: (3) The "
          "system cannot find the path specified.",
          "Create [S]/j in C:\\app.ini"}},
        {"a failure ends its element and takes its record back", nullptr,
         "<IniFiles><Add FileName='C:\\missing\\x.ini' Section='S' Key='k'>v</Add>"
         "<Add FileName='C:\\app.ini' Section='S' Key='skipped'>1</Add></IniFiles>"
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='j'>w</Add></IniFiles>",
         1, {"INI\tCREATE\tC:\\app.ini\tS\tj\tw"}, "[S]\r\nj=w\r\n", "[S]\r\n",
         {"FAILED to create [S]/k in C:\\missing\\x.ini: Could not write C:\\missing\\x.ini: C:\\missing\\x.ini: (3) The "
          "system cannot find the path specified.",
          "Create [S]/j in C:\\app.ini"}},
        {"a key longer than its field", "[S]\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='" + longKey + "'>v</Add></IniFiles>", 1, {},
         "[S]\r\n", "[S]\r\n",
         {"FAILED to set [S]/" + longKey.substr(0, 511) + " in C:\\app.ini: its key is longer than 511 bytes"}},
        {"an empty section", nullptr, "<IniFiles><Add FileName='C:\\app.ini' Section='' Key='k'>v</Add></IniFiles>", 1,
         {}, nullptr, nullptr, {"FAILED to set []/k in C:\\app.ini: An INI key needs a section and a name: []/k in C:\\app.ini"}},
        {"a value that no record can hold", "[S]\r\n",
         "<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>a\tb</Add></IniFiles>", 1, {}, "[S]\r\n",
         "[S]\r\n", {"FAILED to create [S]/k in C:\\app.ini: Field 5 of the INI record holds a line break or a TAB"}},
        {"what is left out", nullptr,
         "<IniFiles Condition='0'><Add FileName='C:\\app.ini' Section='S' Key='a'>1</Add></IniFiles>"
         "<IniFiles><Set FileName='C:\\app.ini' Section='S' Key='b'>1</Set><Add FileName='C:\\app.ini' "
         "Section='S'>1</Add><Add FileName='C:\\app.ini' Section='S' Key='c' Condition='0'>1</Add>"
         "<add FileName='C:\\app.ini' Section='S' Key='d'></add></IniFiles>",
         0, {"INI\tCREATE\tC:\\app.ini\tS\td\t"}, "[S]\r\nd=\r\n", "[S]\r\n", {"Create [S]/d in C:\\app.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each row, so that records and texts of the row before cannot be counted
        // here.
        IniRig rig;
        rig.writeIni(c.before);
        EXPECT_EQ(rig.update(c.elements), c.result);
        EXPECT_EQ(rig.records(), c.records);
        EXPECT_EQ(rig.iniBytes(), bytesOrNone(c.after));
        // Has to come before undoAll(), which writes to the same front end and would add its
        // Restore and Remove texts to the list.
        EXPECT_EQ(rig.shownTexts(), c.shown);
        std::vector<std::string> failures;
        for (const std::string& text : c.shown) {
            // rfind with position 0 can match at the start alone, so this is a test for the prefix
            // and not for the word anywhere in a text.
            if (text.rfind("FAILED", 0) == 0) failures.push_back(text);
        }
        // Ties the two outputs together: what failed is listed for the user, word for word as it
        // was shown, and what succeeded is not listed.
        EXPECT_EQ(rig.messages(), failures);
        (void)rig.undoAll();
        EXPECT_EQ(rig.iniBytes(), bytesOrNone(c.undone));
    }
}

// A write that fails at its last step leaves the file as it was, byte for byte, and no record.
TEST_F(WiniIniFiles, AWriteThatFailsAtTheRenameLeavesTheFileByteForByte) {
    // Bare line feeds and a comment make a partial rewrite visible: the other tables expect CR LF
    // line ends, so a file that had been written anew could differ even if its keys were the same.
    writeIni("[S]\nk=old\n; a comment\n");
    {
        // The fault lives for the inner block, so it meets the update and nothing after it. It
        // strikes at the rename, when the new contents exist but have not taken the file's place
        // yet.
        ostra_test::ScopedReplaceFault fault(ostra_test::failingStep(host::ReplaceStep::Rename, host::kErrorAccessDenied));
        EXPECT_EQ(update("<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>new</Add></IniFiles>"), 1);
    }
    EXPECT_EQ(iniBytes(), std::optional<std::string>("[S]\nk=old\n; a comment\n"));
    EXPECT_TRUE(records().empty());
    // The empty record list alone could hide a leftover tail in the log; its end back at 0 shows
    // that nothing of the record remains.
    EXPECT_EQ(log_.end(), 0);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"FAILED to replace [S]/k in C:\\app.ini: Could not write C:\\app.ini: (5) Access is denied."}));
    const std::vector<std::string> lines = wini_.log.lines();
    // The next checks index the last two lines, so the test has to stop here if there are fewer.
    ASSERT_GE(lines.size(), 2u);
    // The reason comes first and the line naming the file being updated comes last, so the
    // system's text is looked for in the line before the last.
    EXPECT_NE(lines[lines.size() - 2].find("Access is denied"), std::string::npos) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "ERROR: Updating INI: \"C:\\app.ini\"");
}

// The undo of an entry as the uninstallation hands it on, and the entries it refuses rather than
// act on a field it cannot read whole.
TEST_F(WiniIniFiles, TheUndoRestoresOrRemovesAndRefusesWhatItCannotReadWhole) {
    // One byte more than the 511 a section may have, the smallest length that must be refused.
    const std::string longSection(512, 's');
    // Three characters of drive and 1557 of name make 1560, one over the 1559 a file's path may
    // have.
    const std::string longFile = "C:\\" + std::string(1557, 'f');
    // Each entry meets the same file, with k=changed and z=1, so a refusal shows as exactly those
    // bytes left in place.
    struct Case {
        const char* what;
        std::string entry;
        // False covers both a damaged entry and one there is nothing to undo for, such as NONE;
        // the shown texts tell the two apart.
        bool result;
        const char* after;
        // A CREATE or REPLACE entry that is cut shows one FAILED text. NONE, an empty entry and an
        // unknown kind are passed over in silence.
        std::vector<std::string> shown;
    } cases[] = {
        {"a restore in place", "REPLACE\tC:\\app.ini\tS\tk\told", true, "[S]\r\nk=old\r\nz=1\r\n",
         {"Restore [S]/k in C:\\app.ini"}},
        {"runs of TABs", "REPLACE\t\tC:\\app.ini\t\tS\t\t\tk\told", true, "[S]\r\nk=old\r\nz=1\r\n",
         {"Restore [S]/k in C:\\app.ini"}},
        {"a removal", "CREATE\tC:\\app.ini\tS\tz\tnew", true, "[S]\r\nk=changed\r\n", {"Remove [S]/z in C:\\app.ini"}},
        {"a removal without the value", "CREATE\tC:\\app.ini\ts\tk", true, "[S]\r\nz=1\r\n",
         {"Remove [s]/k in C:\\app.ini"}},
        {"a restore without its old value", "REPLACE\tC:\\app.ini\tS\tk", false, "[S]\r\nk=changed\r\nz=1\r\n",
         {"FAILED to restore [S]/k in C:\\app.ini: its record in the action log is cut or damaged"}},
        {"a removal without its key", "CREATE\tC:\\app.ini\tS", false, "[S]\r\nk=changed\r\nz=1\r\n",
         {"FAILED to remove [S]/ in C:\\app.ini: its record in the action log is cut or damaged"}},
        {"a section over 511 bytes", "CREATE\tC:\\app.ini\t" + longSection + "\tk", false,
         "[S]\r\nk=changed\r\nz=1\r\n",
         {("FAILED to remove [" + longSection + "]/k in C:\\app.ini").substr(0, 511) + ": its record in the action log is cut or damaged"}},
        {"a file over 1559 bytes", "CREATE\t" + longFile + "\tS\tk", false, "[S]\r\nk=changed\r\nz=1\r\n",
         {("FAILED to remove [S]/k in " + longFile).substr(0, 511) + ": its record in the action log is cut or damaged"}},
        {"an old value over 511 bytes", "REPLACE\tC:\\app.ini\tS\tk\t" + std::string(512, 'o'), false,
         "[S]\r\nk=changed\r\nz=1\r\n", {"FAILED to restore [S]/k in C:\\app.ini: its record in the action log is cut or damaged"}},
        {"NONE", "NONE", false, "[S]\r\nk=changed\r\nz=1\r\n", {}},
        {"an empty entry", "", false, "[S]\r\nk=changed\r\nz=1\r\n", {}},
        {"an unknown kind", "DELETE\tC:\\app.ini\tS\tk", false, "[S]\r\nk=changed\r\nz=1\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniRig rig;
        rig.writeIni("[S]\r\nk=changed\r\nz=1\r\n");
        // The entry goes straight to the undo instead of through a log, so cut and overlong fields
        // can be given as they are.
        EXPECT_EQ(rig.wini_.undoIniValue(c.entry.c_str(), &rig.ui_), c.result);
        EXPECT_EQ(rig.iniBytes(), bytesOrNone(c.after));
        EXPECT_EQ(rig.shownTexts(), c.shown);
        // The conditional applies to the whole of the || expression. A cut entry has result false
        // and one text, so one message is expected; NONE has result false and no text, so none is;
        // a success expects none either.
        EXPECT_EQ(rig.messages().size(), c.result || c.shown.empty() ? 0u : 1u);
    }
    // A null entry is refused like an empty one, with false.
    EXPECT_FALSE(wini_.undoIniValue(nullptr, &ui_));
}

// An entry whose file the user deleted is undone already: nothing is written, and no file made.
TEST_F(WiniIniFiles, AnEntryWhoseFileIsGoneIsUndoneAlready) {
    for (const char* entry : {"CREATE\tC:\\app.ini\tS\tk\tv", "REPLACE\tC:\\app.ini\tS\tk\told"}) {
        SCOPED_TRACE(entry);
        IniRig rig;
        // True although nothing was done: the entry counts as undone, so a file the user deleted
        // is no failure of the uninstallation.
        EXPECT_TRUE(rig.wini_.undoIniValue(entry, &rig.ui_));
        // Matters most for REPLACE, whose old value could otherwise bring back a file that the
        // user had removed.
        EXPECT_EQ(rig.iniBytes(), std::nullopt);
        EXPECT_EQ(rig.shownTexts(), std::vector<std::string>());
        EXPECT_TRUE(rig.messages().empty());
        const std::vector<std::string> lines = rig.wini_.log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Uninstall: The INI file C:\\app.ini is gone already; [S]/k in C:\\app.ini needs no undo");
    }
}

// After the undo of every entry, a file is deleted when no entry replaced a value in it and it
// holds nothing but blank lines and the headers of its entries' sections; else it stays as it is.
TEST_F(WiniIniFiles, AFileLeftWithOnlyTheHeadersOfItsEntriesIsDeleted) {
    struct Case {
        const char* what;
        const char* bytes;  // after the undo
        // All entries of the uninstallation that bear on the decision, since a single REPLACE
        // among them shows that the file held a value before and keeps it from being deleted.
        std::vector<std::string> entries;
        bool deleted;
    } cases[] = {
        {"the headers of its entries", "[Main]\r\n[Other]\r\n",
         {"CREATE\tC:\\app.ini\tMain\tk\tv", "CREATE\tC:\\app.ini\tOther\tm\tw"}, true},
        {"blank lines and a header in other case", "\r\n[main]  \r\n\r\n", {"CREATE\tC:\\APP.ini\tMain\tk"}, true},
        {"an empty file", "", {"CREATE\tC:\\app.ini\tMain\tk"}, true},
        {"a key of the user's", "[Main]\r\nmine=1\r\n", {"CREATE\tC:\\app.ini\tMain\tk"}, false},
        {"a comment", "[Main]\r\n; mine\r\n", {"CREATE\tC:\\app.ini\tMain\tk"}, false},
        {"a section no entry named", "[Main]\r\n[Mine]\r\n", {"CREATE\tC:\\app.ini\tMain\tk"}, false},
        {"text behind a header", "[Main] x\r\n", {"CREATE\tC:\\app.ini\tMain\tk"}, false},
        {"a file that was there, as a replaced value tells", "[Main]\r\n[Other]\r\n",
         {"CREATE\tC:\\app.ini\tMain\tk", "REPLACE\tC:\\app.ini\tOther\tm\told"}, false},
        {"an entry of another file", "[Main]\r\n", {"CREATE\tC:\\other.ini\tMain\tk"}, false},
        {"a byte-order mark, which no installation writes", "\xEF\xBB\xBF[Main]\r\n",
         {"CREATE\tC:\\app.ini\tMain\tk"}, false},
        {"NONE and an unknown kind", "[Main]\r\n", {"NONE", "DELETE\tC:\\app.ini\tMain\tk"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniRig rig;
        rig.writeIni(c.bytes);
        std::vector<Wini::IniFileUndone> files;
        // Every entry has to be noted before the deletion below decides: a header counts as the
        // installation's own only if some entry named its section. With Main alone noted, a file
        // of [Main] and [Mine] stays.
        for (const std::string& entry : c.entries) rig.wini_.noteIniUndo(entry.c_str(), files);
        rig.wini_.removeEmptiedIniFiles(files, &rig.ui_);
        EXPECT_EQ(rig.iniBytes(), c.deleted ? std::nullopt : std::optional<std::string>(c.bytes));
        // files[0] is read just where a deletion is expected. Rows that keep the file, such as
        // NONE with an unknown kind, give no promise that the list has an element.
        EXPECT_EQ(rig.shownTexts(), c.deleted ? std::vector<std::string>{"Delete " + files[0].path}
                                              : std::vector<std::string>());
    }
}

// The plain write records nothing and does what its kind says.
TEST_F(WiniIniFiles, ThePlainWriteRecordsNothing) {
    struct Case {
        // In the rows 1 and 2 both set the key and 3 removes it, while 0 and 4 are refused and
        // leave the file alone.
        int32_t kind;
        const char* key;
        const char* value;
        // The key to write in front of; null or an empty string puts the key last. Setting a
        // before b gives a=new, b=2, but setting a with an empty position moves it behind b.
        const char* position;
        bool result;
        const char* after;
    } cases[] = {
        {1, "a", "new", "b", true, "[S]\r\na=new\r\nb=2\r\n"},
        {1, "c", "3", nullptr, true, "[S]\r\na=1\r\nb=2\r\nc=3\r\n"},
        {2, "a", "new", "", true, "[S]\r\nb=2\r\na=new\r\n"},
        {2, "c", "3", "a", true, "[S]\r\nc=3\r\na=1\r\nb=2\r\n"},
        {3, "a", nullptr, nullptr, true, "[S]\r\nb=2\r\n"},
        {3, nullptr, nullptr, nullptr, false, "[S]\r\na=1\r\nb=2\r\n"},
        {0, "a", "x", nullptr, false, "[S]\r\na=1\r\nb=2\r\n"},
        {4, "a", "x", nullptr, false, "[S]\r\na=1\r\nb=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The rows share the fixture's rig, so the file is put back for each one. The log is not
        // cleared, which lets a single check after the loop cover all of these writes.
        writeIni("[S]\r\na=1\r\nb=2\r\n");
        EXPECT_EQ(wini_.writeIniFile(kIni, "S", c.key, c.value, c.kind, c.position), c.result);
        EXPECT_EQ(iniBytes(), std::optional<std::string>(c.after));
    }
    // A directory that does not exist makes the plain write return false and log the reason.
    EXPECT_FALSE(wini_.writeIniFile("C:\\missing\\x.ini", "S", "a", "1", 1, nullptr));
    EXPECT_EQ(wini_.log.lastLine().rfind("ERROR: Could not write the INI file: ", 0), 0u) << wini_.log.lastLine();
    EXPECT_TRUE(records().empty());

    // A kind other than 1 of the recording write does nothing.
    char entry[16] = "kept";
    // Returns true all the same, so a caller cannot tell from the result that no key was set. The
    // buffer keeps its text and the front end gets no call.
    EXPECT_TRUE(wini_.setIniValue(kIni, "S", "a", "x", 2, entry, sizeof entry, &ui_, false, nullptr));
    EXPECT_STREQ(entry, "kept");
    EXPECT_TRUE(ui_.calls.lines().empty());
}

// The record holds the entry whole; the caller's copy is cut to its buffer, and a call that no
// section armed records nothing.
TEST_F(WiniIniFiles, TheRecordKeepsTheEntryWholeAndTheCallersCopyIsCut) {
    // Longer than the 511 bytes allowed for an old value: that limit does not apply to a new one,
    // which goes into its CREATE record whole.
    const std::string value(1500, 'v');
    ASSERT_EQ(update("<IniFiles><Add FileName='C:\\app.ini' Section='S' Key='k'>" + value + "</Add></IniFiles>"), 0);
    const std::vector<std::string> recorded = {"INI\tCREATE\tC:\\app.ini\tS\tk\t" + value};
    EXPECT_EQ(records(), recorded);

    char entry[32];
    EXPECT_TRUE(wini_.setIniValue(kIni, "S", "j", value.c_str(), 1, entry, sizeof entry, &ui_, false, ""));
    // 31 characters and the terminator fill the 32 bytes. The kind, path, section and key with
    // their TABs take 22 of them, which leaves room for 9 characters of the value.
    EXPECT_EQ(std::string(entry), ("CREATE\tC:\\app.ini\tS\tj\t" + value).substr(0, 31));
    EXPECT_EQ(records(), recorded);
    // One for the key set through the description and one for the direct call, so events are
    // pumped for each key even when no record is made.
    EXPECT_EQ(ui_.calls.of("pumpEvents").size(), 2u);
}

}  // namespace
