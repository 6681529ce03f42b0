// The product of every section and the product of files alone, as the end-to-end tests of the
// sections install them.
#include <string>

#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "SharedFiles.h"
#include "common/ShellQuote.h"

namespace e2e {

namespace {

// The installed uninstaller: the built executable (stripped of its debugging sections).
std::string executableEntry(const std::string& alias, const std::string& path) {
    // Both strings go into the JSON as they stand, so neither may hold a quote or a backslash. The
    // object has no comma after it; the callers add one before the next entry.
    return "{\"alias\": \"" + alias + "\", \"file\": \"" + path + "\"}";
}

// A program of a few bytes that runs the stripped executable with its arguments: the small
// product's uninstaller, which every run of a sweep writes or sets aside.
const std::string& smallUninstaller() {
    // Shared, as the setups that pack it are: a file of each process's own would make each
    // process's description another one.
    static const std::string path = sharedText(
        "small-uninstaller", "#!/bin/sh\nexec " + ostra_test::shellQuote(strippedConsoleExecutable()) + " \"$@\"\n");
    // The exec makes the executable take the shell's place, so its exit code is what the caller
    // gets, and "$@" keeps arguments with spaces whole. The path is worked out at the first call
    // and kept; if the file could not be written, it stays empty for the rest of the process.
    return path;
}

// Opens the root element and leaves it open, so a description that starts with this text has to
// end with one that closes it, as kDialogs does. The two upgrade descriptions look for the
// MinorVersion element exactly as it is spelled here.
const char kHead[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc>
    <Fullname>Ostra E2E 1.0</Fullname><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion>
    <Website>https://www.ostra.example/e2e</Website>
  </ProductDesc>)";

// INSTALL_DIR is what the sections below build their paths from. USER_NAME is named in the text of
// settings.cfg, which the full product installs with ExpandVarsInFile.
const char kValues[] = R"(
  <DefValues>
    <Value Name="INSTALL_DIR" DataType="value">C:\Program Files\Ostra E2E</Value>
    <Value Name="USER_NAME" DataType="value">Tester</Value>
  </DefValues>)";

// Stands inside an Installation element that each description opens and closes itself. The folder
// is spelled out here instead of taken from INSTALL_DIR, so a change of that value has to be made
// here too, or the command no longer names the uninstall.exe that the file set installs.
const char kUninstall[] = R"(
    <Uninstall>
      <UninstallCmd>[SHELL/PROGRAM_FILES]\Ostra E2E\uninstall.exe</UninstallCmd>
      <InstallLogFile>[SHELL/PROGRAM_FILES]\Ostra E2E\install.log</InstallLogFile>
      <InstallBackupFile>[SHELL/PROGRAM_FILES]\Ostra E2E\install.bak</InstallBackupFile>
      <UninstallXmlFile>[SHELL/PROGRAM_FILES]\Ostra E2E\uninstall.xml</UninstallXmlFile>
    </Uninstall>)";

