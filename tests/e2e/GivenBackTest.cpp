// What the user had is given back after each removal, cycle after cycle: a machine variable that
// ends in its separator, to which the installation appends; an INI file that starts with a UTF-8
// byte-order mark, in whose first section the installation sets a key; and an empty product file,
// installed and removed like any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

using e2e::SectionsMachine;

constexpr char kMark[] = "\xEF\xBB\xBF";
constexpr char kIni[] = "C:\\Windows\\ostra.ini";
constexpr char kEmptyFile[] = "C:\\Program Files\\Ostra E2E\\doc\\empty.txt";
constexpr char kEmptySharedFile[] = "C:\\Shared\\empty.dat";
const std::vector<std::string> kUnattended = {"-auto", "-gui=0"};

// The small product with an empty file in its folder and another over a file of the user's.
std::string descriptionWithEmptyFiles() {
    std::string description = e2e::smallSectionsDescription();
    const std::string after = "<FN Dest=\"[INSTALL_DIR]\" Alias=\"patch\">patch.txt</FN>\n";
    description.insert(description.find(after) + after.size(),
                       "      <FN Dest=\"[INSTALL_DIR]\\doc\" Alias=\"empty\">empty.txt</FN>\n"
                       "      <FN Dest=\"C:\\Shared\" Alias=\"emptyshared\" BackupExisting=\"\">empty.dat</FN>\n");
    return description;
}

std::string productFilesWithEmptyFiles() {
    return e2e::smallSectionsProductFiles() + ",\n  {\"alias\": \"empty\", \"text\": \"\"}" +
           ",\n  {\"alias\": \"emptyshared\", \"text\": \"\"}";
}

class GivenBack : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> wrapper;
        std::string reason;
        if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    }
};

// Three installations, each removed by its registered uninstall command: after each removal PATH
// is what it was, separator and all, the INI file has its bytes (the mark first), the empty files
// are gone or the user's again, and nothing else differs from the machine before.
TEST_F(GivenBack, ThreeCyclesGiveBackAListEndingInItsSeparatorAndAMarkedIniFileByteForByte) {
    SectionsMachine machine;
    ASSERT_TRUE(machine.useInstaller(descriptionWithEmptyFiles(), productFilesWithEmptyFiles()));
    machine.prepare();
    const std::string path = "%SystemRoot%\\system32;%SystemRoot%;C:\\Tools\\t3;";
    machine.setMachineVariable("PATH", path);
    const std::string ini = std::string(kMark) + "[Main]\r\na=1\r\nb=old\r\n\r\n[Other]\r\nc=3\r\n";
    machine.writeFile(kIni, ini);
    const std::string users = "the user's own data\n";
    machine.writeFile(kEmptySharedFile, users);
    const std::string before = machine.snapshot("before");

    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const e2e::ProgramRun installed = machine.install(kUnattended);
        ASSERT_EQ(installed.code, 0) << installed.out;
        EXPECT_EQ(machine.machineVariable("PATH"), path + ";C:\\Program Files\\Ostra E2E\\bin")
            << "the item comes after a separator of its own";
        EXPECT_EQ(machine.contents(kIni), std::string(kMark) + "[Main]\r\na=1\r\nb=new\r\n\r\n[Other]\r\nc=3\r\n")
            << "the key is set in the first section, the mark kept before it";
        ASSERT_TRUE(fs::is_regular_file(machine.native(kEmptyFile)));
        EXPECT_EQ(fs::file_size(machine.native(kEmptyFile)), 0u);
        EXPECT_EQ(fs::file_size(machine.native(kEmptySharedFile)), 0u);
        const std::string log = machine.contents(e2e::kSectionsLog);
        EXPECT_NE(log.find(std::string("FILE\tCREATE\t") + kEmptyFile), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("FILE\tOVER\t") + kEmptySharedFile), std::string::npos) << log;

        const std::string command = machine.registeredCommand();
        ASSERT_NE(command, "");
        const SectionsMachine::Removal removal = machine.uninstall(command + " -auto -gui=0 -debug=1");
        ASSERT_EQ(removal.parent, 0) << removal.out;
        ASSERT_EQ(removal.child, 0) << removal.out << machine.debugLogs();
        EXPECT_EQ(machine.machineVariable("PATH"), path);
        EXPECT_EQ(machine.contents(kIni), ini);
        EXPECT_FALSE(fs::exists(machine.native(kEmptyFile)));
        EXPECT_EQ(machine.contents(kEmptySharedFile), users);
        std::string left;
        for (const std::string& text : machine.unexpectedDifferences(before, machine.snapshot("after"))) left += text;
        EXPECT_EQ(left, "") << machine.debugLogs();
    }
}

