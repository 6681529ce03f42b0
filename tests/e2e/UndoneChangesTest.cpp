// What a user meets when the product's changes are undone after they touched them, or when a
// place of the installation is no absolute path: an INI file the user deleted is undone already,
// the INI files and the list variables the installation made go with it, a file the user added
// to stays, and an installation whose folder would be the working directory's changes nothing.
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

const char kHead[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc><Fullname>Ostra E2E 1.0</Fullname><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>)";

// The product's folder comes from the value given; the rest is the same for every case.
std::string product(const std::string& folder) {
    return std::string(kHead) + e2e::controlVariables() + R"(
  <DefValues>
    <Value Name="INSTALL_DIR" DataType="value">)" + folder + R"(</Value>
  </DefValues>
  <Installation><Uninstall>
    <UninstallCmd>[INSTALL_DIR]\uninstall.exe</UninstallCmd>
    <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
    <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
  </Uninstall></Installation>
  <FileSets><FileSet Name="main">
    <FN Dest="[INSTALL_DIR]" Alias="uninstall">uninstall.exe</FN>
    <FN Dest="[INSTALL_DIR]" Alias="readme">readme.txt</FN>
  </FileSet></FileSets>
  <IniFiles>
    <Add FileName="C:\Windows\ostra-made.ini" Section="Main" Key="Dir">[INSTALL_DIR]</Add>
    <Add FileName="C:\Windows\ostra-made.ini" Section="Other" Key="Mode">fast</Add>
    <Add FileName="C:\Windows\ostra-added.ini" Section="Main" Key="Dir">[INSTALL_DIR]</Add>
    <Add FileName="C:\Windows\user.ini" Section="Main" Key="Dir">[INSTALL_DIR]</Add>
    <Add FileName="[INSTALL_DIR]\conf.ini" Section="Main" Key="Dir">[INSTALL_DIR]</Add>
  </IniFiles>
  <Environment>
    <Append VarName="OSTRA_UNDO_PATH">[INSTALL_DIR]\bin</Append>
    <Insert VarName="OSTRA_UNDO_LIST">[INSTALL_DIR]\lib</Insert>
  </Environment>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.log</File>
    <File Dest="[INSTALL_DIR]">install.bak</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>
  <Dialogs><CopyProgress/><PostInstall/><RegisterApplication/><Finish Special="Finish"/></Dialogs>
  <UninstallDialogs><CopyProgress/><UnregisterApplication/><Finish Special="Finish"/></UninstallDialogs>
</OstraGroupInstallation>
)";
}

std::string productFiles() {
    return "{\"alias\": \"uninstall\", \"file\": \"" + e2e::strippedConsoleExecutable() +
           "\"}, {\"alias\": \"readme\", \"text\": \"Read me\\r\\n\"}";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The machine's folders that the product writes into, and an INI file of the user's.
void prepareMachine(SectionsMachine& machine) {
    fs::create_directories(machine.native("C:\\Program Files\\Common Files"));
    ostra_test::writeNativeFile(machine.native("C:\\Windows\\user.ini"), "[Main]\r\nkeep=1\r\n");
}

// The differences from the snapshot but for what a removal leaves by design, and the registry's
// own files, which the first change of a key makes (the keys are compared one by one).
std::vector<std::string> unexpected(SectionsMachine& machine, const std::string& before, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& [id, text] : machine.differences(before, machine.snapshot(name)))
        if (!e2e::staysAfterRemoval(id) && id != "registry" && id.rfind("registry/", 0) != 0) found.push_back(text);
    return found;
}