// Each alias here needs an entry in sectionsProductFiles, except "optional", which has none and is
// marked OkIfMissing. ModifyFiles takes its text from the patch.txt that the file set installs.
// upgradeDescription searches for the opening Shortcuts line with its indentation and line end, so
// its layout matters.
const char kSections[] = R"(
  <FileSets>
    <FileSet Name="main">
      <FN Dest="[INSTALL_DIR]" Alias="uninstall">uninstall.exe</FN>
      <FN Dest="[INSTALL_DIR]\bin" Alias="app">app.exe</FN>
      <FN Dest="[INSTALL_DIR]\bin" Alias="core">core.dll</FN>
      <FN Dest="[INSTALL_DIR]\doc" Alias="readme">readme.txt</FN>
      <FN Dest="[INSTALL_DIR]\doc" Alias="licence">licence.txt</FN>
      <FN Dest="[INSTALL_DIR]\doc\en" Alias="guide">guide.txt</FN>
      <FN Dest="[INSTALL_DIR]\data" Alias="table">table.bin</FN>
      <FN Dest="[INSTALL_DIR]" Alias="settings" ExpandVarsInFile="">settings.cfg</FN>
      <FN Dest="[INSTALL_DIR]" Alias="patch">patch.txt</FN>
      <FN Dest="[INSTALL_DIR]" Alias="notes" Log="Uninstall;Cleanup">notes.txt</FN>
      <FN Dest="[INSTALL_DIR]" Alias="optional" OkIfMissing="">optional.txt</FN>
      <FN Dest="C:\Shared" Alias="common" BackupExisting="">common.dll</FN>
      <FN Dest="C:\Shared" Alias="same" BackupExisting="">same.txt</FN>
    </FileSet>
  </FileSets>
  <Environment>
    <Append VarName="PATH" IsPath="1">[INSTALL_DIR]\bin</Append>
    <Insert VarName="PATH">[INSTALL_DIR]\tools</Insert>
    <Append VarName="PATH" IsPath="1">C:\Tools\t3</Append>
    <Replace VarName="OSTRA_E2E_HOME">[INSTALL_DIR]</Replace>
    <Replace VarName="OSTRA_BIG">small</Replace>
  </Environment>
  <IniFiles>
    <Add FileName="C:\Windows\ostra.ini" Section="Main" Key="b">new</Add>
    <Add FileName="C:\Windows\ostra.ini" Section="Main" Key="home">[INSTALL_DIR]</Add>
  </IniFiles>
  <ModifyFiles>
    <File Path="C:\Windows\system.cfg" Command="AddAfter">[INSTALL_DIR]\patch.txt</File>
  </ModifyFiles>
  <Shortcuts>
    <Add Type="File" Dest="C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Ostra E2E"
         Target="[INSTALL_DIR]\bin\app.exe" Arguments="-start" StartPath="[INSTALL_DIR]"
         Description="Ostra E2E" Details="ElevateUser">Ostra E2E.lnk</Add>
    <Add Type="Uninstall" Dest="C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Ostra E2E">Uninstall Ostra E2E.lnk</Add>
    <Add Type="URL" Dest="C:\Users\Public\Desktop" Target="www.ostra.example/e2e">Ostra E2E Website.url</Add>
  </Shortcuts>
  <Firewall>
    <Port Port="8080">E2E Web</Port>
    <Port Port="9090" Protocol="UDP">E2E Discovery</Port>
    <Port Port="7070" Protocol="TCP">E2E Pre</Port>
    <Application Target="[INSTALL_DIR]\bin\app.exe">Ostra E2E</Application>
  </Firewall>
  <AdditionalInstall>
    <Registry>
      <AddKey Place="HKEY_LOCAL_MACHINE" Path="SOFTWARE\Ostra E2E\Settings"/>
      <AddValue Place="HKEY_LOCAL_MACHINE" Path="SOFTWARE\Ostra E2E" Value="Home" Expand="1">[INSTALL_DIR]</AddValue>
      <AddValue Place="HKEY_LOCAL_MACHINE" Path="SOFTWARE\Ostra E2E" Value="Name" Type="REG_SZ">Ostra E2E</AddValue>
      <AddValue Place="HKEY_LOCAL_MACHINE" Path="SOFTWARE\Ostra E2E" Value="Count" Type="REG_DWORD">2a</AddValue>
      <AddValue Place="HKEY_LOCAL_MACHINE" Path="SOFTWARE\Ostra E2E" Value="Blob" Type="REG_BINARY">00ff10</AddValue>
      <AddValue Place="HKEY_LOCAL_MACHINE" Path="SOFTWARE\Shared" Value="Path2" Expand="1">[INSTALL_DIR]</AddValue>
    </Registry>
  </AdditionalInstall>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.*</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>)";

// Names a file, a folder and a variable that no section of these products installs, so something
// else has to make them before their cleanup can be seen. Like kUninstall it belongs inside
// Installation.
const char kCleanup[] = R"(
    <Cleanup>
      <Add><File>[INSTALL_DIR]\cache.dat</File><Dir>[INSTALL_DIR]\cache</Dir><EnvironmentVar>OSTRA_E2E_CACHE</EnvironmentVar></Add>
    </Cleanup>)";

// Closes the root element that kHead opened. Welcome directly followed by CopyProgress occurs
// once, in the installation's list; the upgrades search for the two lines together because
// CopyProgress alone stands in the uninstallation's list as well.
const char kDialogs[] = R"(
  <Dialogs>
    <Welcome/>
    <CopyProgress/>
    <PostInstall/>
    <RegisterApplication/>
    <Finish Special="Finish"/>
    <BadFinish/>
  </Dialogs>
  <UninstallDialogs>
    <CopyProgress/>
    <UnregisterApplication/>
    <Finish Special="Finish"/>
    <BadFinish/>
  </UninstallDialogs>
</OstraGroupInstallation>
)";

}  // namespace

// The full description of version 1.0. Its parts are joined in the order of the document, and
// kUninstall and kCleanup share the one Installation element.
std::string sectionsDescription() {
    return std::string(kHead) + controlVariables() + kValues + "\n  <Installation>" + kUninstall + kCleanup +
           "\n  </Installation>" + kSections + kDialogs;
}

