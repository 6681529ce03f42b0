// Where an installation writes, as a user meets it: the folder a command line gives is a path of
// the machine (on one of its drives, whatever form names it) or is refused with the path and the
// reason before any change; nothing outside the machine root changes either way. The files and
// folders the installation makes have their modes whatever the umask, and an uninstallation
// refuses a file of the installation that someone else could have written, running nothing of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "common/Unprivileged.h"
#include "machinetool/SnapshotDiff.h"

namespace fs = std::filesystem;

namespace {

using e2e::SectionsMachine;

// The product: a runnable uninstaller, a read-me and a folder of notes, an INI file of its own,
// and its action log, backup and description copy in its folder. The more elements go at the end.
std::string product(const std::string& more = "") {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc><Fullname>Ostra E2E 1.0</Fullname><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>)") +
           e2e::controlVariables() + R"(
  <DefValues>
    <Value Name="INSTALL_DIR" DataType="value" UseOld="1">C:\Program Files\Ostra E2E</Value>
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
    <FN Dest="[INSTALL_DIR]\data" Alias="notes">notes.txt</FN>
  </FileSet></FileSets>
  <IniFiles>
    <Add FileName="[INSTALL_DIR]\conf.ini" Section="Main" Key="Dir">[INSTALL_DIR]</Add>
  </IniFiles>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.log</File>
    <File Dest="[INSTALL_DIR]">install.bak</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>
  <Dialogs><CopyProgress/><PostInstall/><RegisterApplication/><Finish Special="Finish"/></Dialogs>
  <UninstallDialogs><CopyProgress/><UnregisterApplication/><Finish Special="Finish"/></UninstallDialogs>
)" + more + R"(
</OstraGroupInstallation>
)";
}

std::string productFiles() {
    return "{\"alias\": \"uninstall\", \"file\": \"" + e2e::strippedConsoleExecutable() +
           "\"}, {\"alias\": \"readme\", \"text\": \"Read me\\r\\n\"}, {\"alias\": \"notes\", \"text\": \"Notes\\r\\n\"}";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The native path of a drive path of the machine ("D:\x" is <root>/drive_d/x).
std::string nativeOf(const SectionsMachine& machine, const std::string& enginePath) {
    std::string path = machine.root() + "/drive_" + static_cast<char>(std::tolower(enginePath[0])) + "/";
    for (size_t i = 3; i < enginePath.size(); ++i) path += enginePath[i] == '\\' ? '/' : enginePath[i];
    return path;
}

// The differences from the snapshot but for what a removal leaves by design and the registry's own
// files, which the first change of a key makes (the keys are compared one by one).
std::vector<std::string> unexpected(SectionsMachine& machine, const std::string& before, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& [id, text] : machine.differences(before, machine.snapshot(name)))
        if (!e2e::staysAfterRemoval(id) && id != "registry" && id.rfind("registry/", 0) != 0) found.push_back(text);
    return found;
}

// What a folder outside the machine holds: every entry below it with its kind and bytes, or, not
// deep, only the names in it (less those that start with one of the prefixes left out).
std::map<std::string, std::string> outside(const std::string& folder, bool deep,
                                           const std::vector<std::string>& leftOut = {}) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    auto note = [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().lexically_relative(folder).string();
        for (const std::string& prefix : leftOut)
            if (name.rfind(prefix, 0) == 0) return;
        entries[name] = entry.is_directory() ? "<dir>"
                                              : deep ? ostra_test::readNativeFile(entry.path().string()).value_or("?")
                                                     : "<file>";
    };
    if (deep) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) note(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder, ec)) note(entry);
    }
    return entries;
}

std::string backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// A name that no folder of this system has.
std::string uniqueName(const std::string& prefix) {
    std::random_device rd;
    return prefix + std::to_string(rd()) + std::to_string(rd());
}