TEST(UndoneChanges, TheRemovalTakesTheIniFilesAndVariablesItMadeAndPassesOverAFileTheUserDeleted) {
    std::vector<std::string> wrapper;
    std::string reason;
    if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    SectionsMachine machine;
    ASSERT_TRUE(machine.useInstaller(product("C:\\Program Files\\Ostra E2E"), productFiles()));
    prepareMachine(machine);
    const std::string before = machine.snapshot("before");
    const e2e::ProgramRun installed = machine.install({"-auto", "-gui=0"});
    ASSERT_EQ(installed.code, 0) << installed.out << machine.debugLogs();
    EXPECT_EQ(machine.contents("C:\\Windows\\ostra-made.ini"),
              "[Main]\r\nDir=C:\\Program Files\\Ostra E2E\r\n[Other]\r\nMode=fast\r\n");

    // The user deletes the product's own INI file and adds a section to another the
    // installation made.
    fs::remove(machine.native("C:\\Program Files\\Ostra E2E\\conf.ini"));
    const std::string added = machine.native("C:\\Windows\\ostra-added.ini");
    ostra_test::writeNativeFile(added, ostra_test::readNativeFile(added).value_or("") + "[Mine]\r\nx=1\r\n");

    const SectionsMachine::Removal removal = machine.uninstall(machine.registeredCommand() + " -auto -quiet=0 -gui=0 -debug=1");
    const std::string logs = machine.debugLogs();
    EXPECT_EQ(removal.parent, 0) << removal.out << logs;
    EXPECT_EQ(removal.child, 0) << removal.out << logs;
    EXPECT_TRUE(contains(logs, "The INI file C:\\Program Files\\Ostra E2E\\conf.ini is gone already")) << logs;
    EXPECT_TRUE(contains(removal.out, "Delete C:\\Windows\\ostra-made.ini")) << removal.out;
    EXPECT_EQ(machine.contents("C:\\Windows\\user.ini"), "[Main]\r\nkeep=1\r\n");
    EXPECT_EQ(machine.contents("C:\\Windows\\ostra-added.ini"), "[Main]\r\n[Mine]\r\nx=1\r\n");
    // The variables the append and the insertion made are gone; the file the user added to is
    // all that differs.
    const std::vector<std::string> left = unexpected(machine, before, "removed");
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left) << removal.out << logs;
    EXPECT_EQ(left[0].rfind("added: drive_c/Windows/ostra-added.ini\t", 0), 0u) << left[0];
}

// A folder variable that the description or the command line gives as no absolute path: the run
// is refused, naming the variable and its value, before the first change; nothing is written
// below the working directory, nor on the machine.
TEST(UndoneChanges, AFolderThatIsNoAbsolutePathIsRefusedBeforeAnyChange) {
    std::vector<std::string> wrapper;
    std::string reason;
    if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    struct Case {
        const char* what;
        const char* folder;
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {"a shell folder the value type does not expand", "[SHELL/ProgramFiles]\\Ostra E2E", {},
         "The folder variable INSTALL_DIR names no place of this machine for the uninstaller: "
         "[SHELL/ProgramFiles]\\Ostra E2E (not a path of this machine: it names no drive and no root)"},
        {"a relative folder from the command line", "C:\\Program Files\\Ostra E2E",
         {"-VARIABLE_INSTALL_DIR=Tools\\Ostra"},
         "The folder variable INSTALL_DIR names no place of this machine for the uninstaller: Tools\\Ostra "
         "(not a path of this machine: it names no drive and no root)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SectionsMachine machine;
        ASSERT_TRUE(machine.useInstaller(product(c.folder), productFiles()));
        prepareMachine(machine);
        const std::string before = machine.snapshot("before");
        std::vector<std::string> arguments = {"-auto", "-gui=0", "-debug=1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const e2e::ProgramRun run = machine.install(arguments);
        const std::string logs = machine.debugLogs();
        EXPECT_NE(run.code, 0) << run.out << logs;
        EXPECT_TRUE(contains(run.out, c.named)) << run.out;
        EXPECT_TRUE(contains(logs, c.named)) << logs;
        // The working directory holds the setup and the answer file the run wrote beside it.
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(machine.installerFolder())) {
            const std::string name = entry.path().filename().string();
            if (name != "setup" && name != "config.xml") written.push_back(name);
        }
        EXPECT_EQ(written, std::vector<std::string>());
        EXPECT_EQ(unexpected(machine, before, "refused"), std::vector<std::string>()) << run.out << logs;
    }
}

}  // namespace
