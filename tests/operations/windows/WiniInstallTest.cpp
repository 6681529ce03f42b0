// The installation run as a whole: its steps and their lines, the progress, the outcome, the
// journal that holds the action log and the backup until they are placed, and what a run that is
// killed leaves for its undoing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ChildTest.h"
#include "common/ScopedReplaceFault.h"
#include "common/ShownChain.h"
#include "host/ShellLink.h"
#include "host/TemporaryFiles.h"
#include "operations/BackupFile.h"
#include "operations/windows/InstallFixture.h"
#include "operations/windows/RegistryFixture.h"
#include "operations/windows/SystemEnvironment.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/TempFiles.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::BackupRecord;
using ostra_test::InstallFixture;
using ostra_test::ProductFile;

class WiniInstall : public InstallFixture {
protected:
    std::string installError() {
        char value[16] = "<unset>";
        (void)wini_->GetVariable("INSTALL_ERROR", value, sizeof value);
        return value;
    }
    // The journal that the debug log names.
    std::string journalNamed() const {
        const std::string prefix = "Installation journal: ";
        for (const std::string& line : log_.lines()) {
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        }
        return "(none named)";
    }
    // The lines of the debug log with the journal's name and the files' lines taken out.
    std::vector<std::string> runLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log_.lines()) {
            if (line.rfind("+ Creating file", 0) == 0) continue;
            lines.push_back(line.rfind("Installation journal: ", 0) == 0 ? "Installation journal: ..." : line);
        }
        return lines;
    }
    std::vector<int32_t> progress() const {
        std::vector<int32_t> values;
        for (const std::string& call : ui_.calls.of("setProgress")) values.push_back(std::stoi(call.substr(12)));
        return values;
    }
};

std::string oneFileSet(int32_t files) {
    std::string set = "<FileSet Name='main'>";
    for (int32_t i = files - 1; i >= 0; --i) set += "<FN Dest='[APP]' Alias='f'>file" + std::to_string(i) + ".txt</FN>";
    return set + "</FileSet>";
}

TEST_F(WiniInstall, AGoodRunPlacesTheLogTheBackupAndTheDescriptionAndLeavesNoJournal) {
    const std::string xml = description(oneFileSet(2));
    ASSERT_TRUE(load(xml, {{"f", "contents", ""}}));
    ui_.answers.set("getName", ostra_test::Answer::of(0, "Recording"));
    EXPECT_EQ(wini_->install(&ui_), 0);

    EXPECT_EQ(runLines(), (std::vector<std::string>{
                              "Installer UI implementation is Recording",
                              "Installation journal: ...",
                              "Main installation complete, error=0",
                              "Updating environment variables",
                              "Updating INI files",
                              "Modifying files",
                              "Creating shortcuts",
                              "Updating firewall rules",
                              "Performing additional installations",
                              "Running Files for installation tag: <AdditionalInstall>",
                              "WARNING: No <AdditionalInstall> tag found in installation.",
                              "error=0, additionalErrors=0",
                              "No errors occurred.",
                          }));
    const std::string journal = journalNamed();
    EXPECT_EQ(journal.rfind(std::string(getTempDirectory()) + "tninstall_", 0), 0u) << journal;
    EXPECT_FALSE(fs::exists(journal)) << "the journal goes once the log and the backup are in place";
    EXPECT_EQ(wini_->journalDirectory(), "");

    std::vector<std::string> header;
    // The installation made C:\App: its DIR line comes before the first file that needs it.
    EXPECT_EQ(records("App/install.log", &header),
              (std::vector<std::string>{"DIR\t1\tC:\\App\\", "FILE\tCREATE\tC:\\App\\file0.txt",
                                        "FILE\tCREATE\tC:\\App\\file1.txt"}));
    EXPECT_EQ(header, (std::vector<std::string>{"C:\\App\\uninstall.xml", "C:\\App\\install.bak"}));
    EXPECT_TRUE(backupRecords("App/install.bak").empty());
    // The uninstallation rebuilds itself from the description the log's first line names.
    EXPECT_EQ(contents("App/uninstall.xml"), xml);
    EXPECT_EQ(installError(), "<unset>");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(ui_.calls.of("setStatusText"),
              (std::vector<std::string>{"setStatusText(C:\\App\\file0.txt)", "setStatusText(C:\\App\\file1.txt)",
                                        "setStatusText(Updating environment variables)",
                                        "setStatusText(Updating .ini files)", "setStatusText(Modifying files)",
                                        "setStatusText(Creating shortcuts)", "setStatusText(Updating Firewall)",
                                        "setStatusText(Running additional installations)",
                                        "setStatusText(The installation was successful.)"}));
    const std::vector<std::string>& calls = ui_.calls.lines();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 5, calls.end()),
              (std::vector<std::string>{"setStatusText(Running additional installations)", "setProgress(100)",
                                        "endProgress()", "appendLog(null, true)",
                                        "setStatusText(The installation was successful.)"}));
}