std::string sectionsProductFiles() {
    // In the raw string \r\n remains four characters, the JSON escapes for a line end, and does
    // not become a line end here. The result is a run of objects without the brackets of a list,
    // so it has to be placed inside one. Entries are tied to the file set by alias, and "licence"
    // refers to "readme" instead of carrying a text.
    return executableEntry("uninstall", strippedConsoleExecutable()) + R"(,
  {"alias": "app", "file": "/bin/true"},
  {"alias": "core", "generate": {"size": 40000, "kind": "random", "seed": 7}},
  {"alias": "readme", "text": "Ostra E2E\r\nRead me first.\r\n"},
  {"alias": "licence", "duplicate_of": "readme"},
  {"alias": "guide", "generate": {"size": 12000, "kind": "text", "seed": 3}},
  {"alias": "table", "generate": {"size": 300000, "kind": "zero"}},
  {"alias": "settings", "text": "home=[INSTALL_DIR]\r\nuser=[USER_NAME]\r\n"},
  {"alias": "patch", "text": "1\r\n[System]\r\n1\r\nostra=1\r\n"},
  {"alias": "notes", "text": "notes\r\n"},
  {"alias": "common", "text": "the common library of Ostra E2E\n"},
  {"alias": "same", "text": "shared text\r\n"})";
}

// Version 1.1 is made by editing copies of version 1.0's texts, so the two differ just where an
// edit is made. A search that finds nothing gives npos, and replace then throws std::out_of_range,
// so a constant whose layout has changed stops the test instead of passing version 1.0 off as the
// upgrade.
std::string upgradeDescription() {
    std::string sections = kSections;
    const std::string shortcuts = "  <Shortcuts>\n";
    // This symbolic link is the one entry that the sections gain over version 1.0. It is put ahead
    // of the product's own shortcuts.
    sections.replace(sections.find(shortcuts), shortcuts.size(),
                     shortcuts + "    <Add Type=\"Symlink\" Dest=\"C:\\ProgramData\" Target=\"C:\\Windows\">never</Add>\n");
    std::string dialogs = kDialogs;
    const std::string copy = "    <Welcome/>\n    <CopyProgress/>\n";
    // Uninstall has to stand before CopyProgress, so that the old version goes before the new
    // files come. RevertInstallation stands after it and is conditional on INSTALL_ERROR being 1.
    dialogs.replace(dialogs.find(copy), copy.size(),
                    "    <Welcome/>\n    <Uninstall/>\n    <CopyProgress/>\n"
                    "    <RevertInstallation Condition=\"'[INSTALL_ERROR]'=='1'\"/>\n");
    std::string head = kHead;
    const std::string minor = "<MinorVersion>0</MinorVersion>";
    // Just the minor number changes: the full name still reads "Ostra E2E 1.0" and the folder is
    // the same, so the upgrade is installed over the older version.
    head.replace(head.find(minor), minor.size(), "<MinorVersion>1</MinorVersion>");
    return head + controlVariables() + kValues + "\n  <Installation>" + kUninstall + kCleanup + "\n  </Installation>" +
           sections + dialogs;
}

std::string upgradeProductFiles() {
    std::string files = sectionsProductFiles();
    // The backslashes are doubled because the text searched holds the escapes themselves, not line
    // ends. The readme grows from 27 bytes to 31 when installed, so a revert that left the new one
    // in place would show in a comparison of bytes.
    const std::string readme = "Ostra E2E\\r\\nRead me first.\\r\\n";
    files.replace(files.find(readme), readme.size(), "Ostra E2E 1.1\\r\\nRead me first.\\r\\n");
    return files;
}

