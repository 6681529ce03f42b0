// An installation and its removal, each as a user runs it: the packed installer installs
// unattended into a throwaway machine, and the uninstaller that its log names takes everything
// away again, through a child of its own as it does on a user's machine.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "common/LinkOwner.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/Event.h"
#include "host/Registry.h"
#include "host/Security.h"
#include "operations/windows/Wini.h"

namespace fs = std::filesystem;

namespace {

using e2e::description;
using e2e::InstallerRun;
using e2e::Outcome;

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::map<std::string, std::string> snapshot(const std::string& root) { return e2e::driveSnapshot(root); }

// A product of a few files in two folders of its own, one of which replaces a file the user had
// (saved first), with its action log, backup and description in its folder; its wildcard rules
// take those three away at the uninstallation.
const char kProduct[] = R"(
  <Installation><Uninstall>
    <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
    <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
  </Uninstall></Installation>
  <FileSets><FileSet Name="main">
    <FN Dest="[INSTALL_DIR]\doc" Alias="readme">readme.txt</FN>
    <FN Dest="[INSTALL_DIR]\doc\en" Alias="guide">guide.txt</FN>
    <FN Dest="[INSTALL_DIR]" Alias="tool">tool.cfg</FN>
    <FN Dest="C:\Shared" Alias="shared" BackupExisting="">settings.ini</FN>
  </FileSet></FileSets>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.*</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>
  <UninstallDialogs><CopyProgress/><Finish Special="Finish"/></UninstallDialogs>
)";

const char kFiles[] = R"(, "product_files": [
  {"alias": "readme", "text": "Read me\r\n"}, {"alias": "guide", "text": "The guide\r\n"},
  {"alias": "tool", "text": "[tool]\r\n"}, {"alias": "shared", "text": "[installed]\r\n"}])";

class UninstallationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!InstallerRun::administratorWrapper(admin_, reason)) GTEST_SKIP() << reason;
        installer_.useMachineRoot(machine_.path());
        ostra_test::writeNativeFile(machine_.path() + "/drive_c/Shared/settings.ini", "[the user's]\r\n");
        ostra_test::writeNativeFile(machine_.path() + "/drive_c/Program Files/Other/keep.txt", "another product");
        before_ = snapshot(machine_.path());
        ASSERT_TRUE(installer_.pack(description("<Welcome/><CopyProgress/><Finish Special=\"Finish\"/>", kProduct),
                                    kFiles));
    }
    void TearDown() override {
        host::removeNamedEvent("TarnUninstallerStart");
        host::removeNamedEvent("TarnUninstallerEnd");
    }

    // The uninstallation of the log as the product's uninstall command runs it: the parent
    // hands over to its child and ends; the child's end is waited for.
    void uninstall(const std::string& log) {
        // The waiting side makes the events; the uninstaller only opens them.
        host::NamedEvent started, ended;
        ASSERT_TRUE(started.open("TarnUninstallerStart").ok());
        ASSERT_TRUE(ended.open("TarnUninstallerEnd").ok());
        Outcome parent = installer_.run({"-uninstall=" + log, "-uninstallApp=End To End", "-auto", "-gui=0",
                                         "-debug=1"},
                                        admin_);
        EXPECT_EQ(parent.code, 0) << parent.out << parent.err;
        EXPECT_TRUE(started.wait(60000).ok());
        EXPECT_TRUE(ended.wait(60000).ok());
        // The child's own copy goes with it.
        for (int i = 0; i < 600 && leftChildDirectory(); ++i) ended.wait(100);
        EXPECT_FALSE(leftChildDirectory());
        started.close();
        ended.close();
    }
    bool leftChildDirectory() const {
        for (const auto& entry : fs::directory_iterator(installer_.temporaryDirectory()))
            if (entry.path().filename().string().rfind("tarnuninst_", 0) == 0) return true;
        return false;
    }

    ostra_test::ScopedMachineRoot machine_;
    InstallerRun installer_;
    std::vector<std::string> admin_;
    std::map<std::string, std::string> before_;
};

TEST_F(UninstallationEndToEnd, TheUninstallerOfTheLogLeavesTheMachineAsItWasBeforeTheInstallation) {
    Outcome installed = installer_.run({"-auto", "-debug=1"}, admin_);
    ASSERT_EQ(installed.code, 0) << installed.out << installed.err << installer_.debugLog();
    const std::string folder = machine_.path() + "/drive_c/Program Files/End To End";
    EXPECT_EQ(ostra_test::readNativeFile(folder + "/doc/en/guide.txt").value_or("<missing>"), "The guide\r\n");
    EXPECT_EQ(ostra_test::readNativeFile(machine_.path() + "/drive_c/Shared/settings.ini").value_or("<missing>"),
              "[installed]\r\n");
    EXPECT_TRUE(fs::is_regular_file(folder + "/uninstall.xml"));

    uninstall("C:\\Program Files\\End To End\\install.log");
    EXPECT_EQ(snapshot(machine_.path()), before_) << installer_.debugLogs();
}