// The system-change sections record their changes in the run's log after the files: a text
// file modified after a source that the run installed, and a firewall rule.
TEST_F(WiniInstall, TheModificationsTheShortcutsAndTheFirewallRulesAreRecordedInTurnAfterTheFiles) {
    ostra_test::writeNativeFile(native("Data/settings.ini"), "[Section]\r\nz=0\r\n");
    const std::string more =
        "<ModifyFiles><File Path='C:\\Data\\settings.ini' Command='AddAfter'>[APP]\\patch.txt</File></ModifyFiles>"
        "<Shortcuts><Add Type='File' Dest='C:\\Menu\\P' Target='[APP]\\patch.txt'>Patch.lnk</Add></Shortcuts>"
        "<Firewall><Port Port='8080' Protocol='TCP'>Web</Port></Firewall>";
    ASSERT_TRUE(load(description("<FileSet Name='main'><FN Dest='[APP]' Alias='p'>patch.txt</FN></FileSet>", more),
                     {{"p", "1\n[Section]\n1\nkey=1\n", ""}}));
    EXPECT_EQ(wini_->install(&ui_), 0);
    EXPECT_EQ(records("App/install.log"),
              (std::vector<std::string>{"DIR\t1\tC:\\App\\", "FILE\tCREATE\tC:\\App\\patch.txt",
                                        "MODIFYFILE\tADDAFTER\tC:\\Data\\settings.ini\tC:\\App\\patch.txt",
                                        "DIR\t2\tC:\\Menu\\P\\", "SHORTCUT\tCREATE\tC:\\Menu\\P\\Patch.lnk",
                                        "FIREWALL\tPORT\t8080\tTCP\tWeb"}));
    EXPECT_EQ(contents("Data/settings.ini"), "[Section]\r\nkey=1\r\nz=0\r\n");
    host::ShellLink link;
    ASSERT_TRUE(host::loadShellLink("C:\\Menu\\P\\Patch.lnk", link).ok());
    EXPECT_EQ(link.target, "C:\\App\\patch.txt");
    EXPECT_TRUE(messages().empty());
}

// A description that names no place for the log, the backup or its own copy has nothing placed
// for it, and the journal goes all the same.
TEST_F(WiniInstall, WithoutAPlaceForTheLogOrTheBackupNothingIsPlacedForIt) {
    struct Case {
        const char* uninstall;
        bool log;
        bool backup;
        bool description;
    } cases[] = {
        {"", false, false, false},
        {"<InstallLogFile>C:\\Logs\\app.log</InstallLogFile>", true, false, false},
        {"<InstallBackupFile>C:\\Logs\\app.bak</InstallBackupFile>", false, true, false},
        {"<UninstallXmlFile>C:\\Logs\\app.xml</UninstallXmlFile>", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uninstall);
        fs::remove_all(native("Logs"));
        fs::create_directories(native("Logs"));
        const std::string xml = "<OstraGroupInstallation><ProductDesc><Fullname>P</Fullname></ProductDesc>"
                                "<Installation><Uninstall>" +
                                std::string(c.uninstall) +
                                "</Uninstall></Installation><InstallerControlVariables><InstallError>E</InstallError>"
                                "</InstallerControlVariables><DefValues><Value Name='A' DataType='value'>1</Value>"
                                "</DefValues></OstraGroupInstallation>";
        ASSERT_TRUE(load(xml, {}));
        EXPECT_EQ(wini_->install(nullptr), 0);
        EXPECT_EQ(wini_->journalDirectory(), "");
        EXPECT_FALSE(fs::exists(journalNamed()));
        EXPECT_EQ(fs::exists(native("Logs/app.log")), c.log);
        EXPECT_EQ(fs::exists(native("Logs/app.bak")), c.backup);
        EXPECT_EQ(contents("Logs/app.xml"), c.description ? xml : "<missing>");
        if (c.log) {
            std::vector<std::string> header;
            EXPECT_TRUE(records("Logs/app.log", &header).empty());
            EXPECT_EQ(header, (std::vector<std::string>{"", ""})) << "the lines name nothing where nothing is";
        }
    }
}

