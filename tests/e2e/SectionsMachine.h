// The product of every section, installed and removed as a user does it, on a throwaway machine:
// the packed installer of a description that has files, environment variables, INI files, text
// modifications, shortcuts, firewall rules, registry values and cleanup items; a machine root
// that already holds what a user's machine holds (long variables, shared files and keys, a rule
// of someone else's, a file where a link goes); the snapshots of the root and their differences
// as the machine tool gives them, taken in this process; and the machine tool, which runs the
// uninstall command through the hand-over.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Packer.h"

namespace e2e {

// The product's folder, its action log and its installed uninstaller, as engine paths.
constexpr char kSectionsFolder[] = "C:\\Program Files\\Ostra E2E";
constexpr char kSectionsLog[] = "C:\\Program Files\\Ostra E2E\\install.log";
constexpr char kSectionsProduct[] = "Ostra E2E 1.0";
constexpr char kSectionsEntry[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ostra E2E 1.0";
// Where the shortcuts go: a folder of their own, and the desktop, where a file of the user's
// already stands at the internet shortcut's name.
constexpr char kShortcutFolder[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Ostra E2E";
constexpr char kUrlShortcut[] = "C:\\Users\\Public\\Desktop\\Ostra E2E Website.url";
constexpr char kPlantedAtUrl[] = "the user's own file\r\n";

// The built executable without its debugging sections: the same program in a quarter of the
// bytes, which every run writes as the product's uninstaller and copies at every removal. Made
// once for every test process of the build (SharedFiles.h).
const std::string& strippedExecutable();
// The same of the installer built without the graphical front end (tests/e2e/console), which the
// runs of the sections' product start and write as its uninstaller, as none of them shows a
// window: it loads a tenth of the libraries, and under the sanitizers a run of it starts and ends
// in half the time, which the sweeps pay thousands of times.
const std::string& strippedConsoleExecutable();

// The description with every section, and the product files for the packer.
std::string sectionsDescription();
std::string sectionsProductFiles();
// A description of files alone whose last record installs a new C:\Shared\a.dll, beside the user's
// C:\Shared\a, and its product files.
std::string filesOnlyDescription();
// Version 2 of the product of every section, for an upgrade: its own texts of the product's
// files, the earlier version removed first (its files backed up), and a step that fails (a
// symbolic link, which this build never makes), after which the run reverts to version 1.
std::string upgradeDescription();
std::string upgradeProductFiles();
std::string filesOnlyProductFiles();
// The product of every section with few files and one change of each section (its own dialogs
// when given), its product files with the readme's text (JSON-escaped), and version 1.1 of it,
// which removes version 1.0 first (its files backed up) and then installs. Its programs are a few
// bytes each: the uninstaller runs the stripped executable, so that the runs of a sweep write
// and set aside no executable of tens of megabytes.
std::string smallSectionsDescription(const std::string& dialogs = "");
std::string smallSectionsProductFiles(const std::string& readme = "Ostra E2E\\r\\nRead me first.\\r\\n");
std::string smallUpgradeDescription();

struct ProgramRun {
    int32_t code = 0;  // as the program gave it (-2 for 254), or 128 + n when signal n ended it
    std::string out;
};

// A test's own machine: a root, a temporary directory and an installer folder in a directory of
// its own, which goes with the object. Several may run at once, each on its own root.
class SectionsMachine {
public:
    SectionsMachine();
    SectionsMachine(const SectionsMachine&) = delete;
    SectionsMachine& operator=(const SectionsMachine&) = delete;

    // The packed installer of the description (packed once for every test process of the build
    // and each description), linked into this machine's installer folder as "setup"; false with
    // the failure reported.
    bool useInstaller(const std::string& description, const std::string& productFiles);

    // Writes, through the host, what the user's machine holds before the installation. Sets the
    // host's machine root of this process while it runs, as the snapshots and the values read
    // do, one thread at a time.
    void prepare();
    // Writes the bytes as the file at the engine path, and sets a machine environment variable
    // (an expandable string) or reads it ("<none>" when it has none), through the host.
    void writeFile(const std::string& enginePath, const std::string& bytes);
    void setMachineVariable(const std::string& name, const std::string& value);
    std::string machineVariable(const std::string& name);
    // Makes this machine's root, and with installer its installer folder, copies of the other's.
    void copyFrom(const SectionsMachine& other, bool installer = true);

    // Every program started from now on (the installer, the machine tool and so the uninstaller it
    // runs) starts under that umask ("077"), through sh; none: the test's own.
    void useUmask(const std::string& mask) { umask_ = mask; }

    // The installer, as `setup <arguments>`, in the installer folder, with the machine's root
    // and temporary directory and the more environment entries.
    ProgramRun install(const std::vector<std::string>& arguments, const std::vector<std::string>& more = {});
    // The installer's built executable (not packed) with the arguments, from the installer folder.
    ProgramRun runBuilt(const std::vector<std::string>& arguments);
    // The machine tool with the arguments and the more environment entries.
    ProgramRun tool(const std::vector<std::string>& arguments, const std::vector<std::string>& more = {});
    // The snapshot of the root as the tool writes it (machinetool/Snapshot.h), taken in this
    // process and kept under the name.
    std::string snapshot(const std::string& name);
    // The differences between two snapshots as the tool's diff gives them: its "removed: ",
    // "added: " and "changed: " lines, each with the id it names and the whole text of the
    // difference.
    std::map<std::string, std::string> differences(const std::string& before, const std::string& after);
    // The texts of those differences that are not among what a removal leaves (staysAfterRemoval).
    std::vector<std::string> unexpectedDifferences(const std::string& before, const std::string& after);

    // A command line run through the tool's hand-over: the parent's and the child's exit codes,
    // and the tool's output; the programs run with the more environment entries.
    struct Removal {
        int32_t parent = -1000;
        int32_t child = -1000;
        std::string out;
    };
    Removal uninstall(const std::string& commandLine, const std::vector<std::string>& more = {});
    // The UninstallString of the product's uninstall entry as the tool's value gives it, read in
    // this process, or "" when it has none.
    std::string registeredCommand();

    std::string root() const { return root_; }
    std::string temporaryDirectory() const { return directory_.path() + "/tmp"; }
    std::string installerFolder() const { return directory_.path() + "/setup"; }
    // The native path of an engine path on this machine.
    std::string native(const std::string& enginePath) const;
    std::string contents(const std::string& enginePath) const;
    // The native path of the journal a killed run left: the product's journal folder, else one in
    // the temporary directory, or "".
    std::string journal() const;
    // Every debug log of the temporary directory, one after another.
    std::string debugLogs() const;
    bool childCopiesLeft() const;

private:
    ProgramRun start(std::vector<std::string> words, const std::vector<std::string>& more);

    ostra_test::PackerWorkspace directory_;
    std::string root_;
    std::string umask_;
};

// The engine path of the installation's journal directory, read from a debug log.
std::string journalOfDebugLog(const std::string& log);

// The ids that a removal may leave changed, and nothing else: the cleanup log and its folder,
// the broadcast record, the lock files, and the user's file at the internet shortcut's name, now
// with the link's bytes.
bool staysAfterRemoval(const std::string& id);

// The text of a snapshot file's entry of that id (what follows the id and its tab), or "<none>".
std::string snapshotEntry(const std::string& snapshot, const std::string& id);

// The lines of a text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace e2e