// The product of every section made small: few files (the uninstaller, a program, a text, the
// modification's source and a shared library over the user's) and one change of each section.
std::string smallSectionsDescription(const std::string& dialogs) {
    // An empty dialogs argument means kDialogs. A text given instead follows UninstallWildcards
    // directly, so it has to supply all that remains of the document, the closing root tag
    // included. The five aliases are those of smallSectionsProductFiles, and one added here needs
    // an entry there.
    return std::string(kHead) + controlVariables() + kValues + "\n  <Installation>" + kUninstall + kCleanup +
           "\n  </Installation>" + R"(
  <FileSets>
    <FileSet Name="main">
      <FN Dest="[INSTALL_DIR]" Alias="uninstall">uninstall.exe</FN>
      <FN Dest="[INSTALL_DIR]\bin" Alias="app">app.exe</FN>
      <FN Dest="[INSTALL_DIR]\doc" Alias="readme">readme.txt</FN>
      <FN Dest="[INSTALL_DIR]" Alias="patch">patch.txt</FN>
      <FN Dest="C:\Shared" Alias="common" BackupExisting="">common.dll</FN>
    </FileSet>
  </FileSets>
  <Environment>
    <Append VarName="PATH" IsPath="1">[INSTALL_DIR]\bin</Append>
    <Replace VarName="OSTRA_E2E_HOME">[INSTALL_DIR]</Replace>
  </Environment>
  <IniFiles>
    <Add FileName="C:\Windows\ostra.ini" Section="Main" Key="b">new</Add>
  </IniFiles>
  <ModifyFiles>
    <File Path="C:\Windows\system.cfg" Command="AddAfter">[INSTALL_DIR]\patch.txt</File>
  </ModifyFiles>
  <Shortcuts>
    <Add Type="File" Dest="C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Ostra E2E"
         Target="[INSTALL_DIR]\bin\app.exe">Ostra E2E.lnk</Add>
  </Shortcuts>
  <Firewall>
    <Port Port="8080">E2E Web</Port>
  </Firewall>
  <AdditionalInstall>
    <Registry>
      <AddValue Place="HKEY_LOCAL_MACHINE" Path="SOFTWARE\Ostra E2E" Value="Home" Expand="1">[INSTALL_DIR]</AddValue>
    </Registry>
  </AdditionalInstall>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.*</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>)" + (dialogs.empty() ? std::string(kDialogs) : dialogs);
}

std::string smallSectionsProductFiles(const std::string& readme) {
    // The readme is placed between JSON quotes unchanged, so the caller writes a line end as the
    // escape \n and must escape any quote. The program is a script of one line here, not a copy of
    // /bin/true.
    return executableEntry("uninstall", smallUninstaller()) + R"(,
  {"alias": "app", "text": "#!/bin/sh\n"},
  {"alias": "readme", "text": ")" + readme + R"("},
  {"alias": "patch", "text": "1\r\n[System]\r\n1\r\nostra=1\r\n"},
  {"alias": "common", "text": "the common library of Ostra E2E\n"})";
}

std::string smallUpgradeDescription() {
    std::string head = kHead;
    const std::string minor = "<MinorVersion>0</MinorVersion>";
    head.replace(head.find(minor), minor.size(), "<MinorVersion>1</MinorVersion>");
    std::string small = smallSectionsDescription();
    // The description begins with kHead, so replacing that many characters from position 0
    // exchanges the head and touches nothing after it.
    small.replace(0, std::string(kHead).size(), head);
    const std::string copy = "    <Welcome/>\n    <CopyProgress/>\n";
    // Unlike upgradeDescription this adds no RevertInstallation, so the dialogs of this upgrade
    // ask for the removal of the old version but for no revert.
    small.replace(small.find(copy), copy.size(), "    <Welcome/>\n    <Uninstall/>\n    <CopyProgress/>\n");
    return small;
}

std::string filesOnlyDescription() {
    // kCleanup and the sections that change the machine's settings are left out; files and the
    // wildcards for the uninstaller's own files remain. C:\Shared receives both the first and the
    // last file of the set, with the files of INSTALL_DIR between them.
    return std::string(kHead) + controlVariables() + kValues + "\n  <Installation>" + kUninstall +
           "\n  </Installation>" + R"(
  <FileSets>
    <FileSet Name="main">
      <FN Dest="C:\Shared" Alias="a">a.dll</FN>
      <FN Dest="[INSTALL_DIR]" Alias="uninstall">uninstall.exe</FN>
      <FN Dest="[INSTALL_DIR]" Alias="readme">readme.txt</FN>
      <FN Dest="[INSTALL_DIR]\doc" Alias="guide">guide.txt</FN>
      <FN Dest="C:\Shared" Alias="common" BackupExisting="">common.dll</FN>
    </FileSet>
  </FileSets>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.*</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>)" + kDialogs;
}

std::string filesOnlyProductFiles() {
    // The order differs from that of the file set, which does no harm because the aliases join the
    // two. This product packs the stripped executable itself, not the small script.
    return executableEntry("uninstall", strippedConsoleExecutable()) + R"(,
  {"alias": "readme", "text": "Ostra E2E\r\nRead me first.\r\n"},
  {"alias": "guide", "generate": {"size": 12000, "kind": "text", "seed": 3}},
  {"alias": "common", "text": "the common library of Ostra E2E\n"},
  {"alias": "a", "text": "a.dll of Ostra E2E\n"})";
}

}  // namespace e2e