// Ten records step the progress by a tenth each, from 0 when the first is done, rounded up in
// single precision (a third of ten is 0.3f, a little above 0.3); the front end's log is flushed at
// every 32nd file.
TEST_F(WiniInstall, TheProgressStepsByTheFilesDoneAndTheLogIsFlushedEvery32Files) {
    ASSERT_TRUE(load(description(oneFileSet(10)), {{"f", "contents", ""}}));
    EXPECT_EQ(wini_->install(&ui_), 0);
    EXPECT_EQ(progress(), (std::vector<int32_t>{0, 10, 20, 31, 40, 50, 61, 70, 80, 90, 100}));

    ui_.calls.clear();
    fs::remove_all(native("App"));
    // From a solid archive, whose files are written from where the expanded archive holds them.
    ASSERT_TRUE(load(description(oneFileSet(33)), {{"e", "", ""}, {"f", "contents", ""}},
                     "\"product_solid\": {\"stripes\": 2}"));
    EXPECT_EQ(wini_->install(&ui_), 0);
    std::vector<std::string> flushed;
    for (const std::string& call : ui_.calls.of("appendLog")) {
        if (call.find(", true)") != std::string::npos) flushed.push_back(call);
    }
    EXPECT_EQ(flushed, (std::vector<std::string>{"appendLog(Create C:\\App\\file31.txt, true)", "appendLog(null, true)",
                                                 "appendLog(null, true)"}));
    EXPECT_EQ(contents("App/file32.txt"), "contents");
}

// A failed section sets its bit; the user hears which steps failed unless the front end ignores
// errors, and the result is a failure either way.
TEST_F(WiniInstall, FailedStepsAreNamedUnlessTheFrontEndIgnoresErrors) {
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "ignored" : "reported");
        ui_.calls.clear();
        fs::remove_all(native("App"));
        // A value that does not fit fails its change; a symbolic link is never made.
        const std::string unfit = "<Environment><Replace VarName='X'>" + std::string(1600, 'v') + "</Replace></Environment>";
        const std::string symlink = "<Shortcuts><Add Type='Symlink' Dest='C:\\App' Target='C:\\x'>s</Add></Shortcuts>";
        ASSERT_TRUE(load(description(oneFileSet(1), unfit + symlink), {{"f", "contents", ""}}));
        if (ignored) ui_.answers.set("getIgnoreErrors", ostra_test::Answer::of(1));
        EXPECT_EQ(wini_->install(&ui_), -1);

        const std::vector<std::string> lines = runLines();
        const std::vector<std::string> tail(lines.end() - (ignored ? 2 : 4), lines.end());
        if (ignored) {
            EXPECT_EQ(tail, (std::vector<std::string>{"error=0, additionalErrors=9",
                                                      "There were errors but UI was set to ignore errors"}));
        } else {
            EXPECT_EQ(tail, (std::vector<std::string>{"error=0, additionalErrors=9",
                                                      "WARNING: An error ocurred during installation",
                                                      "ERROR: Encountered an error during Updating environment variables",
                                                      "ERROR: Encountered an error during Creating shortcuts"}));
        }
        EXPECT_EQ(installError(), ignored ? "<unset>" : "1");
        std::vector<std::string> expected = {"FAILED to set X: its value is longer than 1559 bytes",
                                             "FAILED to create  shortcut C:\\App\\s: a shortcut of type Symlink is not made"};
        if (!ignored) {
            // Each with what failed inside it.
            expected.push_back("Error during: Updating environment variables: the failure listed above");
            expected.push_back("Error during: Creating shortcuts: the failure listed above");
        }
        EXPECT_EQ(messages(), expected);
        EXPECT_EQ(ui_.calls.of("setStatusText").back(), "setStatusText(There were errors during the installation.)");
        const std::vector<std::string> shown = shownTexts();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Encountered errors during installation:"), ignored ? 0 : 1);
        // The log and the backup are placed after a failed run too.
        EXPECT_EQ(records("App/install.log"),
                  (std::vector<std::string>{"DIR\t1\tC:\\App\\", "FILE\tCREATE\tC:\\App\\file0.txt"}));
        EXPECT_EQ(wini_->journalDirectory(), "");
    }
}

