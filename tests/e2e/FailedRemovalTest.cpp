// Removals that fail, as a user meets them with the packed installer: a file the uninstall
// command cannot delete keeps the road to finish the removal (the entry, the uninstaller, the
// action log and the backup), and the same command run again once the cause is gone leaves the
// machine as it was; an action log cut inside its variables is refused and changes nothing; an
// unattended run that fails on a full disk says why on its standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "host/Security.h"

namespace fs = std::filesystem;

namespace {

using e2e::SectionsMachine;

// Sets or clears the immutable attribute of a file, which keeps even an administrator from
// deleting it; false, with the reason, where the file system or the process cannot.
bool setImmutable(const std::string& path, bool on, std::string& reason) {
    const std::string command = std::string("chattr ") + (on ? "+i " : "-i ") + "-- " + ostra_test::shellQuote(path) +
                                " 2>/dev/null";
    if (std::system(command.c_str()) == 0) return true;
    reason = "the immutable attribute cannot be set here (chattr " + std::string(on ? "+i" : "-i") + " failed)";
    return false;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FailedRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> wrapper;
        std::string reason;
        if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
        ASSERT_TRUE(machine_.useInstaller(e2e::sectionsDescription(), e2e::sectionsProductFiles()));
        machine_.prepare();
        before_ = machine_.snapshot("before");
        const e2e::ProgramRun installed = machine_.install({"-auto", "-gui=0"});
        ASSERT_EQ(installed.code, 0) << installed.out << machine_.debugLogs();
        command_ = machine_.registeredCommand();
        ASSERT_NE(command_, "");
    }

    SectionsMachine machine_;
    std::string before_;
    std::string command_;
};

TEST_F(FailedRemoval, AFileThatCannotBeDeletedKeepsTheRoadAndTheSameCommandFinishesTheRemoval) {
    const std::string held = machine_.native("C:\\Program Files\\Ostra E2E\\bin\\core.dll");
    std::string reason;
    if (!setImmutable(held, true, reason)) GTEST_SKIP() << reason;
    const SectionsMachine::Removal failed = machine_.uninstall(command_ + " -auto -gui=0 -debug=1");
    std::string reasonOff;
    ASSERT_TRUE(setImmutable(held, false, reasonOff)) << reasonOff;
    const std::string firstLogs = machine_.debugLogs();
    EXPECT_EQ(failed.parent, 0) << failed.out << firstLogs;
    EXPECT_NE(failed.child, 0) << failed.out << firstLogs;
    // The entry, the uninstaller it runs, the log, the backup and the description are all there.
    EXPECT_EQ(machine_.registeredCommand(), command_);
    for (const char* name : {"uninstall.exe", "install.log", "install.bak", "uninstall.xml", "bin\\core.dll"})
        EXPECT_TRUE(fs::exists(machine_.native(std::string(e2e::kSectionsFolder) + "\\" + name))) << name;
    EXPECT_TRUE(contains(failed.out + firstLogs, "FAILED to delete C:\\Program Files\\Ostra E2E\\bin\\core.dll ("))
        << failed.out << firstLogs;
    EXPECT_TRUE(contains(failed.out, "The removal is incomplete; running the uninstall command again finishes it."))
        << failed.out;
    EXPECT_TRUE(contains(firstLogs, "The uninstall entry of Ostra E2E 1.0 stays: the removal is incomplete"))
        << firstLogs;

    // The cause gone, the same command finishes it: what the first run undid already is no
    // failure.
    const SectionsMachine::Removal finished = machine_.uninstall(command_ + " -auto -gui=0 -debug=1");
    const std::string logs = machine_.debugLogs();
    EXPECT_EQ(finished.parent, 0) << finished.out << logs;
    EXPECT_EQ(finished.child, 0) << finished.out << logs;
    EXPECT_EQ(machine_.unexpectedDifferences(before_, machine_.snapshot("finished")), std::vector<std::string>())
        << finished.out << logs;
    EXPECT_TRUE(contains(logs, "is gone already")) << logs;
}