// A product whose folder holds links before it comes: links to files, the machine's own link to
// a folder and another user's link to a folder, all to a folder beside the machine root.
const char kLinkedProduct[] = R"(
  <Installation><Uninstall>
    <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
    <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
  </Uninstall></Installation>
  <FileSets><FileSet Name="main">
    <FN Dest="[INSTALL_DIR]" Alias="config">config.ini</FN>
    <FN Dest="[INSTALL_DIR]" Alias="notes" BackupExisting="">notes.txt</FN>
    <FN Dest="[INSTALL_DIR]\data" Alias="added">added.txt</FN>
    <FN Dest="[INSTALL_DIR]\bin" Alias="tool">tool.sh</FN>
    <FN Dest="[INSTALL_DIR]\bin\sub" Alias="deep">deep.txt</FN>
  </FileSet></FileSets>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.*</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
    <File Dest="[INSTALL_DIR]">*.tmp</File>
  </UninstallWildcards>
  <UninstallDialogs><CopyProgress/><Finish Special="Finish"/></UninstallDialogs>
)";

const char kLinkedFiles[] = R"(, "product_files": [
  {"alias": "config", "text": "[product]\r\n"}, {"alias": "notes", "text": "product notes\r\n"},
  {"alias": "added", "text": "added\r\n"}, {"alias": "tool", "text": "echo product\n"},
  {"alias": "deep", "text": "deep\r\n"}])";

// Every entry below a native folder: a file as its mode and bytes, a link as its target, a
// folder as its mode.
std::map<std::string, std::string> tree(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        const std::string mode = std::to_string(static_cast<unsigned>(status.permissions() & fs::perms::all));
        std::string& seen = entries[entry.path().lexically_relative(folder).generic_string()];
        if (fs::is_symlink(status))
            seen = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status))
            seen = "folder " + mode;
        else
            seen = "file " + mode + " " + ostra_test::readNativeFile(entry.path().string()).value_or("?");
    }
    return entries;
}

// Nothing outside the product's folder is written, saved, given back or deleted through a link
// in it: the files the links lead to keep their bytes and modes through the installation and
// the uninstallation; only the machine's own folder link is gone through, for a new file that
// goes again. A link at a file's place without a backup is replaced by the file, which the
// uninstallation removes; every other link stays.
TEST_F(UninstallationEndToEnd, LinksInTheProductFolderLeadNothingOutsideItToChange) {
    const std::string outside = ostra_test::makeTemporaryDirectory("ostra-outside-");
    ASSERT_FALSE(outside.empty());
    const std::string folder = machine_.path() + "/drive_c/Program Files/End To End";
    ostra_test::writeNativeFile(outside + "/config.ini", "[the user's]\r\n");
    ostra_test::writeNativeFile(outside + "/notes.txt", "the user's notes\r\n");
    fs::permissions(outside + "/notes.txt", fs::perms(0600));
    ostra_test::writeNativeFile(outside + "/data/keep.tmp", "kept");
    ostra_test::writeNativeFile(outside + "/bin/tool.sh", "echo the user's\n");
    fs::permissions(outside + "/bin/tool.sh", fs::perms(0750));
    ostra_test::writeNativeFile(outside + "/bin/scratch.tmp", "the user's scratch");
    fs::create_directories(folder);
    fs::create_symlink(outside + "/config.ini", folder + "/config.ini");
    fs::create_symlink(outside + "/notes.txt", folder + "/notes.txt");
    fs::create_symlink(outside + "/data", folder + "/data");
    fs::create_symlink(outside + "/bin", folder + "/bin");
    if (!ostra_test::giveLinkTo(folder + "/bin", 65534)) {
        fs::remove_all(outside);
        GTEST_SKIP() << "a link cannot be given to another user here (chown -h failed)";
    }
    const std::map<std::string, std::string> outsideBefore = tree(outside);
    std::map<std::string, std::string> machineBefore = tree(machine_.path() + "/drive_c");
    ASSERT_TRUE(installer_.pack(description("<Welcome/><CopyProgress/><Finish Special=\"Finish\"/>", kLinkedProduct),
                                kLinkedFiles));

    Outcome installed = installer_.run({"-auto", "-debug=1"}, admin_);
    const std::string log = installer_.debugLog();
    // The refusal names the link in the debug log; the FAILED lines of the files are the
    // operations tests' to check.
    EXPECT_NE(log.find("ERROR: C:\\Program Files\\End To End\\bin is a link made by another user"), std::string::npos)
        << installed.out << log;
    EXPECT_EQ(ostra_test::readNativeFile(folder + "/config.ini").value_or("<missing>"), "[product]\r\n");
    EXPECT_FALSE(fs::is_symlink(folder + "/config.ini"));
    std::map<std::string, std::string> outsideInstalled = outsideBefore;
    outsideInstalled["data/added.txt"] = "file 420 added\r\n";
    EXPECT_EQ(tree(outside), outsideInstalled);

    uninstall("C:\\Program Files\\End To End\\install.log");
    EXPECT_EQ(tree(outside), outsideBefore) << installer_.debugLogs();
    // The file that took the place of a link is the installation's and goes with it.
    machineBefore.erase("Program Files/End To End/config.ini");
    std::map<std::string, std::string> machineAfter = tree(machine_.path() + "/drive_c");
    for (auto it = machineAfter.begin(); it != machineAfter.end();)
        it = it->first.rfind("Program Files/Common Files", 0) == 0 ? machineAfter.erase(it) : std::next(it);
    for (auto it = machineBefore.begin(); it != machineBefore.end();)
        it = it->first.rfind("Program Files/Common Files", 0) == 0 ? machineBefore.erase(it) : std::next(it);
    EXPECT_EQ(machineAfter, machineBefore) << installer_.debugLogs();
    fs::remove_all(outside);
}