// The environment and the INI files are changed after the files and recorded behind them in the
// placed log, from which their undo leaves the machine as it was.
TEST_F(WiniInstall, TheEnvironmentAndTheIniFilesAreRecordedBehindTheFilesAndUndoneFromThePlacedLog) {
    const std::string sections =
        "<Environment><Append VarName='PATH'>[APP]\\bin</Append></Environment>"
        "<IniFiles><Add FileName='C:\\tool.ini' Section='Paths' Key='App'>[APP]</Add></IniFiles>";
    ASSERT_TRUE(load(description(oneFileSet(1), sections), {{"f", "contents", ""}}));
    ostra_test::writeNativeFile(native("tool.ini"), "[Paths]\r\nApp=C:\\Old\r\n");
    EXPECT_EQ(wini_->install(&ui_), 0);
    EXPECT_EQ(records("App/install.log"),
              (std::vector<std::string>{"DIR\t1\tC:\\App\\", "FILE\tCREATE\tC:\\App\\file0.txt",
                                        "ENV\tADD\tPATH\tC:\\App\\bin", "INI\tREPLACE\tC:\\tool.ini\tPaths\tApp\tC:\\Old"}));
    std::string path;
    EXPECT_TRUE(readSystemEnvironmentValue("PATH", path, nullptr));
    EXPECT_EQ(path, "C:\\App\\bin");
    EXPECT_EQ(contents("tool.ini"), "[Paths]\r\nApp=C:\\App\r\n");
    const std::optional<std::string> broadcasts = ostra_test::readNativeFile(root_.path() + "/broadcast.log");
    ASSERT_TRUE(broadcasts);
    EXPECT_EQ(std::count(broadcasts->begin(), broadcasts->end(), '\n'), 2);

    for (const std::string& record : records("App/install.log")) {
        const std::string rest = record.substr(record.find('\t') + 1);
        if (record.rfind("ENV\t", 0) == 0) {
            EXPECT_TRUE(wini_->undoEnvironmentVariable(rest.c_str(), &ui_));
        } else if (record.rfind("INI\t", 0) == 0) {
            EXPECT_TRUE(wini_->undoIniValue(rest.c_str(), &ui_));
        }
    }
    EXPECT_FALSE(readSystemEnvironmentValue("PATH", path, nullptr))
        << "a variable the installation made with its one item goes as it came";
    EXPECT_EQ(contents("tool.ini"), "[Paths]\r\nApp=C:\\Old\r\n");
}

// The removal of earlier installations runs once, before the first installation of the back end;
// when it fails the failure is logged and the installation goes on. Here the product's entry names
// no action log, so its earlier version cannot be removed.
TEST_F(WiniInstall, TheRemovalOfEarlierInstallationsRunsOnceAndItsFailureIsLogged) {
    ASSERT_TRUE(load(description(oneFileSet(1)), {{"f", "contents", ""}}));
    ostra_test::putRegistryString(host::RegRoot::LocalMachine,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Test Product",
                                  "UninstallString", "\"C:\\App\\u.exe\"");
    ASSERT_EQ(wini_->SetVariable("REMOVE_EARLIER", "1"), 0);
    const std::string thrown = "ERROR: Obtaining actionlog filename for \"Test Product\"";
    EXPECT_EQ(wini_->install(&ui_), 0);
    std::vector<std::string> lines = log_.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 3),
              (std::vector<std::string>{"Uninstalling \"Test Product\"", thrown}))
        << "thrown and written down";
    EXPECT_EQ(contents("App/file0.txt"), "contents");
    EXPECT_EQ(wini_->legacyUninstalled_, 1);

    log_.clear();
    EXPECT_EQ(wini_->install(&ui_), 0);
    lines = log_.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), thrown), 0);
}

