// ostra-machine: looks at the emulated machine (the machine root of OSTRA_HOST_ROOT) from outside
// the installer, through the host's own readers, and runs its commands as a user's shell would.
//
//   ostra-machine snapshot               every path under the root, the hives written canonically
//   ostra-machine diff BEFORE AFTER      what differs between two snapshots (exit 1 when anything)
//   ostra-machine key KEY                a registry key and everything below it ("HKLM\SOFTWARE\x"),
//                                        its values in the order the key holds them
//   ostra-machine value KEY NAME         a string value as it is (for scripts)
//   ostra-machine link PATH              a shell link's fields (an engine path, "C:\...\a.lnk")
//   ostra-machine url PATH               an internet shortcut's address
//   ostra-machine firewall               the firewall's store: its programs and open ports
//   ostra-machine run COMMAND-LINE       a Windows command line, with the uninstaller's events
//                                        made and its hand-over followed to the child's end (its
//                                        program a machine path, or a file of this system's)
//
// A snapshot line is "id TAB kind TAB mode TAB bytes" for a path of the root (its id the path
// relative to the root), "id TAB key" for a registry key and "id TAB value TAB type TAB data" for
// a value (its id the key's full name, " @" and the quoted value name). Bytes and data are
// escaped (\\, \t, \r, \n, \xHH); a file over 64 KiB is shown by its size and a hash of its
// bytes. The hive files and the lock files show their kind and mode alone: a hive's text is its
// writer's, whose order says nothing, and a lock file holds a counter of writes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/Event.h"
#include "host/InternetShortcut.h"
#include "host/PathMapping.h"
#include "host/Process.h"
#include "host/Registry.h"
#include "host/ShellLink.h"
#include "machinetool/Snapshot.h"
#include "machinetool/SnapshotDiff.h"

namespace {

constexpr char kFirewallStore[] =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile";

using snapshots::escaped;

void printLines(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) std::cout << line << "\n";
}

int snapshot() {
    std::string text, error;
    if (!snapshots::take(text, error)) {
        std::cerr << "ostra-machine: " << error << "\n";
        return 2;
    }
    std::cout << text;
    return 0;
}

bool readSnapshot(const std::string& path, std::map<std::string, std::string>& entries) {
    if (snapshots::readEntries(path, entries)) return true;
    std::cerr << "ostra-machine: cannot read " << path << "\n";
    return false;
}

int diff(const std::string& beforePath, const std::string& afterPath) {
    std::map<std::string, std::string> before, after;
    if (!readSnapshot(beforePath, before) || !readSnapshot(afterPath, after)) return 2;
    const std::map<std::string, std::string> found = snapshots::differences(before, after);
    // Removed and changed entries in the order of the ids, then the added ones.
    for (const auto& [id, text] : found)
        if (before.count(id) != 0) std::cout << text;
    for (const auto& [id, text] : found)
        if (before.count(id) == 0) std::cout << text;
    return found.empty() ? 0 : 1;
}

int printKey(const std::string& name) {
    host::RegKey key;
    std::string error;
    std::vector<std::string> lines;
    if (!snapshots::openKey(name, key, error) || !snapshots::addKey(key, lines, false, error)) {
        std::cerr << "ostra-machine: " << error << "\n";
        return 2;
    }
    for (const std::string& line : lines) std::cout << line << "\n";
    return 0;
}

// A string value as it is, for scripts: the text without its terminating zero byte.
int printValue(const std::string& keyName, const std::string& valueName) {
    std::string text, error;
    if (!snapshots::stringValue(keyName, valueName, text, error)) {
        std::cerr << "ostra-machine: " << error << "\n";
        return 2;
    }
    std::cout << text << "\n";
    return 0;
}

int printLink(const std::string& path) {
    host::ShellLink link;
    host::Result r = host::loadShellLink(path, link);
    if (!r.ok()) {
        std::cerr << "ostra-machine: " << path << ": " << r.message << "\n";
        return 2;
    }
    std::cout << "target: " << link.target << "\n"
              << "arguments: " << link.arguments << "\n"
              << "working directory: " << link.workingDirectory << "\n"
              << "description: " << link.description << "\n"
              << "relative path: " << link.relativePath << "\n"
              << "icon: " << link.iconLocation << "," << link.iconIndex << "\n"
              << "show command: " << link.showCommand << "\n"
              << "run as administrator: " << (link.runAsAdministrator ? "yes" : "no") << "\n";
    return 0;
}

int printUrl(const std::string& path) {
    std::string url;
    host::Result r = host::loadInternetShortcut(path, url);
    if (!r.ok()) {
        std::cerr << "ostra-machine: " << path << ": " << r.message << "\n";
        return 2;
    }
    std::cout << "url: " << url << "\n";
    return 0;
}