// Two files of the product written to one place over a file of the user's, each backed up:
// after the removal the user's file is back, its bytes and its mode, and nothing else differs.
TEST_F(GivenBack, APlaceWrittenTwiceOverAFileOfTheUsersGivesBackTheUsersFile) {
    std::string description = e2e::smallSectionsDescription();
    const std::string after = "<FN Dest=\"[INSTALL_DIR]\" Alias=\"patch\">patch.txt</FN>\n";
    description.insert(description.find(after) + after.size(),
                       "      <FN Dest=\"C:\\Shared\" Alias=\"a\" BackupExisting=\"\">shared.txt</FN>\n"
                       "      <FN Dest=\"C:\\Shared\" Alias=\"b\" BackupExisting=\"\">shared.txt</FN>\n");
    const std::string files = e2e::smallSectionsProductFiles() + ",\n  {\"alias\": \"a\", \"text\": \"a of the product\\n\"}" +
                              ",\n  {\"alias\": \"b\", \"text\": \"b of the product\\n\"}";
    SectionsMachine machine;
    ASSERT_TRUE(machine.useInstaller(description, files));
    machine.prepare();
    const std::string shared = "C:\\Shared\\shared.txt";
    const std::string users = "the user's shared text\r\n";
    machine.writeFile(shared, users);
    fs::permissions(machine.native(shared), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string before = machine.snapshot("before");

    const e2e::ProgramRun installed = machine.install(kUnattended);
    ASSERT_EQ(installed.code, 0) << installed.out;
    // The file set is installed from its last record on: a's file is written over b's.
    ASSERT_EQ(machine.contents(shared), "a of the product\n");
    const std::string log = machine.contents(e2e::kSectionsLog);
    const std::string over = "FILE\tOVER\t" + shared;
    const size_t first = log.find(over);
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(log.find(over, first + over.size()), std::string::npos) << "the place is saved twice:\n" << log;
    const std::string command = machine.registeredCommand();
    ASSERT_NE(command, "");
    const SectionsMachine::Removal removal = machine.uninstall(command + " -auto -gui=0 -debug=1");
    ASSERT_EQ(removal.parent, 0) << removal.out;
    ASSERT_EQ(removal.child, 0) << removal.out << machine.debugLogs();
    EXPECT_EQ(machine.contents(shared), users);
    EXPECT_EQ(fs::status(machine.native(shared)).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string left;
    for (const std::string& text : machine.unexpectedDifferences(before, machine.snapshot("after"))) left += text;
    EXPECT_EQ(left, "") << machine.debugLogs();
}

// A destination folder so long that the product's longest file path is as long as a path may be
// (docs/limits.md): every level is made, every file installed, and the uninstall command removes
// it all. (Without the text-file modification, whose source path in the folder has a limit of
// its own, 511.)
TEST_F(GivenBack, ADestinationFolderAsLongAsAPathMayBeIsInstalledAndRemoved) {
    std::string description = descriptionWithEmptyFiles();
    const size_t modifications = description.find("  <ModifyFiles>");
    const std::string end = "</ModifyFiles>\n";
    description.erase(modifications, description.find(end) + end.size() - modifications);
    const std::string command = "<UninstallCmd>[SHELL/PROGRAM_FILES]\\Ostra E2E\\uninstall.exe</UninstallCmd>";
    description.replace(description.find(command), command.size(),
                        "<UninstallCmd>[INSTALL_DIR]\\uninstall.exe</UninstallCmd>");
    SectionsMachine machine;
    ASSERT_TRUE(machine.useInstaller(description, productFilesWithEmptyFiles()));
    machine.prepare();
    const std::string before = machine.snapshot("before");
    const std::string deepest = "\\doc\\readme.txt";
    std::string folder = "C:\\Program Files\\Ostra E2E";
    while (folder.size() + 1 + 200 + deepest.size() <= 1559) folder += "\\" + std::string(200, 'l');
    folder += "\\" + std::string(1559 - deepest.size() - folder.size() - 1, 'm');
    ASSERT_EQ(folder.size() + deepest.size(), 1559u);

    const e2e::ProgramRun installed = machine.install({"-auto", "-gui=0", "-VARIABLE_INSTALL_DIR=" + folder});
    ASSERT_EQ(installed.code, 0) << installed.out << machine.debugLogs();
    EXPECT_EQ(machine.contents(folder + deepest), "Ostra E2E\r\nRead me first.\r\n");
    EXPECT_TRUE(fs::is_regular_file(machine.native(folder + "\\bin\\app.exe")));

    const std::string registered = machine.registeredCommand();
    ASSERT_EQ(registered.rfind("\"" + folder + "\\uninstall.exe\" ", 0), 0u) << registered;
    const SectionsMachine::Removal removal = machine.uninstall(registered + " -auto -gui=0 -debug=1");
    ASSERT_EQ(removal.parent, 0) << removal.out;
    ASSERT_EQ(removal.child, 0) << removal.out << machine.debugLogs();
    EXPECT_FALSE(fs::exists(machine.native("C:\\Program Files\\Ostra E2E")));
    std::string left;
    for (const std::string& text : machine.unexpectedDifferences(before, machine.snapshot("after"))) left += text;
    EXPECT_EQ(left, "") << machine.debugLogs();
}

}  // namespace