// When the log or the backup cannot be put in place, nothing that was there is lost and the
// journal, which holds both, stays where the user is told.
TEST_F(WiniInstall, APlacementThatFailsKeepsTheJournalAndTheOldLog) {
    struct Case {
        const char* what;
        // The replacements of the run's end: 1 the shared cleanup log's, then the placement's, 2 the
        // backup's, 3 the description's and 4 the log's.
        int32_t failingCreate;
        const char* backupAfter;
    } cases[] = {
        {"the backup", 2, "old backup"},
        {"the description", 3, nullptr},
        {"the log", 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(description(""), {}));
        ostra_test::writeNativeFile(native("App/install.log"), "old log");
        ostra_test::writeNativeFile(native("App/install.bak"), "old backup");
        int32_t creates = 0;
        ostra_test::ScopedReplaceFault fault([&](host::ReplaceStep step) {
            if (step == host::ReplaceStep::Create && ++creates == c.failingCreate) {
                return host::Result::error(host::kErrorDiskFull);
            }
            return host::Result::success();
        });
        EXPECT_EQ(wini_->install(&ui_), -1);

        const std::string journal = journalNamed();
        EXPECT_EQ(wini_->journalDirectory(), journal);
        const std::string kept =
            "ERROR: Could not place the action log and the backup; the installation journal is kept in " + journal;
        EXPECT_EQ(log_.lastLine(), kept);
        EXPECT_EQ(messages(), std::vector<std::string>{kept});
        EXPECT_EQ(installError(), "1");
        EXPECT_EQ(contents("App/install.log"), "old log");
        if (c.backupAfter != nullptr) {
            EXPECT_EQ(contents("App/install.bak"), c.backupAfter);
        } else {
            EXPECT_TRUE(backupRecords("App/install.bak").empty()) << "the backup was placed";
        }
        EXPECT_TRUE(host::isPrivateDirectory(journal));
        std::vector<std::string> header;
        EXPECT_TRUE(records(journal + "/install.log", &header, true).empty());
        EXPECT_EQ(header, (std::vector<std::string>{journal + "/install.xml", journal + "/install.bak"}));
        EXPECT_TRUE(backupRecords(journal + "/install.bak", true).empty());
        fs::remove_all(journal);
    }
}

TEST_F(WiniInstall, ARunThatCannotBeginItsJournalFailsAndLeavesNone) {
    // A back end without a payload has no description to copy into the journal.
    ostra_test::InstallingWini wini(0, 0, 0);
    wini.setDebugLog(&log_, 1);
    EXPECT_EQ(wini.install(nullptr), -1);
    const std::vector<std::string> lines = log_.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "No installer UI specified");
    EXPECT_EQ(lines[2], "ERROR: Obtaining temp filename for install temp log!");
    EXPECT_EQ(wini.journalDirectory(), "");
    EXPECT_FALSE(fs::exists(journalNamed()));
}

// The part the killed run plays: it installs until its second file is written and dies there,
// without a word, and the journal it leaves is named in the workspace.
TEST(WiniInstallKilled, DISABLED_InstallsUntilItsSecondFileIsWrittenAndDies) {
    const char* workspace = std::getenv("OSTRA_TEST_KILLED_RUN");
    ASSERT_NE(workspace, nullptr);
    class Dying : public ostra_test::InstallingWini {
    public:
        using InstallingWini::InstallingWini;
        std::string workspace;
        void afterFileInstalled(const char* path, const InstallFileDesc& file) override {
            InstallingWini::afterFileInstalled(path, file);
            if (installed.size() < 2) return;
            ostra_test::writeNativeFile(workspace + "/journal.txt", journalDirectory());
            std::_Exit(0);
        }
    } wini(0, 0, 0);
    wini.workspace = workspace;
    ScopedErrorChain error;
    wini.init(error.out(), (std::string(workspace) + "/setup.bin").c_str(), 0, Installer::kInitBackup);
    if (!error) wini.loadPayload(error.out());
    ASSERT_FALSE(error) << ostra_test::shownChain(error.get());
    ASSERT_EQ(wini.readFileSets(), 0);
    ASSERT_EQ(wini.initVariables(nullptr), 0);
    (void)wini.install(nullptr);
    FAIL() << "the run went past its second file";
}

