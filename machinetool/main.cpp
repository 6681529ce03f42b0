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
//                                        made and its hand-over followed to the child's end
//
// A snapshot line is "id TAB kind TAB mode TAB bytes" for a path of the root (its id the path
// relative to the root), "id TAB key" for a registry key and "id TAB value TAB type TAB data" for
// a value (its id the key's full name, " @" and the quoted value name). Bytes and data are
// escaped (\\, \t, \r, \n, \xHH); a file over 64 KiB is shown by its size and a hash of its
// bytes. The hive files and the lock files show their kind and mode alone: a hive's text is its
// writer's, whose order says nothing, and a lock file holds a counter of writes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/Event.h"
#include "host/File.h"
#include "host/InternetShortcut.h"
#include "host/PathMapping.h"
#include "host/Process.h"
#include "host/Registry.h"
#include "host/ShellLink.h"
#include "machinetool/SnapshotDiff.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kShownWhole = 64 * 1024;
constexpr char kFirewallStore[] =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile";

std::string escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

std::string hexBytes(std::string_view bytes) {
    std::string out;
    char hex[3];
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
    }
    return out;
}

// FNV-1a, 64 bits: enough to tell two large files apart in a diff.
std::string hashOfFile(const fs::path& path, uintmax_t size) {
    std::ifstream in(path, std::ios::binary);
    uint64_t hash = 14695981039346656037ull;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash ^= static_cast<unsigned char>(block[i]);
            hash *= 1099511628211ull;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%ju bytes, fnv1a64 %016llx", size, static_cast<unsigned long long>(hash));
    return text;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string modeOf(fs::perms perms) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(perms) & 07777);
    return text;
}

void addPaths(const fs::path& root, std::vector<std::string>& lines) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end; it != end;
         it.increment(error)) {
        if (error) break;
        const fs::path& path = it->path();
        const std::string id = escaped(fs::relative(path, root).generic_string());
        const fs::file_status status = fs::symlink_status(path);
        const std::string mode = modeOf(status.permissions());
        if (fs::is_symlink(status)) {
            lines.push_back(id + "\tlink\t" + mode + "\t" + escaped(fs::read_symlink(path).string()));
        } else if (fs::is_directory(status)) {
            lines.push_back(id + "\tdir\t" + mode);
        } else if (fs::is_regular_file(status)) {
            const std::string relative = fs::relative(path, root).generic_string();
            if (endsWith(relative, ".lock")) {
                lines.push_back(id + "\tlock\t" + mode);
            } else if (relative.rfind("registry/", 0) == 0 && endsWith(relative, ".txt")) {
                lines.push_back(id + "\thive\t" + mode);
            } else {
                const uintmax_t size = fs::file_size(path);
                lines.push_back(id + "\tfile\t" + mode + "\t" +
                                (size > kShownWhole ? hashOfFile(path, size) : escaped(fileBytes(path))));
            }
        } else {
            lines.push_back(id + "\tother\t" + mode);
        }
    }
}

std::string typeName(uint32_t type) {
    switch (type) {
        case host::kRegNone:
            return "REG_NONE";
        case host::kRegSz:
            return "REG_SZ";
        case host::kRegExpandSz:
            return "REG_EXPAND_SZ";
        case host::kRegBinary:
            return "REG_BINARY";
        case host::kRegDword:
            return "REG_DWORD";
        case host::kRegMultiSz:
            return "REG_MULTI_SZ";
        case host::kRegQword:
            return "REG_QWORD";
        default:
            return "type " + std::to_string(type);
    }
}

std::string valueText(const host::RegValue& value) {
    if (value.type == host::kRegSz || value.type == host::kRegExpandSz || value.type == host::kRegMultiSz)
        return escaped(value.data);
    return hexBytes(value.data);
}

// The key's lines and those of every key below it: the key, its values (in the order the key
// holds them, or sorted by name), then its subkeys in their order.
bool addKey(const host::RegKey& key, std::vector<std::string>& lines, bool sortValues = true) {
    const std::string name = key.fullName();
    lines.push_back(escaped(name) + "\tkey");
    std::vector<std::pair<std::string, host::RegValue>> values;
    for (uint32_t i = 0;; ++i) {
        std::string valueName;
        host::RegValue value;
        host::Result r = key.enumValue(i, valueName, &value);
        if (r.code == host::kErrorNoMoreItems) break;
        if (!r.ok()) {
            std::cerr << "ostra-machine: cannot read the values of " << name << ": " << r.message << "\n";
            return false;
        }
        values.emplace_back(valueName, value);
    }
    if (sortValues) std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [valueName, value] : values)
        lines.push_back(escaped(name) + " @\"" + escaped(valueName) + "\"\tvalue\t" + typeName(value.type) + "\t" +
                        valueText(value));
    for (uint32_t i = 0;; ++i) {
        std::string subKey;
        host::Result r = key.enumSubKey(i, subKey);
        if (r.code == host::kErrorNoMoreItems) break;
        host::RegKey child;
        if (r.ok()) r = child.open(key, subKey, host::kKeyRead);
        if (!r.ok()) {
            std::cerr << "ostra-machine: cannot read the keys below " << name << ": " << r.message << "\n";
            return false;
        }
        if (!addKey(child, lines, sortValues)) return false;
    }
    return true;
}

bool parseKey(const std::string& text, host::RegKey& key) {
    const size_t slash = text.find('\\');
    const std::string rootName = text.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    const struct {
        const char* shortName;
        host::RegRoot root;
    } roots[] = {{"HKCR", host::RegRoot::ClassesRoot},
                 {"HKCU", host::RegRoot::CurrentUser},
                 {"HKLM", host::RegRoot::LocalMachine},
                 {"HKU", host::RegRoot::Users}};
    for (const auto& r : roots) {
        if (rootName == r.shortName || rootName == host::regRootName(r.root)) {
            host::Result opened = key.open(host::RegKey(r.root), path, host::kKeyRead);
            if (!opened.ok()) std::cerr << "ostra-machine: " << text << ": " << opened.message << "\n";
            return opened.ok();
        }
    }
    std::cerr << "ostra-machine: no registry root in " << text << "\n";
    return false;
}

void printLines(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) std::cout << line << "\n";
}

int snapshot() {
    std::vector<std::string> lines;
    addPaths(host::machineRoot(), lines);
    for (host::RegRoot root : {host::RegRoot::ClassesRoot, host::RegRoot::CurrentUser, host::RegRoot::LocalMachine,
                               host::RegRoot::Users})
        if (!addKey(host::RegKey(root), lines)) return 2;
    printLines(std::move(lines));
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
    if (!parseKey(name, key)) return 2;
    std::vector<std::string> lines;
    if (!addKey(key, lines, false)) return 2;
    for (const std::string& line : lines) std::cout << line << "\n";
    return 0;
}

// A string value as it is, for scripts: the text without its terminating zero byte.
int printValue(const std::string& keyName, const std::string& valueName) {
    host::RegKey key;
    if (!parseKey(keyName, key)) return 2;
    host::RegValue value;
    if (host::Result r = key.readValue(valueName, value); !r.ok()) {
        std::cerr << "ostra-machine: " << keyName << " @\"" << valueName << "\": " << r.message << "\n";
        return 2;
    }
    std::string text = value.data;
    if (!text.empty() && text.back() == '\0') text.pop_back();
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
    host::Process parent;
    host::Result r = host::startProcess(commandLine, host::ProcessOptions(), parent);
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
