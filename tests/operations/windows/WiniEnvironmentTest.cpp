/*
 * Runs Environment sections through Wini against a registry set up for the test, and checks the
 * variables, action log records, shown texts and broadcasts that result. The usual path is to put
 * variables straight into the registry, call update with the section's XML, compare what it left,
 * then replay the ENV records through the undo and compare the registry again. A record must
 * therefore hold enough to reverse its change, and much of the expected data is about the
 * separators and types that this depends on. Other tests call the undo or a single change
 * directly, to reach entries and arguments that a section would not produce.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedReplaceFault.h"
#include "host/Registry.h"
#include "operations/windows/SystemEnvironment.h"
#include "operations/windows/Wini.h"
#include "support/strings/StringBuilder.h"

#include "operations/windows/RegistryFixture.h"
#include "operations/windows/SystemChangeRig.h"

namespace fs = std::filesystem;

namespace {

// One machine variable: its name, type and text.
struct Variable {
    std::string name;
    uint32_t type;
    std::string text;
};

// Every variable of the machine's environment, as "NAME (type) text", in the order of the key.
std::vector<std::string> machineEnvironment() {
    std::vector<std::string> shown;
    host::RegKey key;
    // A key that cannot be opened gives an empty list, so a machine without the key compares equal
    // to one without variables.
    if (!key.open(host::RegKey(host::RegRoot::LocalMachine), kSystemEnvironmentKey, host::kKeyQueryValue).ok()) {
        return shown;
    }
    std::string name;
    host::RegValue value;
    // The enumeration ends at the first index that fails, which is normally the one past the last
    // value.
    for (uint32_t i = 0; key.enumValue(i, name, &value).ok(); ++i) {
        // Cuts the stored data at its first NUL, so the terminator does not show up in the
        // comparison. Data without a NUL is taken whole, because substr accepts npos as its
        // length.
        const std::string text = value.data.substr(0, value.data.find('\0'));
        // The number is the registry type: 0 is REG_NONE, 1 is REG_SZ and 2 is REG_EXPAND_SZ. A
        // variable S of type REG_SZ holding C:\bin reads "S (1) C:\bin".
        shown.push_back(name + " (" + std::to_string(value.type) + ") " + text);
    }
    return shown;
}

// Goes round Wini, so it leaves no record, shown text or broadcast that a test could mistake for
// the work of an update.
void putVariable(const Variable& variable) {
    ostra_test::putRegistryValue(host::RegRoot::LocalMachine, kSystemEnvironmentKey, variable.name, variable.type,
                                 host::regStringData(variable.text));
}

// Must keep the form that machineEnvironment builds, since its result is compared with entries
// from there.
std::string shownVariable(const Variable& variable) {
    return variable.name + " (" + std::to_string(variable.type) + ") " + variable.text;
}

class EnvironmentRig : public ostra_test::SystemChangeRig {
public:
    EnvironmentRig() { fs::create_directories(native("Tools")); }

    // Describes the product with the given elements, then applies them. The text may hold several
    // Environment sections, or none that counts. The result is 0 when no change failed, even if
    // there was nothing to do, and 1 when at least one did.
    int32_t update(const std::string& elements) {
        describe(elements);
        return wini_.updateEnvironment(log_, &ui_);
    }
    // Feeds the ENV records to the undo and gives its answer for each of them. The undo takes the
    // fields behind the leading ENV, so a record "ENV, ADD, B, y" arrives as "ADD, B, y",
    // separated by TABs.
    std::vector<bool> undoAll() {
        return replay("ENV", [this](const char* entry) { return wini_.undoEnvironmentVariable(entry, &ui_); });
    }
};

// Joins the rig to the test class, so a TEST_F body calls update, records and the rest directly,
// on a rig of its own. The table tests make a further rig for each row.
class WiniEnvironment : public ::testing::Test, public EnvironmentRig {};

// The section's changes, their records, the machine after them and after their records were
// undone, and the broadcasts.
TEST(WiniEnvironmentChanges, EachChangeLeavesItsVariableAndItsRecordAndIsUndoneFromIt) {
    const uint32_t sz = host::kRegSz;
    const uint32_t expand = host::kRegExpandSz;
    // The rows on lists show how the undo tells apart what it must restore. An append to "A;B"
    // gives "A;B;C" and records "C", whose undo also takes the separator in front. An insertion
    // gives "C;A;B" and records "C;", with the separator. An insertion that creates the variable
    // records a bare "C", so the undo finds the text alone and removes the variable. If the
    // variable was there but empty, the value is "C;" and erasing it leaves an empty variable in
    // place.
    struct Case {
        const char* what;
        std::vector<Variable> before;
        std::string elements;
        std::vector<Variable> between;  // set after the installation, before the undo
        int32_t result;
        // A listed directory that needs no change is recorded as NONE. One that was merely made
        // expandable leaves a record with an empty entry, which names no variable, so the undo
        // cannot give the old type back.
        std::vector<std::string> records;
        std::vector<std::string> installed;
        std::vector<std::string> undone;
        // Compared before the undo runs, since the undo shows texts of its own.
        std::vector<std::string> shown;
        // Counts messages, not changes: a section that is broadcast sends a narrow and a wide
        // message, hence 2 however many variables it changed. It is 0 where there was nothing to
        // change or a change failed.
        size_t broadcasts;
    } cases[] = {
        {"two changes, two lines, each with its own entry", {{"B", sz, "x"}},
         "<Environment><Replace VarName='A'>1</Replace><Append VarName='B'>y</Append></Environment>", {}, 0,
         {"ENV\tCREATE\tA", "ENV\tADD\tB\ty"}, {"B (1) x;y", "A (1) 1"}, {"B (1) x"},
         {"Create A", "Add to B"}, 2},
        {"a directory listed in other spelling", {{"PATH", sz, "C:\\Windows;c:\\tools\\"}},
         "<Environment><Append VarName='PATH' IsPath='1'>C:\\Tools</Append></Environment>", {}, 0, {"ENV\tNONE"},
         {"PATH (1) C:\\Windows;c:\\tools\\"}, {"PATH (1) C:\\Windows;c:\\tools\\"}, {}, 2},
        {"a listed directory made expandable, which is not undone", {{"PATH", sz, "c:\\tools"}},
         "<Environment><Append VarName='PATH' IsPath='1' Expandable='1'>C:\\Tools</Append></Environment>", {}, 0,
         {"ENV\t"}, {"PATH (2) c:\\tools"}, {"PATH (2) c:\\tools"}, {}, 2},
        {"without IsPath a listed directory is added; the undo erases the first such item", {{"PATH", sz, "C:\\Tools"}},
         "<Environment><Append VarName='PATH' IsPath='0'>C:\\Tools</Append></Environment>", {}, 0,
         {"ENV\tADD\tPATH\tC:\\Tools"}, {"PATH (1) C:\\Tools;C:\\Tools"}, {"PATH (1) C:\\Tools"}, {"Add to PATH"}, 2},
        {"an append's undo takes the separator it put in front", {{"V", expand, "A;B"}},
         "<Environment><Append VarName='V'>C</Append></Environment>", {}, 0, {"ENV\tADD\tV\tC"}, {"V (2) A;B;C"},
         {"V (2) A;B"}, {"Add to V"}, 2},
        {"a list that ends in a separator is given back as it was", {{"PATH", sz, "C:\\Git\\cmd;"}},
         "<Environment><Append VarName='PATH'>C:\\Tools</Append></Environment>", {}, 0,
         {"ENV\tADD\tPATH\tC:\\Tools"}, {"PATH (1) C:\\Git\\cmd;;C:\\Tools"}, {"PATH (1) C:\\Git\\cmd;"},
         {"Add to PATH"}, 2},
        {"an insertion takes its separator along", {{"V", sz, "A;B"}},
         "<Environment><Insert VarName='V'>C</Insert></Environment>", {}, 0, {"ENV\tADD\tV\tC;"}, {"V (1) C;A;B"},
         {"V (1) A;B"}, {"Add to V"}, 2},
        {"an insertion that creates the variable, which goes with its undo", {},
         "<Environment><Insert VarName='V' Expandable='1'>C</Insert></Environment>", {}, 0, {"ENV\tADD\tV\tC"},
         {"V (2) C"}, {}, {"Add to V"}, 2},
        {"an append that creates the variable, which goes with its undo", {},
         "<Environment><Append VarName='V'>C</Append></Environment>", {}, 0, {"ENV\tADD\tV\tC"}, {"V (1) C"}, {},
         {"Add to V"}, 2},
        {"an empty variable that was there stays after an insertion's undo", {{"V", sz, ""}},
         "<Environment><Insert VarName='V'>C</Insert></Environment>", {}, 0, {"ENV\tADD\tV\tC;"}, {"V (1) C;"},
         {"V (1) "}, {"Add to V"}, 2},
        {"an empty variable that was there is empty again after an append's undo", {{"V", sz, ""}},
         "<Environment><Append VarName='V'>C</Append></Environment>", {}, 0, {"ENV\tADD\tV\tC"}, {"V (1) ;C"},
         {"V (1) "}, {"Add to V"}, 2},
        {"the types of new variables", {},
         "<Environment><Replace VarName='P'>%SystemRoot%\\bin</Replace><Replace VarName='S'>C:\\bin</Replace>"
         "<Replace VarName='E'></Replace><Replace VarName='X' Expandable='1'>C:\\bin</Replace></Environment>",
         {}, 0, {"ENV\tCREATE\tP", "ENV\tCREATE\tS", "ENV\tCREATE\tE", "ENV\tCREATE\tX"},
         {"P (2) %SystemRoot%\\bin", "S (1) C:\\bin", "E (0) ", "X (2) C:\\bin"}, {},
         {"Create P", "Create S", "Create E", "Create X"}, 2},
        {"a replacement undone with the type of the time", {{"V", expand, "old"}},
         "<Environment><Replace VarName='V'>new</Replace></Environment>", {{"V", sz, "changed"}}, 0,
         {"ENV\tREPLACE\tV\told"}, {"V (2) new"}, {"V (1) old"}, {"Replace V"}, 2},
        {"a replacement made expandable", {{"V", sz, "old"}},
         "<Environment><Replace VarName='V' Expandable='1'>new</Replace></Environment>", {}, 0,
         {"ENV\tREPLACE\tV\told"}, {"V (2) new"}, {"V (2) old"}, {"Replace V"}, 2},
        {"a doubled separator collapsed", {}, "<Environment><Replace VarName='D'>C:\\\\dir</Replace></Environment>", {},
         0, {"ENV\tCREATE\tD"}, {"D (1) C:\\dir"}, {}, {"Create D"}, 2},
        {"a removal of an absent variable, alone, still broadcast", {},
         "<Environment><Remove VarName='GONE'>x</Remove></Environment>", {}, 0, {}, {}, {}, {"Removed GONE"}, 2},
        {"a removal is never recorded nor undone", {{"R", sz, "1"}},
         "<Environment><Remove VarName='R' Log='Uninstall'>x</Remove></Environment>", {}, 0, {}, {}, {},
         {"Removed R"}, 2},
        {"Log None: made, not recorded", {},
         "<Environment><Replace VarName='N' Log='None'>1</Replace><Append VarName='M' Log='Cleanup'>2</Append>"
         "</Environment>",
         {}, 0, {}, {"N (1) 1", "M (1) 2"}, {"N (1) 1", "M (1) 2"}, {"Create N", "Add to M"}, 2},
        {"what is left out changes nothing; an empty text is a value", {},
         "<Environment Condition='0'><Replace VarName='A'>1</Replace></Environment>"
         "<Environment><Set VarName='B'>1</Set><Replace>1</Replace><Replace VarName='C'/>"
         "<Replace VarName='D' Condition='0'>1</Replace></Environment>"
         "<RunProgramEx><Environment Name='F' Value='1'/></RunProgramEx>",
         {}, 0, {"ENV\tCREATE\tC"}, {"C (0) "}, {}, {"Create C"}, 2},
        {"nothing to change", {}, "<Environment/>", {}, 0, {}, {}, {}, {}, 0},
        {"an old value that no record can hold is not replaced", {{"V", sz, "a\tb"}},
         "<Environment><Replace VarName='V'>new</Replace></Environment>", {}, 1, {}, {"V (1) a\tb"}, {"V (1) a\tb"},
         {"FAILED to replace V: Field 3 of the ENV record holds a line break or a TAB"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each row, made before the variables are put, so that a row starts without
        // the variables, records and texts of the row before it.
        EnvironmentRig rig;
        for (const Variable& variable : c.before) putVariable(variable);

        EXPECT_EQ(rig.update(c.elements), c.result);
        EXPECT_EQ(rig.records(), c.records);
        EXPECT_EQ(machineEnvironment(), c.installed);
        EXPECT_EQ(rig.shownTexts(), c.shown);
        EXPECT_EQ(rig.broadcasts(), std::vector<std::string>(c.broadcasts, "Environment"));

        // Shows that the undo of a replacement uses the type found at the time of the undo. V has
        // type 2 after the installation and is set to type 1 here, so "old" comes back with type
        // 1.
        for (const Variable& variable : c.between) putVariable(variable);
        (void)rig.undoAll();
        // The registry decides here, not the answers of the undo: those are dropped because
        // entries such as NONE and the empty one are answered with false although nothing went
        // wrong.
        EXPECT_EQ(machineEnvironment(), c.undone);
    }
}

// The undo of an entry as the uninstallation hands it on: the list items it erases, and the
// entries it refuses rather than act on a name it cannot read whole.
TEST_F(WiniEnvironment, TheUndoErasesWholeItemsAndRefusesWhatItCannotReadWhole) {
    // One byte over the 1023 that a name may have. The row that uses it puts a variable under the
    // first 1023 bytes, which would be removed if the undo worked on the cut name. Its expected
    // text keeps 494 of the N's, because "FAILED to remove " takes 17 of the 511 characters. The
    // row with the long kind word works alike: 7 letters of REPLACE and 4089 more make 4096, one
    // over the limit.
    const std::string longName(1024, 'N');
    struct Case {
        const char* what;
        std::vector<Variable> before;
        std::string entry;
        // True means that the entry was understood, even if nothing was left to do, as with an
        // absent variable, a text that is no whole item or an empty name. False is for NONE, an
        // empty entry, an unknown kind and fields that are too long.
        bool result;
        std::vector<std::string> after;
        // An entry that is understood shows its text even when the variable is already gone. NONE,
        // an unknown kind, and an empty entry or name show nothing.
        std::vector<std::string> shown;
    } cases[] = {
        {"an item that ends another is not cut from it", {{"P", host::kRegExpandSz, "C:\\bin2;C:\\bin"}},
         "ADD\tP\tC:\\bin", true, {"P (2) C:\\bin2"}, {"Erase from P"}},
        {"the first whole item, with the separator behind it", {{"P", host::kRegSz, "C:\\bin;C:\\bin2;C:\\bin"}},
         "ADD\tP\tC:\\bin", true, {"P (1) C:\\bin2;C:\\bin"}, {"Erase from P"}},
        {"an item amid others, with the separator in front of it", {{"P", host::kRegSz, "A;;X;B"}}, "ADD\tP\tX",
         true, {"P (1) A;;B"}, {"Erase from P"}},
        {"an insertion's text at an item's start", {{"P", host::kRegSz, "XC;C;A"}}, "ADD\tP\tC;", true,
         {"P (1) XC;A"}, {"Erase from P"}},
        {"several items at once", {{"P", host::kRegSz, "A;X;Y;B"}}, "ADD\t\tP\t\tX;Y", true, {"P (1) A;B"},
         {"Erase from P"}},
        // Taken out before, by an earlier removal: nothing to do.
        {"a text that is no whole item", {{"P", host::kRegSz, "A;BC"}}, "ADD\tP\tB", true, {"P (1) A;BC"},
         {"Erase from P"}},
        {"an absent variable", {}, "ADD\tP\tB", true, {}, {"Erase from P"}},
        {"a variable that holds the text alone goes", {{"P", host::kRegSz, "B"}}, "ADD\tP\tB", true, {},
         {"Erase from P"}},
        {"an old value written back with a new variable's type", {}, "REPLACE\tP\t%X%;y", true, {"P (2) %X%;y"},
         {"Restore P"}},
        {"an old value with blanks, whole", {{"P", host::kRegSz, "new"}}, "REPLACE\tP\t a b ", true,
         {"P (1)  a b "}, {"Restore P"}},
        {"a created variable goes whatever it holds", {{"P", host::kRegExpandSz, "changed"}}, "CREATE\tP", true, {},
         {"Remove P"}},
        {"a created variable that is gone already", {}, "CREATE\tP", true, {}, {"Remove P"}},
        {"an empty name", {{"P", host::kRegSz, "1"}}, "REPLACE\t\t", true, {"P (1) 1"}, {}},
        {"NONE", {{"P", host::kRegSz, "1"}}, "NONE", false, {"P (1) 1"}, {}},
        {"an empty entry", {}, "", false, {}, {}},
        {"an unknown kind", {{"P", host::kRegSz, "1"}}, "DELETE\tP", false, {"P (1) 1"}, {}},
        {"a name over 1023 bytes", {{longName.substr(0, 1023), host::kRegSz, "1"}}, "CREATE\t" + longName, false,
         {shownVariable({longName.substr(0, 1023), host::kRegSz, "1"})},
         {"FAILED to remove " + longName.substr(0, 511 - 17) + ": its record in the action log is cut or damaged"}},
        {"a kind word over 4095 bytes", {{"P", host::kRegSz, "1"}}, "REPLACE" + std::string(4089, 'D') + "\tP\t2",
         false, {"P (1) 1"}, {"FAILED to restore P: its record in the action log is cut or damaged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvironmentRig rig;
        for (const Variable& variable : c.before) putVariable(variable);
        // The rig prefix matters, because this body also has the fixture's own wini_ and ui_, and
        // a call without the prefix would use those.
        EXPECT_EQ(rig.wini_.undoEnvironmentVariable(c.entry.c_str(), &rig.ui_), c.result);
        EXPECT_EQ(machineEnvironment(), c.after);
        EXPECT_EQ(rig.shownTexts(), c.shown);
        // A refusal that is shown must also be raised as a message with the same text, and other
        // rows must raise none. The arguments are evaluated even when the count is 0, so the empty
        // list is caught before its first element is read.
        const std::vector<std::string> failures(c.shown.size() == 1 && c.shown[0].rfind("FAILED", 0) == 0 ? 1 : 0,
                                                c.shown.empty() ? "" : c.shown[0]);
        EXPECT_EQ(rig.messages(), failures);
    }
    // A null entry is refused like an empty one.
    EXPECT_FALSE(wini_.undoEnvironmentVariable(nullptr, &ui_));
}

// A PATH near the system's limit as REG_EXPAND_SZ keeps its type and every byte through an append,
// an insertion and their undo.
TEST_F(WiniEnvironment, ALongExpandablePathKeepsItsTypeThroughAnAppendAnInsertionAndTheirUndo) {
    std::string path;
    // Fills the value past 32000 bytes, and the resize then cuts it to exactly that, wherever in
    // an item this falls. With 11 bytes appended and 19 inserted, the final value has 32030, still
    // under the 32767 characters that Windows allows a variable.
    for (int32_t i = 0; path.size() < 32000; ++i) path += "C:\\Program Files\\Tool" + std::to_string(i) + "\\bin;";
    path.resize(32000);
    putVariable({"Path", host::kRegExpandSz, path});
    // The section writes the name as PATH and as path, while the registry holds Path. Names are
    // matched without regard to case: both changes reach the one variable, which keeps its
    // spelling, and the records keep that of the section.
    ASSERT_EQ(update("<Environment><Append VarName='PATH'>C:\\App\\bin</Append>"
                     "<Insert VarName='path'>%ProgramFiles%\\App</Insert></Environment>"),
              0);
    // The reference to %ProgramFiles% is recorded as written, since the undo must find the same
    // unexpanded text in the value.
    EXPECT_EQ(records(), (std::vector<std::string>{"ENV\tADD\tPATH\tC:\\App\\bin", "ENV\tADD\tpath\t%ProgramFiles%\\App;"}));
    EXPECT_EQ(machineEnvironment(), (std::vector<std::string>{"Path (2) %ProgramFiles%\\App;" + path + ";C:\\App\\bin"}));
    EXPECT_EQ(undoAll(), (std::vector<bool>{true, true}));
    EXPECT_EQ(machineEnvironment(), (std::vector<std::string>{"Path (2) " + path}));
}

// The old value of a replacement goes whole into the log and comes back whole from it.
TEST_F(WiniEnvironment, ALongOldValueComesBackWholeFromTheLog) {
    // The last byte differs from the rest, so a value that lost its end on the way would not
    // compare equal. It also shows that a percent sign in the old value does not turn the existing
    // REG_SZ variable into an expandable one.
    const std::string old = std::string(31999, 'x') + "%";
    putVariable({"LONG", host::kRegSz, old});
    ASSERT_EQ(update("<Environment><Replace VarName='LONG'>short</Replace></Environment>"), 0);
    log_.close();
    ASSERT_EQ(records(), (std::vector<std::string>{"ENV\tREPLACE\tLONG\t" + old}));
    EXPECT_EQ(machineEnvironment(), (std::vector<std::string>{"LONG (1) short"}));
    EXPECT_EQ(undoAll(), (std::vector<bool>{true}));
    EXPECT_EQ(machineEnvironment(), (std::vector<std::string>{"LONG (1) " + old}));
}

// A value whose expansion does not fit is never written cut: its change fails alone, the others
// are made and recorded, and nothing is broadcast.
TEST_F(WiniEnvironment, AValueThatDoesNotFitFailsItsChangeAloneAndNothingIsBroadcast) {
    // Sized so that the two values fall on either side of the limit of 1559 bytes. "C:\" and 1550
    // letters make 1553, which fits; the 9 bytes of "\bin\more" bring the other to 1562.
    ASSERT_EQ(wini_.SetVariable("LONG", std::string(1550, 'v').c_str()), 0);
    EXPECT_EQ(update("<Environment><Replace VarName='CUT'>C:\\[LONG]\\bin\\more</Replace>"
                     "<Replace VarName='FITS'>C:\\[LONG]</Replace></Environment>"),
              1);
    EXPECT_EQ(records(), (std::vector<std::string>{"ENV\tCREATE\tFITS"}));
    EXPECT_EQ(machineEnvironment(), (std::vector<std::string>{"FITS (1) C:\\" + std::string(1550, 'v')}));
    const std::string failure = "FAILED to set CUT: its value is longer than 1559 bytes";
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{failure, "Create FITS"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{failure}));
    const std::vector<std::string> lines = wini_.log.lines();
    ASSERT_FALSE(lines.empty());
    // Tests for a prefix, as the line goes on with the long value. It is the last line although
    // FITS was changed after CUT, so the change that succeeded adds no line behind it.
    EXPECT_EQ(lines.back().rfind("ERROR: Updating ENV: CUT=\"C:\\vvv", 0), 0u) << lines.back();
    // FITS was made, yet one failure in the section is enough to hold back the broadcast.
    EXPECT_TRUE(broadcasts().empty());
}

// A registry write that fails takes its record back: the log names no change that was not made.
TEST_F(WiniEnvironment, ARecordIsTakenBackWhenTheRegistryWriteFails) {
    putVariable({"KEPT", host::kRegSz, "A"});
    {
        // Lets the rename step of a registry write fail with error 5, access denied. The block
        // ends the fault before the machine is read back below.
        ostra_test::ScopedReplaceFault fault(ostra_test::failingStep(host::ReplaceStep::Rename, host::kErrorAccessDenied));
        EXPECT_EQ(update("<Environment><Append VarName='KEPT'>B</Append><Replace VarName='NEW'>1</Replace>"
                         "</Environment>"),
                  1);
    }
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(machineEnvironment(), (std::vector<std::string>{"KEPT (1) A"}));
    // The wording follows what the change would have done: a Replace of the absent NEW is reported
    // as a failure to create it.
    EXPECT_EQ(messages(), (std::vector<std::string>{"FAILED to add to KEPT: (5) Access is denied.",
                                                    "FAILED to create NEW: (5) Access is denied."}));
    EXPECT_TRUE(broadcasts().empty());
    // The next record goes where the taken-back ones were.
    EXPECT_EQ(log_.end(), 0);
}

// The Log words choose what is recorded and what is listed for the shared clean-up.
TEST_F(WiniEnvironment, TheLogWordsChooseTheRecordAndTheCleanupList) {
    // An empty Log counts as the default and is recorded. Cleanup alone lists the variable without
    // a record, "uninstall;CLEANUP" does both and shows that case is ignored, and None wins over a
    // Cleanup beside it. A removal can be listed, but has no record.
    ASSERT_EQ(update("<Environment><Replace VarName='A' Log=''>1</Replace><Replace VarName='B' Log='Cleanup'>1</Replace>"
                     "<Replace VarName='C' Log='uninstall;CLEANUP'>1</Replace><Replace VarName='D' Log='None;Cleanup'>1"
                     "</Replace><Remove VarName='E' Log='Cleanup'>x</Remove></Environment>"),
              0);
    EXPECT_EQ(records(), (std::vector<std::string>{"ENV\tCREATE\tA", "ENV\tCREATE\tC"}));
    std::vector<std::string> listed;
    for (const String& name : wini_.cleanupLog_.getList(CleanupLog::kEnvironment)) listed.emplace_back(name.c_str());
    EXPECT_EQ(listed, (std::vector<std::string>{"B", "C", "E"}));
}

// Called by itself (as the clean-up removes a variable), the operation records nothing, but gives
// its entry; its texts are cut to 511 characters.
TEST_F(WiniEnvironment, AChangeThatNoSectionArmedIsNeverRecorded) {
    // Cleared between the calls so that a check sees the entry of its own call and not a leftover.
    // The removal must leave it empty.
    StringBuilder entry(64, 0.0f);
    EXPECT_TRUE(wini_.setEnvironmentVariable("V", "1", Wini::kEnvironmentReplace, &entry, &ui_, 0));
    EXPECT_STREQ(entry.c_str(), "CREATE\tV");
    entry.clear();
    // V holds "1" by now, so the inserted text is given with its separator, "2;".
    EXPECT_TRUE(wini_.setEnvironmentVariable("V", "2", Wini::kEnvironmentInsert, &entry, &ui_, 0));
    EXPECT_STREQ(entry.c_str(), "ADD\tV\t2;");
    entry.clear();
    EXPECT_TRUE(wini_.setEnvironmentVariable("V", nullptr, Wini::kEnvironmentRemove, &entry, &ui_, 0));
    EXPECT_STREQ(entry.c_str(), "");
    // 7 is none of the known kinds: the call succeeds with the entry NONE, changes nothing and
    // shows no text.
    EXPECT_TRUE(wini_.setEnvironmentVariable("V", "x", 7, &entry, &ui_, 0));
    EXPECT_STREQ(entry.c_str(), "NONE");
    // A null or empty name is refused quietly, without a shown text or a message. A caller that
    // does not want the entry passes null for it, as here.
    EXPECT_FALSE(wini_.setEnvironmentVariable(nullptr, "x", Wini::kEnvironmentReplace, nullptr, &ui_, 0));
    EXPECT_FALSE(wini_.setEnvironmentVariable("", "x", Wini::kEnvironmentReplace, nullptr, &ui_, 0));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(machineEnvironment().empty());

    // "Add to " takes 7 characters, so 504 of the 600 letters remain in the shown text. The cut is
    // for display, and the change itself still succeeds.
    const std::string name(600, 'n');
    EXPECT_TRUE(wini_.setEnvironmentVariable(name.c_str(), "1", Wini::kEnvironmentAppend, nullptr, &ui_, 0));
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Create V", "Add to V", "Removed V",
                                                      ("Add to " + name).substr(0, 511)}));
    EXPECT_EQ(ui_.calls.of("pumpEvents").size(), 3u) << "before each change but the removal";
    EXPECT_TRUE(messages().empty());
}

// A broadcast that cannot be sent is written down, and the change it follows still counts as made.
TEST_F(WiniEnvironment, ABroadcastThatCannotBeSentIsLoggedAndTheChangeStands) {
    // A directory with the name of the broadcast log stands in the way of writing that file, which
    // makes sending fail.
    fs::create_directories(root_.path() + "/broadcast.log");
    EXPECT_EQ(update("<Environment><Replace VarName='A'>1</Replace></Environment>"), 0);
    EXPECT_EQ(machineEnvironment(), (std::vector<std::string>{"A (1) 1"}));
    std::vector<std::string> failures;
    for (const std::string& line : wini_.log.lines()) {
        // Picks out the broadcast errors by their prefix, so other lines in the log do not affect
        // the count.
        if (line.rfind("ERROR: Could not broadcast the environment change: ", 0) == 0) failures.push_back(line);
    }
    EXPECT_EQ(failures.size(), 2u) << "the narrow and the wide message";
    EXPECT_TRUE(messages().empty());
}

}  // namespace