// The store's two lists, one line a rule: its value name and its entry.
int printFirewall() {
    for (const char* list : {"AuthorizedApplications\\List", "GloballyOpenPorts\\List"}) {
        host::RegKey key;
        host::Result r = key.open(host::RegKey(host::RegRoot::LocalMachine), std::string(kFirewallStore) + "\\" + list,
                                  host::kKeyRead);
        if (r.code == host::kErrorFileNotFound) continue;
        if (!r.ok()) {
            std::cerr << "ostra-machine: the firewall's " << list << ": " << r.message << "\n";
            return 2;
        }
        std::vector<std::string> lines;
        for (uint32_t i = 0;; ++i) {
            std::string name;
            host::RegValue value;
            r = key.enumValue(i, name, &value);
            if (r.code == host::kErrorNoMoreItems) break;
            if (!r.ok()) return 2;
            std::string entry = value.data;
            if (!entry.empty() && entry.back() == '\0') entry.pop_back();
            lines.push_back(std::string(list[0] == 'A' ? "application\t" : "port\t") + escaped(name) + "\t" +
                            escaped(entry));
        }
        printLines(std::move(lines));
    }
    return 0;
}

// Starts the command line as the shell starts an uninstall command, and follows the hand-over:
// the events that an installer waiting for an uninstaller makes are made here, and a child the
// program leaves behind when it ends is adopted and waited for. Prints both exit codes; exits 0
// when every program ended with 0.
int run(const std::string& commandLine) {
    host::NamedEvent started, ended;
    if (!started.open("TarnUninstallerStart").ok() || !ended.open("TarnUninstallerEnd").ok()) {
        std::cerr << "ostra-machine: cannot make the uninstaller's events\n";
        return 2;
    }
    if (host::Result r = host::adoptOrphanedDescendants(); !r.ok()) {
        std::cerr << "ostra-machine: " << r.message << "\n";
        return 2;
    }
    // A program of this system named as it names it (a build's installer) is the host's, as a
    // shell here would take it; any other is the machine's ("/App\\setup.exe" is on C:).
    std::vector<std::string> words = host::splitCommandLine(commandLine);
    std::error_code ec;
    if (!words.empty() && words[0].rfind('/', 0) == 0 && std::filesystem::is_regular_file(words[0], ec))
        words[0] = host::acceptHostFile(words[0]);
    host::Process parent;
    host::Result r = words.empty() ? host::startProcess(commandLine, host::ProcessOptions(), parent)
                                   : host::startProcess(words, host::ProcessOptions(), parent);
    if (!r.ok()) {
        std::cerr << "ostra-machine: cannot start " << commandLine << ": " << r.message << "\n";
        return 2;
    }
    uint32_t parentCode = 0;
    parent.wait();
    parent.exitCode(parentCode);
    std::cout << "parent exit code: " << int32_t(parentCode) << std::endl;
    bool allZero = parentCode == 0;
    bool first = true;
    uint32_t id = 0, code = 0;
    while (host::waitForAdoptedChild(id, code).ok()) {
        if (first) std::cout << "child exit code: " << int32_t(code) << std::endl;
        first = false;
        allZero = allZero && code == 0;
    }
    if (first) std::cout << "child: none" << std::endl;
    started.close();
    ended.close();
    host::removeNamedEvent("TarnUninstallerStart");
    host::removeNamedEvent("TarnUninstallerEnd");
    return allZero ? 0 : 1;
}

int usage() {
    std::cerr << "usage: ostra-machine snapshot | diff BEFORE AFTER | key KEY | value KEY NAME | link PATH | url PATH | "
                 "firewall | "
                 "run COMMAND-LINE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return usage();
    const std::string& command = words[0];
    if (command != "run" && command != "diff") {
        if (host::Result r = host::checkMachineRoot(); !r.ok()) {
            std::cerr << "ostra-machine: " << r.message << "\n";
            return 2;
        }
    }
    if (command == "snapshot" && words.size() == 1) return snapshot();
    if (command == "diff" && words.size() == 3) return diff(words[1], words[2]);
    if (command == "key" && words.size() == 2) return printKey(words[1]);
    if (command == "value" && words.size() == 3) return printValue(words[1], words[2]);
    if (command == "link" && words.size() == 2) return printLink(words[1]);
    if (command == "url" && words.size() == 2) return printUrl(words[1]);
    if (command == "firewall" && words.size() == 1) return printFirewall();
    if (command == "run" && words.size() == 2) return run(words[1]);
    return usage();
}