// Runs the work for each case, a few at once; the failures reported per case.
template <typename Case, typename Work>
void eachAtOnce(const std::vector<Case>& cases, const Work& work) {
    std::vector<std::string> failures(cases.size());
    std::mutex next;
    size_t taken = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back([&] {
            for (;;) {
                size_t i;
                {
                    std::lock_guard<std::mutex> lock(next);
                    if (taken == cases.size()) return;
                    i = taken++;
                }
                failures[i] = work(cases[i]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < cases.size(); ++i)
        if (!failures[i].empty()) ADD_FAILURE() << cases[i].value << ":\n" << failures[i];
}

TEST(MachineBoundary, AFolderFromTheCommandLineIsAPathOfTheMachineOrIsRefusedBeforeAnyChange) {
    std::vector<std::string> wrapper;
    std::string reason;
    if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    // A folder of the user's beside the machines, and a name that no folder of this system has.
    const std::string watched = ostra_test::makeTemporaryDirectory("ostra-watched-");
    ASSERT_FALSE(watched.empty());
    ostra_test::writeNativeFile(watched + "/mine/keep.txt", "the user's\n");
    const std::string nowhere = uniqueName("ostra-e2e-outside-");
    const std::string near = fs::path(watched).filename().string();

    struct Case {
        std::string value;
        std::string placed;  // the product's folder on the machine; empty: refused for the reason
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"D:\\Ostra E2E", "D:\\Ostra E2E", ""},
        {"\\\\?\\C:\\Ostra Long", "C:\\Ostra Long", ""},
        {"\\\\.\\c:\\Ostra Device", "C:\\Ostra Device", ""},
        {"\\Ostra Rooted", "C:\\Ostra Rooted", ""},
        {"/" + nowhere + "/ostra", "C:\\" + nowhere + "\\ostra", ""},
        // The watched folder, as this system names it: a rooted path, and so the C: drive's.
        {watched + "/../" + near + "/mine", "C:" + backslashed(watched) + "\\mine", ""},
        {"C:\\Program Files\\..\\Ostra Up", "C:\\Ostra Up", ""},
        {"C:Ostra Drive", "C:\\Ostra Drive", ""},
        {"\\\\server\\share\\Ostra", "", "(not a path of this machine: a network path)"},
        {"\\\\?\\UNC\\server\\share\\Ostra", "", "(not a path of this machine: a network path)"},
        {"\\\\?\\Ostra", "", "(not a path of this machine: no drive follows its prefix)"},
        {"C:\\..\\..\\" + nowhere, "", "(not a path of this machine: it climbs above the root of drive C:)"},
        {"..\\..\\" + nowhere, "", "(not a path of this machine: it names no drive and no root)"},
        {"C:\\" + std::string(300, 'n'), "", "(a name longer than 255 characters)"},
    };
    eachAtOnce(cases, [&](const Case& c) -> std::string {
        // OSTRA_E2E_BOUNDARY_CASE runs the case of that value alone, for a look at one.
        const char* only = std::getenv("OSTRA_E2E_BOUNDARY_CASE");
        if (only != nullptr && c.value != only) return "";
        SectionsMachine machine;
        if (!machine.useInstaller(product(), productFiles())) return "no installer";
        fs::create_directories(machine.root() + "/drive_c/Program Files/Common Files");
        fs::create_directories(machine.root() + "/drive_d");
        const std::string before = machine.snapshot("before");
        const std::string work = machine.installerFolder();
        const std::string above = fs::path(work).parent_path().string();
        const auto workBefore = outside(work, true, {"config.xml"});
        const auto aboveBefore = outside(above, false, {"output-", "before.", "after."});
        // The other cases' machines come and go there meanwhile.
        const std::string further = fs::path(above).parent_path().string();
        const auto furtherBefore = outside(further, false, {"ostra-pack-"});
        const auto watchedBefore = outside(watched, true);

        std::string failure;
        const e2e::ProgramRun run = machine.install({"-auto", "-gui=0", "-debug=1", "-VARIABLE_INSTALL_DIR=" + c.value});
        const std::string logs = machine.debugLogs();
        if (!c.placed.empty()) {
            if (run.code != 0) failure += "the installation failed:\n" + run.out + logs;
            const std::string readme = nativeOf(machine, c.placed + "\\readme.txt");
            if (ostra_test::readNativeFile(readme) != "Read me\r\n") failure += "no read-me at " + readme + "\n";
            const SectionsMachine::Removal removal =
                machine.uninstall(machine.registeredCommand() + " -auto -gui=0 -debug=1");
            if (removal.parent != 0 || removal.child != 0)
                failure += "the removal failed:\n" + removal.out + machine.debugLogs();
        } else {
            if (run.code == 0) failure += "the installation did not fail:\n" + run.out;
            if (!contains(run.out, c.reason) || !contains(logs, c.reason))
                failure += "no reason (" + c.reason + ") in:\n" + run.out + logs;
        }
        for (const std::string& left : unexpected(machine, before, "after")) failure += "left: " + left + "\n";
        if (outside(work, true, {"config.xml"}) != workBefore) failure += "the working directory changed\n";
        if (outside(above, false, {"output-", "before.", "after."}) != aboveBefore) failure += "the working directory's parent changed\n";
        if (outside(further, false, {"ostra-pack-"}) != furtherBefore)
            failure += "the folder above the working directory's parent changed\n";
        if (outside(watched, true) != watchedBefore) failure += "the watched folder changed\n";
        if (fs::exists("/" + nowhere)) failure += "/" + nowhere + " was made\n";
        return failure;
    });
    std::error_code ec;
    fs::remove_all(watched, ec);
}

// The entries of a snapshot by id.
std::map<std::string, std::string> entriesOf(const std::string& snapshot) {
    std::map<std::string, std::string> entries;
    EXPECT_TRUE(snapshots::readEntries(snapshot, entries)) << snapshot;
    return entries;
}

// An installation and its removal under a umask that would give every file to everybody, and under
// one that would keep everything to its owner: what the installation makes has the same modes under
// both, and nobody but its owner may write any of it.
TEST(MachineBoundary, TheInstallationsFilesAndFoldersHaveTheirModesWhateverTheUmask) {
    std::vector<std::string> wrapper;
    std::string reason;
    if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    const std::string folder = "drive_c/Program Files/Ostra E2E";
    const std::map<std::string, std::string> modes = {
        {folder, "dir\t0755"},
        {folder + "/data", "dir\t0755"},
        {folder + "/uninstall.exe", "file\t0755"},
        {folder + "/readme.txt", "file\t0644"},
        {folder + "/data/notes.txt", "file\t0644"},
        {folder + "/conf.ini", "file\t0644"},
        {folder + "/install.log", "file\t0644"},
        {folder + "/install.bak", "file\t0644"},
        {folder + "/uninstall.xml", "file\t0644"},
    };
    for (const char* mask : {"000", "077"}) {
        SCOPED_TRACE(std::string("umask ") + mask);
        SectionsMachine machine;
        ASSERT_TRUE(machine.useInstaller(product(), productFiles()));
        fs::create_directories(machine.root() + "/drive_c/Program Files/Common Files");
        machine.useUmask(mask);
        const std::string before = machine.snapshot("before");
        const e2e::ProgramRun run = machine.install({"-auto", "-gui=0"});
        ASSERT_EQ(run.code, 0) << run.out << machine.debugLogs();
        const std::string installed = machine.snapshot("installed");
        const std::map<std::string, std::string> entries = entriesOf(installed);
        for (const auto& [id, mode] : modes) {
            const auto found = entries.find(id);
            ASSERT_NE(found, entries.end()) << id;
            EXPECT_EQ(found->second.substr(0, mode.size()), mode) << id;
        }
        // Nothing that the run made or changed, the registry's files and the journals' folders
        // among them, may be written by anyone but its owner; a journal's folder is its alone.
        for (const auto& [id, text] : machine.differences(before, installed)) {
            if (text.rfind("removed: ", 0) == 0) continue;
            const auto entry = entries.find(id);
            if (entry == entries.end() || (entry->second.rfind("dir\t", 0) != 0 && entry->second.rfind("file\t", 0) != 0))
                continue;
            const std::string mode = entry->second.substr(entry->second.find('\t') + 1, 4);
            const int bits = std::stoi(mode, nullptr, 8);
            EXPECT_EQ(bits & 022, 0) << id << "\t" << entry->second;
            if (id.find("/journals/") != std::string::npos && entry->second.rfind("dir\t", 0) == 0) {
                EXPECT_EQ(mode, "0700") << id;
            }
        }
        const SectionsMachine::Removal removal = machine.uninstall(machine.registeredCommand() + " -auto -gui=0");
        EXPECT_EQ(removal.parent, 0) << removal.out;
        EXPECT_EQ(removal.child, 0) << removal.out;
        EXPECT_EQ(unexpected(machine, before, "removed"), std::vector<std::string>());
    }
}

// A description copy, action log or backup that someone other than the administrator could have
// written (another user's, or one that its group or everybody may write): the uninstallation
// refuses it, with its path and why, before it reads a line of it, and changes nothing; the
// program that such a description copy was given to run does not run.
TEST(MachineBoundary, AnUninstallationRefusesAFileOfTheInstallationThatOthersCouldHaveWritten) {
    std::vector<std::string> wrapper;
    std::string reason;
    if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    const bool asRoot = wrapper.empty() && ostra_test::ignoresPermissions();
    struct Case {
        const char* file;
        int mode;       // the mode it is given
        bool another;   // and whether it is given to another user as well
        const char* why;
    } cases[] = {
        {"uninstall.xml", 0664, false, "others than its owner may write it"},
        {"uninstall.xml", 0646, false, "others than its owner may write it"},
        {"install.log", 0664, false, "others than its owner may write it"},
        {"install.bak", 0606, false, "others than its owner may write it"},
        {"uninstall.xml", 0644, true, "it belongs to another user"},
        {"install.log", 0644, true, "it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.mode) + (c.another ? " another's" : ""));
        if (c.another && !asRoot) continue;  // only root gives a file to another user
        SectionsMachine machine;
        ASSERT_TRUE(machine.useInstaller(product(), productFiles()));
        fs::create_directories(machine.root() + "/drive_c/Program Files/Common Files");
        const e2e::ProgramRun run = machine.install({"-auto", "-gui=0"});
        ASSERT_EQ(run.code, 0) << run.out << machine.debugLogs();

        // What another user would plant: a program that the removal runs first.
        const std::string marker = machine.root() + "/../planted.txt";
        const std::string copy = machine.native("C:\\Program Files\\Ostra E2E\\uninstall.xml");
        std::string description = ostra_test::readNativeFile(copy).value_or("");
        const size_t end = description.rfind("</OstraGroupInstallation>");
        ASSERT_NE(end, std::string::npos);
        description.insert(end, "<PreUninstall><RunProgram Wait=\"1\" Arguments=\"-c &quot;: &gt; " + marker +
                                    "&quot;\">sh</RunProgram></PreUninstall>\n");
        ostra_test::writeNativeFile(copy, description);
        const std::string file = machine.native(std::string("C:\\Program Files\\Ostra E2E\\") + c.file);
        fs::permissions(file, fs::perms(c.mode));
        if (c.another) {
            ASSERT_EQ(std::system(("chown 65534 " + ostra_test::shellQuote(file)).c_str()), 0);
        }
        const std::string planted = machine.snapshot("planted");

        const std::string command = machine.registeredCommand();
        const SectionsMachine::Removal removal = machine.uninstall(command + " -auto -gui=0");
        EXPECT_TRUE(removal.parent != 0 || removal.child != 0) << removal.out;
        const std::string refusal = std::string("The uninstallation refuses C:\\Program Files\\Ostra E2E\\") + c.file +
                                    ", which it cannot trust; nothing was changed.";
        const std::string logs = machine.debugLogs();
        EXPECT_TRUE(contains(removal.out + logs, refusal)) << removal.out << logs;
        EXPECT_TRUE(contains(removal.out + logs, std::string(c.file) + " (" + c.why + ")")) << removal.out << logs;
        EXPECT_FALSE(fs::exists(marker)) << "the planted program ran";
        EXPECT_EQ(unexpected(machine, planted, "refused"), std::vector<std::string>());
    }
}

}  // namespace
