/*
 * Runs the children of a Registry element through the back end and checks what they leave in the
 * registry, in the action log, in the debug log and with the front end. A test calls describe() to
 * make a back end for some actions, run() to carry them out, and records() to read the log file
 * back. The registry and the placed log outlast a describe(), so several runs in one test add to
 * each other unless the test sets up a new root or writes the log anew. The last test closes the
 * circle: it uninstalls from the records that the actions wrote.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"
#include "operations/windows/DescribedWini.h"
#include "operations/windows/RegistryFixture.h"
#include "support/errors/ErrorChain.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace {

const host::RegRoot kRoot = host::RegRoot::LocalMachine;
// Three lines: a path, an empty line and a variables block of none. records() skips exactly three,
// so the two must change together.
constexpr const char* kPlacedLogStart = "C:\\App\\uninstall.xml\r\n\r\nNUMVARS\t0\r\n";

bool keyExists(const std::string& path, host::RegRoot root = kRoot) { return ostra_test::registryKeyExists(root, path); }

// Gives the type number, a colon and the raw data, or "<missing>" when the value or its key is not
// there.
std::string valueOf(const std::string& path, const std::string& name) {
    return ostra_test::registryValueOf(kRoot, path, name);
}

// The form valueOf() gives for a string value: type 1 is REG_SZ, and regStringData supplies the
// bytes as the registry stores them.
std::string text(const std::string& s) { return "1:" + host::regStringData(s); }

class WiniRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        logPath_ = root_.path() + "/install.log";
        ostra_test::writeNativeFile(logPath_, kPlacedLogStart);
    }

    // A back end over the Registry element's children, at the debug level given; withLog gives
    // the description an InstallLogFile, the placed log.
    void describe(const std::string& children, int32_t debugLevel = 1, bool withLog = true) {
        // A new back end starts with an empty debug log and without the variables of the one
        // before, so SetVariable has to come after describe().
        wini_ = std::make_unique<ostra_test::DescribedWini>();
        wini_->setDebugLog(&wini_->log, debugLevel);
        const std::string uninstall = withLog ? "<Installation><Uninstall><InstallLogFile>" + logPath_ +
                                                    "</InstallLogFile></Uninstall></Installation>"
                                              : "";
        wini_->describe("<OstraGroupInstallation><ProductDesc/>" + uninstall + "<Registry>" + children +
                        "</Registry></OstraGroupInstallation>");
        // Only calls made from here on count, so a test sees those of its own run.
        ui_.calls.clear();
    }
    // Needs a describe() first, since wini_ is null until then. It can be called again on the same
    // description, as the write-ahead test does.
    void run() { wini_->runRegistryAction(&ui_, wini_->description_.FindTag("Registry", -1)); }
    // The placed log's records, after its header lines and variables block.
    std::vector<std::string> records() const {
        std::vector<std::string> lines =
            ostra_test::CapturedLog::splitLines(ostra_test::readNativeFile(logPath_).value_or(""));
        // The log must hold at least its three opening lines, or begin() + 3 would point past the
        // end. An unreadable file counts as empty text and breaks this rule too.
        return std::vector<std::string>(lines.begin() + 3, lines.end());
    }

    // Declared first and so destroyed last: the root is still there while the back end is taken
    // down.
    ostra_test::ScopedMachineRoot root_;
    std::unique_ptr<ostra_test::DescribedWini> wini_;
    ostra_test::RecordingUI ui_;
    std::string logPath_;
};

using Lines = std::vector<std::string>;

// Each case runs its actions on one prepared key and compares the records, one value and the error
// lines. The number in a REGKEY record counts the levels that were missing: with only Software
// there, Software\Vendor\Product gives 2. Place and path are recorded as written, even in lower
// case or with forward slashes. A REG_DWORD text is read as hexadecimal, so "ff" is stored as 255.
TEST_F(WiniRegistry, EachActionChangesTheRegistryAndRecordsOnlyWhatItMade) {
    const std::string machine = "Place=\"HKEY_LOCAL_MACHINE\"";
    struct Case {
        const char* what;
        std::string before;  // a key made first, if any
        std::string children;
        Lines records;
        std::string path, name, stored;  // a value checked afterwards
        Lines errors;  // the debug lines at level 2
    } cases[] = {
        {"AddKey on an existing key makes nothing and is an error result", "Software\\Vendor",
         "<AddKey " + machine + " Path=\"Software\\Vendor\"/>", {}, "", "", "",
         {"ERROR: Registry action returned error result: AddKey (Place: HKEY_LOCAL_MACHINE|Path: Software\\Vendor|"
          "Value: (null))"}},
        {"AddKey records the levels it made, the path as written", "Software",
         "<addkey " + machine + " Path=\"Software/Vendor//Product\"/>",
         {"REGKEY\t2\tHKEY_LOCAL_MACHINE\tSoftware/Vendor//Product"}, "Software\\Vendor\\Product", "", "<missing>", {}},
        {"AddValue with two levels missing records them and then the value", "Software",
         "<AddValue " + machine + " Path=\"Software\\Vendor\\Product\" Value=\"Name\">text</AddValue>",
         {"REGKEY\t2\tHKEY_LOCAL_MACHINE\tSoftware\\Vendor\\Product",
          "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Vendor\\Product\tName"},
         "Software\\Vendor\\Product", "Name", text("text"), {}},
        {"the default value has a record of two fields", "Software\\Vendor",
         "<AddValue " + machine + " Path=\"Software\\Vendor\" Type=\"reg_dword\">ff</AddValue>",
         {"REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Vendor"}, "Software\\Vendor", "", "4:" + host::regDwordData(255), {}},
        {"hkey_local_machine is a place, HKLM none", "Software",
         "<AddValue Place=\"hkey_local_machine\" Path=\"Software\\V\" Value=\"A\">a</AddValue>"
         "<AddValue Place=\"HKLM\" Path=\"Software\\V\" Value=\"B\">b</AddValue>"
         "<AddKey Place=\"HKLM\" Path=\"Software\\W\"/>",
         {"REGKEY\t1\thkey_local_machine\tSoftware\\V", "REGVAL\thkey_local_machine\tSoftware\\V\tA"}, "Software\\V",
         "B", "<missing>",
         {"ERROR: Registry action returned error result: AddValue (Place: HKLM|Path: Software\\V|Value: B)",
          "ERROR: Registry action returned error result: AddKey (Place: HKLM|Path: Software\\W|Value: (null))"}},
        {"RemoveKey KeyCount 2 takes two empty levels and counts one past the path's as an error", "Software\\A\\B\\C",
         "<RemoveKey " + machine + " Path=\"Software\\A\\B\\C\" KeyCount=\"9\"/>"
         "<RemoveKey " + machine + " Path=\"Software\\A\\B\\C\" KeyCount=\"2\"/>"
         "<RemoveKey " + machine + " Path=\"Software\\A\\B\\C\" KeyCount=\"0\"/>",
         {}, "Software\\A", "", "<missing>",
         {"ERROR: Registry action returned error result: RemoveKey (Place: HKEY_LOCAL_MACHINE|Path: "
          "Software\\A\\B\\C|Value: (null))"}},
        {"RemoveValue deletes the value and a missing one is an error result", "Software\\R",
         "<AddValue " + machine + " Path=\"Software\\R\" Value=\"X\" ActionLog=\"0\">x</AddValue>"
         "<RemoveValue " + machine + " Path=\"Software\\R\" Value=\"X\"/>"
         "<RemoveValue " + machine + " Path=\"Software\\R\" Value=\"X\"/>",
         {}, "Software\\R", "X", "<missing>",
         {"ERROR: Registry action returned error result: RemoveValue (Place: HKEY_LOCAL_MACHINE|Path: Software\\R|"
          "Value: X)"}},
        {"an expanded empty text writes and records nothing", "Software",
         "<AddValue " + machine + " Path=\"Software\\[SUB]\" Value=\"E\" Expand=\"1\">[EMPTY]</AddValue>"
         "<AddValue " + machine + " Path=\"Software\\[SUB]\" Value=\"F\" Expand=\"1\">[SUB]</AddValue>",
         {"REGKEY\t1\tHKEY_LOCAL_MACHINE\tSoftware\\Sub", "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Sub\tF"},
         "Software\\Sub", "E", "<missing>", {}},
        {"a false Condition, no Place and an unknown action do nothing", "Software",
         "<AddKey " + machine + " Path=\"Software\\C\" Condition=\"0\"/><AddKey Path=\"Software\\C\"/>"
         "<AddKey " + machine + "/><Rename " + machine + " Path=\"Software\\C\"/>"
         "<AddValue " + machine + " Path=\"Software\\C\"/>",
         {}, "Software\\C", "", "<missing>",
         {"ERROR: Usupported registry action \"Rename\"", "ERROR: No registry value supplied!"}},
        {"a binary text with a character that is no digit writes nothing", "Software",
         "<AddValue " + machine + " Path=\"Software\\Bin\" Type=\"REG_BINARY\">0aXf</AddValue>", {},
         "Software\\Bin", "", "<missing>",
         {"ERROR: Registry action returned error result: AddValue (Place: HKEY_LOCAL_MACHINE|Path: Software\\Bin|"
          "Value: (null))"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostra_test::ScopedMachineRoot root;
        // The log lies under the fixture's root, not under the case's, so the records of the case
        // before have to be wiped by hand.
        ostra_test::writeNativeFile(logPath_, kPlacedLogStart);
        ostra_test::makeRegistryKey(kRoot, c.before);
        describe(c.children, 2);
        (void)wini_->SetVariable("SUB", "Sub");
        (void)wini_->SetVariable("EMPTY", "");
        run();
        EXPECT_EQ(records(), c.records);
        // An empty path means that the case has no value to check.
        if (!c.path.empty()) {
            EXPECT_EQ(valueOf(c.path, c.name), c.stored);
        }
        Lines errors;
        // Other debug lines may appear at level 2; only those that start with "ERROR: " are
        // compared.
        for (const std::string& line : wini_->log.lines()) {
            if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
        }
        EXPECT_EQ(errors, c.errors);
        // At level 1 an error result is silent.
        ostra_test::ScopedMachineRoot again;
        // The start is rebuilt under a new root, because the first run has already changed the
        // other one. The variables are not set this time, which does not matter as only the
        // absence of error results is checked.
        ostra_test::makeRegistryKey(kRoot, c.before);
        describe(c.children, 1);
        run();
        for (const std::string& line : wini_->log.lines()) {
            EXPECT_EQ(line.find("returned error result"), std::string::npos) << line;
        }
    }
}

// The Log texts go to the front end after each action, a failed one and an unknown one too, then
// one flush.
TEST_F(WiniRegistry, TheLogTextFollowsEveryActionAndTheRunEndsWithAFlush) {
    describe("<AddKey Place=\"HKEY_CURRENT_USER\" Path=\"Software\\[SUB]\" Expand=\"1\" Log=\"Made [SUB]\"/>"
             "<AddKey Place=\"HKLM\" Path=\"Software\\X\" Log=\"Made [SUB]\"/>"
             "<Frobnicate Place=\"HKLM\" Path=\"X\" Log=\"unknown\"/>");
    (void)wini_->SetVariable("SUB", "Sub");
    // The first action succeeds, the second fails on its place and the third is unknown, yet each
    // hands over its Log text.
    run();
    EXPECT_TRUE(keyExists("Software\\Sub", host::RegRoot::CurrentUser));
    // Expand governs the Log text too: "Made [SUB]" becomes "Made Sub" for the first action and
    // stays as written for the second, which has no Expand. The null text with true is the closing
    // flush.
    EXPECT_EQ(ui_.calls.of("appendLog"),
              (Lines{"appendLog(Made Sub, false)", "appendLog(Made [SUB], false)", "appendLog(unknown, false)",
                     "appendLog(null, true)"}));
}

TEST_F(WiniRegistry, TheRecordsGoToTheOpenLogOrElseToThePlacedOneWhichIsClosedAgain) {
    const std::string add = "<AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\A\"/>";
    // After the installation: appended to the placed log, which is closed again.
    describe(add);
    run();
    EXPECT_EQ(records(), Lines{"REGKEY\t1\tHKEY_LOCAL_MACHINE\tSoftware\\A"});
    EXPECT_FALSE(wini_->actionLog_.isOpen());

    // During the installation: to the open log, which stays open; the placed one is not touched.
    describe("<AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\B\"/>");
    const std::string journal = root_.path() + "/journal.log";
    ScopedErrorChain error;
    // Opening the log by hand puts the back end in the state it has during an installation.
    wini_->actionLog_.create(error.out(), journal.c_str());
    ASSERT_FALSE(error);
    run();
    EXPECT_TRUE(wini_->actionLog_.isOpen());
    // Closed before the file is read, so that nothing is still waiting in a buffer.
    wini_->actionLog_.close();
    // The whole file is compared, not records(), because this log was created without the three
    // opening lines.
    EXPECT_EQ(ostra_test::readNativeFile(journal).value_or(""), "REGKEY\t1\tHKEY_LOCAL_MACHINE\tSoftware\\B\r\n");
    // The one record is still that of Software\A from the first run, since describe() leaves the
    // placed log alone.
    EXPECT_EQ(records().size(), 1u);

    // No InstallLogFile, or ActionLog false: the change is made and nothing is recorded.
    describe("<AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\C\"/>", 1, false);
    run();
    describe("<AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\D\" ActionLog=\"0\"/>"
             "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\E\" ActionLog=\"0\">e</AddValue>");
    run();
    EXPECT_TRUE(keyExists("Software\\C"));
    EXPECT_TRUE(keyExists("Software\\D"));
    EXPECT_EQ(valueOf("Software\\E", ""), text("e"));
    // Still only the record of Software\A: the changes to C, D and E were made without one.
    EXPECT_EQ(records().size(), 1u);
}

// Write-ahead: the record is in the log when the key is made, and it goes again when the change
// fails; when another writer made a level in between, the record names the levels this one made.
TEST_F(WiniRegistry, TheRecordReachesTheLogBeforeTheKeyAndLeavesItWhenTheChangeFails) {
    describe("<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\A\\B\\C\" Value=\"V\">v</AddValue>");
    std::vector<std::string> seen;
    host::RegistryFaultHook previous = host::setRegistryFaultHook([&](const std::string& name) {
        // The hook reads the log file itself, so the count shows what had really reached the file
        // when the level was about to be made.
        seen.push_back(name + " | " + std::to_string(records().size()));
        // The length test comes first because size() - 2 would wrap round for a shorter name and
        // make compare throw.
        return name.size() > 2 && name.compare(name.size() - 2, 2, "\\C") == 0
                   ? host::Result::error(host::kErrorAccessDenied, name)
                   : host::Result::success();
    });
    run();
    host::setRegistryFaultHook(previous);
    // The hook is asked for each level from the top, for Software as well, although that key
    // exists. Both records, REGKEY and REGVAL, are in the file before the first of them.
    EXPECT_EQ(seen, (Lines{"HKEY_LOCAL_MACHINE\\Software | 2", "HKEY_LOCAL_MACHINE\\Software\\A | 2",
                           "HKEY_LOCAL_MACHINE\\Software\\A\\B | 2", "HKEY_LOCAL_MACHINE\\Software\\A\\B\\C | 2"}));
    EXPECT_TRUE(records().empty());
    // A and B had been let through before C failed, so they have been removed again along with the
    // records.
    EXPECT_FALSE(keyExists("Software\\A"));

    // Another writer makes Software\A while the record names three levels.
    bool madeByAnother = false;
    previous = host::setRegistryFaultHook([&](const std::string&) {
        if (!madeByAnother) {
            // Set before the key is made, so that a call of the hook from within makeRegistryKey
            // would not make it a second time.
            madeByAnother = true;
            ostra_test::makeRegistryKey(kRoot, "Software\\A");
        }
        return host::Result::success();
    });
    run();
    host::setRegistryFaultHook(previous);
    // The record first named three levels, A, B and C. As A turned out to be another's, the count
    // drops to 2, and an uninstallation that goes by it leaves A alone.
    EXPECT_EQ(records(), (Lines{"REGKEY\t2\tHKEY_LOCAL_MACHINE\tSoftware\\A\\B\\C",
                                "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\A\\B\\C\tV"}));
}

// What a cut path or value name would name is never touched: the action fails, writes nothing
// and records nothing.
TEST_F(WiniRegistry, APathOrValueNameThatDoesNotFitIsAnErrorResultWithNothingWritten) {
    // The lengths add up to 9 + 200 + 1 + 200 + 1 + 100 = 511 characters. The key really exists
    // and holds a value, so a path shortened to 511 characters would hit it and change "kept".
    const std::string cut =
        "Software\\" + std::string(200, 'a') + "\\" + std::string(200, 'b') + "\\" + std::string(100, 'c');
    ostra_test::putRegistryString(kRoot, cut, "V", "kept");
    // 511 + 1 + 88 makes 600 characters, and its first 511 are exactly the key above.
    const std::string longPath = cut + "\\" + std::string(88, 'd');
    struct Case {
        const char* what;
        std::string children;
        int32_t errorResults;
    } cases[] = {
        {"a 600-character path",
         "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"" + longPath +
             "\" Value=\"V\">new</AddValue><AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"" + longPath + "\"/>",
         2},
        {"a path expanding past 1560 bytes",
         "<AddKey Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\[LONG]\" Expand=\"1\"/>", 1},
        {"a value name expanding past 1024 bytes",
         "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\N\" Value=\"[LONG]\" Expand=\"1\">x</AddValue>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        describe(c.children, 2);
        (void)wini_->SetVariable("LONG", std::string(1600, 'x').c_str());
        // LONG has 1600 characters, so the path expands to 1609 bytes and the value name to 1600,
        // each past its limit.
        run();
        EXPECT_TRUE(records().empty());
        EXPECT_EQ(valueOf(cut, "V"), text("kept"));
        // This is what the first 513 characters of the long path would name.
        EXPECT_FALSE(keyExists(cut + "\\d"));
        // The path of the third case is short enough, but the value name is not, and no key may be
        // left behind for it.
        EXPECT_FALSE(keyExists("Software\\N"));
        int32_t errors = 0;
        for (const std::string& line : wini_->log.lines()) {
            // The comparison adds 1 for a line that has the text and 0 for one that does not.
            errors += line.find("returned error result") != std::string::npos;
        }
        EXPECT_EQ(errors, c.errorResults);
    }
}

// The uninstallation deletes what the records name: the value and then the levels that the
// action made, and never a value that was there before the installation.
TEST_F(WiniRegistry, TheUninstallationDeletesWhatWasRecordedAndKeepsWhatWasThereBefore) {
    // Vendor and Old are there before the actions run, so neither may get a record.
    ostra_test::putRegistryString(kRoot, "Software\\Vendor", "Old", "the user's");
    describe("<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Vendor\\Product\\Setup\" "
             "Value=\"Name\">new</AddValue>"
             "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software/Vendor\" Value=\"Old\">replaced</AddValue>"
             "<AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Vendor\">default</AddValue>");
    run();
    // Old was overwritten and has no record, whereas the default value of the same key was new and
    // has one. REGKEY 2 stands for Product and Setup.
    EXPECT_EQ(records(), (Lines{"REGKEY\t2\tHKEY_LOCAL_MACHINE\tSoftware\\Vendor\\Product\\Setup",
                                "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Vendor\\Product\\Setup\tName",
                                "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\Vendor"}));
    EXPECT_EQ(valueOf("Software\\Vendor", "Old"), text("replaced"));
    EXPECT_EQ(valueOf("Software\\Vendor\\Product\\Setup", "Name"), text("new"));

    // A record whose path is too long is not replayed: the key at its cut keeps its value.
    const std::string cut =
        "Software\\" + std::string(200, 'a') + "\\" + std::string(200, 'b') + "\\" + std::string(100, 'c');
    // With "xyz" added, the record below names a path of 514 characters, whose first 511 are this
    // key. Its value V would be lost if the path were cut and then replayed.
    ostra_test::putRegistryString(kRoot, cut, "V", "kept");
    std::FILE* placed = std::fopen(logPath_.c_str(), "ab");
    ASSERT_NE(placed, nullptr);
    // Binary mode keeps the \r\n as written; text mode on Windows would turn it into \r\r\n.
    std::fputs(("REGVAL\tHKEY_LOCAL_MACHINE\t" + cut + "xyz\tV\r\n").c_str(), placed);
    std::fclose(placed);

    // An empty Registry element: what is deleted from here on comes from the log's records, not
    // from the description.
    describe("");
    wini_->openActionLog_ = std::fopen(logPath_.c_str(), "rb");
    ASSERT_NE(wini_->openActionLog_, nullptr);
    // The record that is passed over does not make the uninstallation fail.
    EXPECT_EQ(wini_->uninstall(&ui_, nullptr), 0);
    std::fclose(wini_->openActionLog_);
    // The test opened the file and closes it itself, so the back end must not be left with the
    // stale pointer.
    wini_->openActionLog_ = nullptr;
    EXPECT_FALSE(keyExists("Software\\Vendor\\Product"));
    EXPECT_EQ(valueOf("Software\\Vendor", ""), "<missing>");
    // The new text stays and "the user's" does not come back: a value that was there before is
    // neither deleted nor restored.
    EXPECT_EQ(valueOf("Software\\Vendor", "Old"), text("replaced"));
    EXPECT_EQ(valueOf(cut, "V"), text("kept"));
    int32_t named = 0;
    for (const std::string& line : wini_->log.lines()) {
        named += line.find(cut + "xyz\\V has a key path longer") != std::string::npos;
    }
    // The debug line names the record by its full path, not the cut one, and appears exactly once.
    EXPECT_EQ(named, 1);
}

}  // namespace