// A run killed in the middle leaves its journal: a log that names every change made so far, a
// backup that gives back every file it replaced, and the description the log's first line names,
// which is what the uninstallation of that log reads.
TEST_F(WiniInstall, ARunKilledAfterItsSecondFileLeavesAJournalThatUndoesIt) {
    const std::string sets =
        "<FileSet Name='main'><FN Dest='[APP]\\later' Alias='c'>c.txt</FN><FN Dest='[APP]\\sub' Alias='b'>b.txt</FN>"
        "<FN Dest='[APP]' Alias='a' BackupExisting=''>a.txt</FN></FileSet>";
    const std::string xml = description(sets);
    ASSERT_TRUE(load(xml, {{"a", "installed a", ""}, {"b", "installed b", ""}, {"c", "installed c", ""}}));
    fs::create_directories(native("App"));
    ostra_test::writeNativeFile(native("App/a.txt"), "the user's a");

    const std::string command = ostra_test::childTestCommand("WiniInstallKilled.DISABLED_InstallsUntilItsSecondFileIsWrittenAndDies",
                                                             "OSTRA_TEST_KILLED_RUN", workspace_.path());
    ASSERT_EQ(std::system((command + " > " + workspace_.path() + "/child.txt 2>&1").c_str()), 0)
        << ostra_test::readNativeFile(workspace_.path() + "/child.txt").value_or("");
    const std::string journal = ostra_test::readNativeFile(workspace_.path() + "/journal.txt").value_or("(none)");
    ASSERT_TRUE(host::isPrivateDirectory(journal)) << journal;

    EXPECT_EQ(contents("App/a.txt"), "installed a");
    EXPECT_EQ(contents("App/sub/b.txt"), "installed b");
    EXPECT_EQ(contents("App/later/c.txt"), "<missing>");
    EXPECT_FALSE(fs::exists(native("App/install.log"))) << "nothing was placed";
    std::vector<std::string> header;
    EXPECT_EQ(records(journal + "/install.log", &header, true),
              (std::vector<std::string>{"FILE\tOVER\tC:\\App\\a.txt", "DIR\t1\tC:\\App\\sub\\",
                                        "FILE\tCREATE\tC:\\App\\sub\\b.txt"}));
    EXPECT_EQ(header, (std::vector<std::string>{journal + "/install.xml", journal + "/install.bak"}));
    EXPECT_EQ(ostra_test::readNativeFile(journal + "/install.xml"), std::optional<std::string>(xml));

    // The uninstallation's own start on that log finds the description and the variables.
    ostra_test::InstallingWini uninstaller(0, 0, 0);
    ScopedErrorChain error;
    uninstaller.init(error.out(), (journal + "/install.log").c_str(), 0, Installer::kInitUninstallation);
    if (!error) uninstaller.unpackAndParseXML(error.out());
    ASSERT_FALSE(error) << ostra_test::shownChain(error.get());
    char name[64] = {};
    EXPECT_EQ(uninstaller.GetFullName(name, sizeof name), 0);
    EXPECT_STREQ(name, "Test Product");
    EXPECT_EQ(uninstaller.loadActionLogVariables(), 0);
    char app[64] = {};
    EXPECT_GE(uninstaller.GetVariable("APP", app, sizeof app), 0);
    EXPECT_STREQ(app, "C:\\App");

    // Its backup reads to its end and gives the user's file back.
    BackupFile backup;
    ASSERT_EQ(backup.open((journal + "/install.bak").c_str()), 0);
    EXPECT_EQ(backup.restoreFiles(nullptr), 0);
    EXPECT_EQ(contents("App/a.txt"), "the user's a");
    (void)backup.close();
    fs::remove_all(journal);
}

}  // namespace
