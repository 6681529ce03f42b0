// An upgrade as a user runs it: version 1 of a product installed unattended; version 2 removes it
// (its files backed up first), fails, and its revert puts version 1's files, shortcut and folders
// back as they were. The run that reverted still ends in error: nothing new was installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"

namespace fs = std::filesystem;

namespace {

using e2e::description;
using e2e::InstallerRun;
using e2e::Outcome;

// The machine's drive, the product's action log, backup and description (which a revert does not
// bring back) left out.
std::map<std::string, std::string> snapshot(const std::string& root) {
    return e2e::driveSnapshot(root, {"install.log", "install.bak", "uninstall.xml"});
}

const char kUninstallPieces[] = R"(
  <Installation><Uninstall>
    <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
    <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
    <UninstallCmd>[INSTALL_DIR]\setup.exe</UninstallCmd>
  </Uninstall></Installation>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.*</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>)";

// Version 1: files in folders of its own, one of them a backup file of its own, and a shortcut
// in a folder of its own.
const std::string kVersionOne = std::string(kUninstallPieces) + R"(
  <FileSets><FileSet Name="main">
    <FN Dest="[INSTALL_DIR]\doc" Alias="readme">readme.txt</FN>
    <FN Dest="[INSTALL_DIR]\doc\en" Alias="guide">guide.txt</FN>
    <FN Dest="[INSTALL_DIR]" Alias="tool">tool.cfg</FN>
    <FN Dest="[INSTALL_DIR]" Alias="saved">saved.bak</FN>
  </FileSet></FileSets>
  <Shortcuts><Add Type="File" Dest="C:\Links\End To End" Target="[INSTALL_DIR]\tool.cfg">Tool.lnk</Add></Shortcuts>)";

const char kVersionOneFiles[] = R"(, "product_files": [
  {"alias": "readme", "text": "Read me, version 1\r\n"}, {"alias": "guide", "text": "The guide\r\n"},
  {"alias": "tool", "text": "[tool] 1\r\n"},
  {"alias": "saved", "text": "Ostra Software installer backup file.\n of version 1"}])";

// Version 2: its files replace what they find (BackupExisting); the last one's target is a
// folder, so the installation fails.
const std::string kVersionTwo = std::string(kUninstallPieces) + R"(
  <FileSets><FileSet Name="main">
    <FN Dest="[INSTALL_DIR]" Alias="blocked" BackupExisting="">blocked</FN>
    <FN Dest="[INSTALL_DIR]" Alias="tool" BackupExisting="">tool.cfg</FN>
    <FN Dest="[INSTALL_DIR]\doc" Alias="readme" BackupExisting="">readme.txt</FN>
  </FileSet></FileSets>)";

const char kVersionTwoFiles[] = R"(, "product_files": [
  {"alias": "readme", "text": "Read me, version 2\r\n"}, {"alias": "tool", "text": "[tool] 2\r\n"},
  {"alias": "blocked", "text": "never written"}])";

class UpgradeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!InstallerRun::administratorWrapper(admin_, reason)) GTEST_SKIP() << reason;
        installer_.useMachineRoot(machine_.path());
        fs::create_directories(machine_.path() + "/drive_c/Program Files/End To End/blocked");
    }

    ostra_test::ScopedMachineRoot machine_;
    InstallerRun installer_;
    std::vector<std::string> admin_;
};

TEST_F(UpgradeEndToEnd, AFailedUpgradeRevertsToTheEarlierVersionAndEndsInError) {
    ASSERT_TRUE(installer_.pack(description("<CopyProgress/><RegisterApplication/><Finish Special=\"Finish\"/>",
                                            kVersionOne),
                                kVersionOneFiles));
    Outcome first = installer_.run({"-auto", "-debug=1"}, admin_);
    ASSERT_EQ(first.code, 0) << first.out << first.err << installer_.debugLog();
    const std::map<std::string, std::string> versionOne = snapshot(machine_.path());
    ASSERT_EQ(versionOne.at("Program Files/End To End/doc/readme.txt"), "Read me, version 1\r\n");
    ASSERT_EQ(versionOne.count("Links/End To End/Tool.lnk"), 1u);

    ASSERT_TRUE(installer_.pack(description("<Uninstall/><CopyProgress/>"
                                            "<RevertInstallation Condition=\"'[INSTALL_ERROR]'=='1'\"/>"
                                            "<Finish Special=\"Finish\"/>",
                                            kVersionTwo),
                                kVersionTwoFiles));
    Outcome second = installer_.run({"-auto", "-debug=1"}, admin_);
    const std::string logs = installer_.debugLogs();
    EXPECT_NE(logs.find("Uninstalling \"End To End\""), std::string::npos) << logs;
    EXPECT_NE(logs.find("Reverting installation!"), std::string::npos) << logs;
    EXPECT_NE(logs.find("Unpacking backup for application: \"End To End\""), std::string::npos) << logs;

    EXPECT_EQ(snapshot(machine_.path()), versionOne) << logs;
    host::RegKey entry;
    EXPECT_TRUE(entry
                    .open(host::RegKey(host::RegRoot::LocalMachine),
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\End To End", host::kKeyRead)
                    .ok())
        << "the product's entry stays through the removal of its earlier version";
    EXPECT_NE(second.code, 0) << second.out;
    EXPECT_NE(second.out.find("The automatic installer has encountered an ERROR!"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("successful"), std::string::npos) << second.out;
}

}  // namespace

namespace {

// A first installation that fails and is reverted leaves the machine as it was, and the run
// still ends in error, though the revert itself went well.
TEST_F(UpgradeEndToEnd, AFailedInstallationThatWasRevertedStillEndsInError) {
    const std::map<std::string, std::string> before = snapshot(machine_.path());
    ASSERT_TRUE(installer_.pack(description("<CopyProgress/><RevertInstallation Condition=\"'[INSTALL_ERROR]'=='1'\"/>"
                                            "<Finish Special=\"Finish\"/>",
                                            kVersionTwo),
                                kVersionTwoFiles));
    Outcome run = installer_.run({"-auto", "-debug=1"}, admin_);
    const std::string logs = installer_.debugLogs();
    EXPECT_NE(logs.find("Uninstalling current installation (Revert)"), std::string::npos) << logs;
    EXPECT_EQ(snapshot(machine_.path()), before) << logs;
    EXPECT_NE(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("The automatic installer has encountered an ERROR!"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("successful"), std::string::npos) << run.out;
}

}  // namespace