// A run killed after its second file leaves its journal; the uninstallation of the journal's log
// undoes what that run did, the user's replaced file given back.
TEST_F(UninstallationEndToEnd, TheJournalOfAKilledRunIsUninstalledTheSameWay) {
    Outcome stopped;
    {
        ostra_test::ScopedEnvironment stop("OSTRA_TEST_STOP_AFTER_FILES", "2");
        stopped = installer_.run({"-auto", "-debug=1"}, admin_);
    }
    ASSERT_EQ(stopped.code, 3) << stopped.out << stopped.err;
    // The product's journal folder in the maker's folder.
    const std::string journal = machine_.path() + "/drive_c/Program Files/Common Files/OstraGroup/journals/End_20To_20End";
    ASSERT_TRUE(fs::is_regular_file(journal + "/install.log"));
    ASSERT_NE(snapshot(machine_.path()), before_) << "the run changed the machine before it died";

    uninstall(journal + "/install.log");
    EXPECT_EQ(snapshot(machine_.path()), before_) << installer_.debugLogs();
    EXPECT_FALSE(fs::exists(journal)) << "the journal goes with the undo";
}

// The product's registered uninstaller, run as another installer runs it: the call returns only
// once the uninstaller's own copy has done its work, which its PreUninstall action delays.
TEST_F(UninstallationEndToEnd, AnotherInstallerWaitsForTheRegisteredUninstallerToEnd) {
    if (!host::isAdministrator()) GTEST_SKIP() << "the uninstaller is started as it is, without a wrapper";
    const std::string slowProduct =
        std::string(kProduct) + R"(<PreUninstall><RunProgram Wait="1" Arguments="2">sleep</RunProgram></PreUninstall>)";
    ASSERT_TRUE(installer_.pack(description("<Welcome/><CopyProgress/><Finish Special=\"Finish\"/>", slowProduct),
                                kFiles));
    Outcome installed = installer_.run({"-auto", "-debug=1"}, admin_);
    ASSERT_EQ(installed.code, 0) << installed.out << installed.err << installer_.debugLog();
    host::RegKey entry;
    ASSERT_TRUE(entry.create(host::RegKey(host::RegRoot::LocalMachine), std::string(kUninstallKey) + "\\End To End",
                             host::kKeyAllAccess)
                    .ok());
    const std::string command = "\"" + installer_.executable() +
                                "\" -uninstall=\"C:\\Program Files\\End To End\\install.log\" -uninstallApp=\"End To End\" -auto -debug=1";
    ASSERT_TRUE(entry.setValue("UninstallString", host::kRegSz, host::regStringData(command)).ok());
    // The uninstaller's environment, as the runs of the fixture have it.
    ostra_test::ScopedEnvironment temporary("TMPDIR", installer_.temporaryDirectory());
    ostra_test::ScopedEnvironment noDisplay("DISPLAY", nullptr);
    ostra_test::ScopedEnvironment noColour("OSTRA_INSTALLER_COLOR_OUTPUT", "0");
    Wini other(0, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(other.runExternalUninstaller("End To End", 0, nullptr, nullptr));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Everything is undone by then, but the entry written by hand.
    EXPECT_EQ(snapshot(machine_.path()), before_) << installer_.debugLogs();
    // Started from a console back end, it was told to stay on the console.
    EXPECT_NE(installer_.debugLogs().find("] -gui=0"), std::string::npos) << installer_.debugLogs();
}

}  // namespace