TEST_F(FailedRemoval, AnActionLogCutInsideItsVariablesIsRefusedAndChangesNothing) {
    const std::string log = machine_.contents(e2e::kSectionsLog);
    // The variables block: its count line, then its variable lines up to the first record.
    const size_t count = log.find("NUMVARS\t");
    ASSERT_NE(count, std::string::npos);
    const size_t firstVariable = log.find('\n', count) + 1;
    size_t end = firstVariable;
    while (log.compare(end, 4, "VAR\t") == 0) end = log.find('\n', end) + 1;
    ASSERT_GT(end, firstVariable + 1) << log.substr(0, 400);
    struct Case {
        const char* what;
        std::string kept;
    } cases[] = {
        {"the last variable line without its line end", log.substr(0, end - 2)},
        {"fewer variable lines than announced", log.substr(0, log.find('\n', firstVariable) + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SectionsMachine machine;
        machine.copyFrom(machine_);
        ostra_test::writeNativeFile(machine.native(e2e::kSectionsLog), c.kept);
        const std::string installed = machine.snapshot("installed");
        const SectionsMachine::Removal removal = machine.uninstall(command_ + " -auto -gui=0 -debug=1");
        const std::string output = removal.out + machine.debugLogs();
        EXPECT_EQ(removal.parent, 0) << output;
        EXPECT_NE(removal.child, 0) << output;
        // The log the child reads is its own copy of the product's.
        EXPECT_TRUE(contains(output, " is cut off inside its variables block; nothing was changed.")) << output;
        EXPECT_EQ(machine.unexpectedDifferences(installed, machine.snapshot("after")), std::vector<std::string>())
            << output;
    }
}

// A product folder on a file system of 256 KB, where a file of a megabyte does not fit: the run
// fails, and its standard error names the file and the system's reason, as its debug log does.
TEST(FullDisk, AnUnattendedRunThatFailsSaysWhyOnItsStandardError) {
    if (!host::isAdministrator()) GTEST_SKIP() << "mounting a small file system needs an administrator";
    e2e::InstallerRun run;
    const std::string folder = run.machineRoot() + "/drive_c/Program Files/End To End";
    fs::create_directories(folder);
    const std::string probe = "unshare --mount sh -c " +
                              ostra_test::shellQuote("mount -t tmpfs -o size=256k tmpfs \"$0\"") + " " +
                              ostra_test::shellQuote(folder) + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "a tmpfs cannot be mounted here (unshare --mount)";
    const char product[] = R"(
  <Installation><Uninstall>
    <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
    <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
  </Uninstall></Installation>
  <FileSets><FileSet Name="main">
    <FN Dest="[INSTALL_DIR]" Alias="readme">readme.txt</FN>
    <FN Dest="[INSTALL_DIR]" Alias="big">big.bin</FN>
  </FileSet></FileSets>
)";
    ASSERT_TRUE(run.pack(e2e::description("<Welcome/><CopyProgress/><Finish Special=\"Finish\"/>", product),
                         R"(, "product_files": [{"alias": "readme", "text": "Read me\r\n"},
  {"alias": "big", "generate": {"size": 1048576, "kind": "random", "seed": 5}}])"));
    const std::vector<std::string> mounted = {
        "unshare", "--mount", "sh", "-c", "mount -t tmpfs -o size=256k tmpfs \"$0\" && shift && exec \"$@\"", folder,
        "--"};
    for (const char* quiet : {"-quiet=0", "-quiet=1"}) {
        SCOPED_TRACE(quiet);
        const e2e::Outcome outcome = run.run({"-auto", "-debug=1", quiet}, mounted);
        EXPECT_NE(outcome.code, 0) << outcome.out << outcome.err;
        const std::string line =
            "FAILED to Create C:\\Program Files\\End To End\\big.bin: (112) There is not enough space on the disk.";
        EXPECT_TRUE(contains(outcome.err, "The installation failed:\n")) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, line)) << outcome.err;
        EXPECT_TRUE(contains(run.debugLog(), line)) << run.debugLog();
    }
}

}  // namespace
