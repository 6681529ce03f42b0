#include "SectionsMachine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "InstallerRun.h"
#include "SharedFiles.h"
#include "common/HostProgram.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "host/Environment.h"
#include "host/File.h"
#include "host/Firewall.h"
#include "host/KnownFolders.h"
#include "host/PathMapping.h"
#include "host/Process.h"
#include "host/Registry.h"
#include "machinetool/Snapshot.h"
#include "machinetool/SnapshotDiff.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

constexpr char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr size_t kLongVariable = 32000;

std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string textFile(const std::string& alias, const std::string& text) {
    return "{\"alias\": " + jsonText(alias) + ", \"text\": " + jsonText(text) + "}";
}

// The host's machine root is the process's: what reads or writes a machine through the host (the
// preparation, the snapshots, the values read) sets it to that machine's root for the while, one
// thread at a time, and sets the one before it again.
class OnMachine {
public:
    explicit OnMachine(const std::string& root) : lock_(mutex()), previous_(host::setMachineRoot(root)) {}
    ~OnMachine() { host::setMachineRoot(previous_); }
    OnMachine(const OnMachine&) = delete;
    OnMachine& operator=(const OnMachine&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex shared;
        return shared;
    }
    std::lock_guard<std::mutex> lock_;
    std::string previous_;
};

// The executable without its debugging sections, made once (the built one where that fails).
std::string stripped(const std::string& built, const std::string& name) {
    std::string path, message;
    if (sharedFile(name, "objcopy --strip-debug " + ostra_test::shellQuote(built) +
                             " \"$1.part$$\" && mv -f \"$1.part$$\" \"$1\"",
                   path, message))
        return path;
    return built;
}

}  // namespace

const std::string& strippedExecutable() {
    static const std::string path = stripped(InstallerRun::builtExecutable(), "ostra-installer-stripped");
    return path;
}

const std::string& strippedConsoleExecutable() {
    static const std::string path = stripped(OSTRA_CONSOLE_INSTALLER_EXE, "ostra-installer-console-stripped");
    return path;
}

namespace {

// PATH as a long-lived machine has it: the system's own expandable items, then tools, to 32,000
// characters.
std::string longPath() {
    std::string path = "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";
    for (int i = 0; path.size() < kLongVariable; ++i) path += ";C:\\Tools\\t" + std::to_string(i % 10000);
    path.resize(kLongVariable);
    // Ends in a whole item.
    if (path.back() == '\\' || path.back() == ';') path.back() = 'x';
    return path;
}

std::string longValue() {
    std::string value;
    for (int i = 0; value.size() < kLongVariable; ++i) value += "big" + std::to_string(i) + ",";
    value.resize(kLongVariable);
    return value;
}

void setValue(host::RegRoot root, const std::string& key, const std::string& name, uint32_t type,
              const std::string& data) {
    host::RegKey opened;
    ASSERT_TRUE(opened.create(host::RegKey(root), key, host::kKeyAllAccess).ok()) << key;
    ASSERT_TRUE(opened.setValue(name, type, data).ok()) << key << " " << name;
}

void writeEngineFile(const std::string& path, const std::string& bytes) {
    const std::string native = host::nativePath(path);
    fs::create_directories(fs::path(native).parent_path());
    ASSERT_TRUE(host::replaceFileContents(path, bytes).ok()) << path;
}

}  // namespace

SectionsMachine::SectionsMachine() : root_(directory_.path() + "/machine") {
    fs::create_directories(root_ + "/drive_c");
    fs::create_directories(temporaryDirectory());
    fs::create_directories(installerFolder());
}

bool SectionsMachine::useInstaller(const std::string& description, const std::string& productFiles) {
    // One packed installer per description, for every test process of the build.
    static std::mutex mutex;
    static std::map<std::string, std::string> packed;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string& made = packed[description + productFiles];
        if (made.empty()) {
            std::string message;
            const std::string json = "{\"executable\": " + jsonText(strippedConsoleExecutable()) +
                                     ", \"installer_files\": [" + textFile("install.xml", description) +
                                     "], \"product_files\": [" + productFiles +
                                     "], \"level\": 1, \"trailer\": \"md5sum\"}";
            if (!sharedPack(json, made, message)) {
                made.clear();
                ADD_FAILURE() << message;
                return false;
            }
        }
        path = made;
    }
    // A link of the same file: the installer never writes itself, and each run has its folder.
    std::error_code error;
    fs::create_hard_link(path, installerFolder() + "/setup", error);
    if (error) fs::copy_file(path, installerFolder() + "/setup", error);
    if (error) ADD_FAILURE() << "cannot place the installer: " << error.message();
    return !error;
}

void SectionsMachine::prepare() {
    const OnMachine on(root_);
    for (const std::string& folder : host::knownFolderPaths()) fs::create_directories(host::nativePath(folder));
    // A folder that PATH lists, which the installation finds listed already.
    fs::create_directories(host::nativePath("C:\\Tools\\t3"));
    setValue(host::RegRoot::LocalMachine, kEnvironmentKey, "PATH", host::kRegExpandSz, host::regStringData(longPath()));
    setValue(host::RegRoot::LocalMachine, kEnvironmentKey, "OSTRA_BIG", host::kRegSz, host::regStringData(longValue()));
    writeEngineFile("C:\\Shared\\common.dll", "the common library of another product\n");
    writeEngineFile("C:\\Shared\\same.txt", "shared text\r\n");
    writeEngineFile("C:\\Shared\\a", "the user's a\n");
    writeEngineFile("C:\\Windows\\ostra.ini", "[Main]\r\na=1\r\nb=old\r\n");
    writeEngineFile("C:\\Windows\\system.cfg", "[System]\r\nmode=1\r\n\r\n[Display]\r\ndepth=32\r\n");
    setValue(host::RegRoot::LocalMachine, "SOFTWARE\\Shared", "", host::kRegSz, host::regStringData("shared default"));
    setValue(host::RegRoot::LocalMachine, "SOFTWARE\\Shared", "Path", host::kRegSz, host::regStringData("C:\\Shared"));
    EXPECT_TRUE(host::addFirewallPort(7070, host::kFirewallTcp, "Pre").ok());
    writeEngineFile(kUrlShortcut, kPlantedAtUrl);
}

void SectionsMachine::writeFile(const std::string& enginePath, const std::string& bytes) {
    const OnMachine on(root_);
    writeEngineFile(enginePath, bytes);
}

void SectionsMachine::setMachineVariable(const std::string& name, const std::string& value) {
    const OnMachine on(root_);
    setValue(host::RegRoot::LocalMachine, kEnvironmentKey, name, host::kRegExpandSz, host::regStringData(value));
}

std::string SectionsMachine::machineVariable(const std::string& name) {
    std::string value, error;
    const OnMachine on(root_);
    if (!snapshots::stringValue(std::string("HKLM\\") + kEnvironmentKey, name, value, error)) return "<none>";
    return value;
}

void SectionsMachine::copyFrom(const SectionsMachine& other, bool installer) {
    fs::remove_all(root_);
    fs::create_directory(root_, other.root_);
    // Large files are links of the other's: the installer and the uninstaller replace a file
    // whole or delete it, never write into it, so the other's stays as it is.
    for (auto it = fs::recursive_directory_iterator(other.root_); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = fs::path(root_) / fs::relative(it->path(), other.root_);
        if (it->is_symlink()) {
            fs::copy_symlink(it->path(), target);
        } else if (it->is_directory()) {
            fs::create_directory(target, it->path());
        } else if (it->is_regular_file() && it->file_size() > (1u << 20)) {
            fs::create_hard_link(it->path(), target);
        } else {
            fs::copy_file(it->path(), target);
        }
    }
    if (!installer) return;
    for (const auto& entry : fs::directory_iterator(other.installerFolder())) {
        std::error_code error;
        const fs::path target = fs::path(installerFolder()) / entry.path().filename();
        fs::create_hard_link(entry.path(), target, error);
        if (error) fs::copy_file(entry.path(), target);
    }
}

ProgramRun SectionsMachine::start(std::vector<std::string> words, const std::vector<std::string>& more) {
    if (!umask_.empty()) {
        words.insert(words.begin(), {"sh", "-c", "umask " + umask_ + " && exec \"$0\" \"$@\""});
    }
    std::vector<std::string> wrapper;
    std::string reason;
    if (InstallerRun::administratorWrapper(wrapper, reason)) words.insert(words.begin(), wrapper.begin(), wrapper.end());

    host::ProcessOptions options;
    std::vector<std::string> environment;
    for (const std::string& entry : host::environmentVector()) {
        if (entry.rfind("OSTRA_", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
            entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back("OSTRA_HOST_ROOT=" + root_);
    environment.push_back("TMPDIR=" + temporaryDirectory());
    environment.push_back("OSTRA_INSTALLER_COLOR_OUTPUT=0");
    environment.insert(environment.end(), more.begin(), more.end());
    options.environment = environment;
    options.workingDirectory = installerFolder();
    options.input = host::StandardStream::closed();
    static std::atomic<int> serial{0};
    const std::string output = directory_.path() + "/output-" + std::to_string(++serial) + ".txt";
    options.output = host::StandardStream::file(output, host::StreamOpen::CreateOrTruncate);
    options.error = host::StandardStream::file(output + ".err", host::StreamOpen::CreateOrTruncate);

    ProgramRun run;
    host::Process process;
    host::Result started = host::startProcess(ostra_test::hostProgram(words), options, process);
    if (!started.ok()) {
        ADD_FAILURE() << "cannot start " << words[0] << ": " << started.message;
        run.code = -1000;
        return run;
    }
    process.wait();
    uint32_t code = 0;
    process.exitCode(code);
    run.code = code > 128 && code < 128 + 65 ? int32_t(code) : int32_t(int8_t(uint8_t(code)));
    run.out = ostra_test::readNativeFile(output).value_or("") + ostra_test::readNativeFile(output + ".err").value_or("");
    return run;
}

ProgramRun SectionsMachine::install(const std::vector<std::string>& arguments, const std::vector<std::string>& more) {
    std::vector<std::string> words = {installerFolder() + "/setup"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return start(words, more);
}

ProgramRun SectionsMachine::runBuilt(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {strippedConsoleExecutable()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return start(words, {});
}

ProgramRun SectionsMachine::tool(const std::vector<std::string>& arguments, const std::vector<std::string>& more) {
    std::vector<std::string> words = {OSTRA_MACHINE_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return start(words, more);
}

std::string SectionsMachine::snapshot(const std::string& name) {
    // As the tool takes it, in this process: a sweep takes thousands.
    std::string text, error;
    bool taken = false;
    try {
        const OnMachine on(root_);
        host::Result usable = host::checkMachineRoot();
        taken = usable.ok() && snapshots::take(text, error);
        if (!usable.ok()) error = usable.message;
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_TRUE(taken) << "cannot take the snapshot of " << root_ << ": " << error;
    const std::string path = directory_.path() + "/" + name + ".snapshot";
    ostra_test::writeNativeFile(path, text);
    return path;
}

std::map<std::string, std::string> SectionsMachine::differences(const std::string& before, const std::string& after) {
    // The tool's diff, in this process: a sweep compares thousands of snapshots.
    std::map<std::string, std::string> was;
    std::map<std::string, std::string> now;
    EXPECT_TRUE(snapshots::readEntries(before, was)) << "cannot read " << before;
    EXPECT_TRUE(snapshots::readEntries(after, now)) << "cannot read " << after;
    return snapshots::differences(was, now);
}

std::vector<std::string> SectionsMachine::unexpectedDifferences(const std::string& before, const std::string& after) {
    std::vector<std::string> found;
    for (const auto& [id, text] : differences(before, after))
        if (!staysAfterRemoval(id)) found.push_back(text);
    return found;
}

SectionsMachine::Removal SectionsMachine::uninstall(const std::string& commandLine, const std::vector<std::string>& more) {
    Removal removal;
    ProgramRun run = tool({"run", commandLine}, more);
    removal.out = run.out;
    for (const std::string& line : linesOf(run.out)) {
        if (line.rfind("parent exit code: ", 0) == 0) removal.parent = std::stoi(line.substr(18));
        if (line.rfind("child exit code: ", 0) == 0) removal.child = std::stoi(line.substr(17));
    }
    return removal;
}

std::string SectionsMachine::registeredCommand() {
    std::string command, error;
    {
        const OnMachine on(root_);
        if (!host::checkMachineRoot().ok() ||
            !snapshots::stringValue(kSectionsEntry, "UninstallString", command, error))
            return std::string();
    }
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    return command;
}

std::string SectionsMachine::native(const std::string& enginePath) const {
    std::string path = root_ + "/drive_c/";
    for (size_t i = 3; i < enginePath.size(); ++i) path += enginePath[i] == '\\' ? '/' : enginePath[i];
    return path;
}

std::string SectionsMachine::contents(const std::string& enginePath) const {
    return ostra_test::readNativeFile(native(enginePath)).value_or("<missing>");
}

std::string SectionsMachine::journal() const {
    const std::string product = native("C:\\Program Files\\Common Files\\OstraGroup\\journals\\Ostra_20E2E_201.0");
    if (fs::is_directory(product)) return product;
    for (const auto& entry : fs::directory_iterator(temporaryDirectory()))
        if (entry.path().filename().string().rfind("tninstall_", 0) == 0) return entry.path().string();
    return std::string();
}

std::string SectionsMachine::debugLogs() const {
    std::string logs;
    for (const auto& entry : fs::directory_iterator(temporaryDirectory())) {
        if (entry.path().filename().string().rfind("installer_debug", 0) != 0) continue;
        logs += ostra_test::readNativeFile(entry.path().string()).value_or("");
    }
    return logs;
}

bool SectionsMachine::childCopiesLeft() const {
    for (const auto& entry : fs::directory_iterator(temporaryDirectory()))
        if (entry.path().filename().string().rfind("tarnuninst_", 0) == 0) return true;
    return false;
}

std::string journalOfDebugLog(const std::string& log) {
    const std::string marker = "Installation journal: ";
    const size_t at = log.find(marker);
    if (at == std::string::npos) return std::string();
    const size_t end = log.find_first_of("\r\n", at);
    return log.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

bool staysAfterRemoval(const std::string& id) {
    // Snapshot ids, escaped as the tool writes them (a backslash doubled).
    const std::string kept[] = {
        "drive_c/Program Files/Common Files/OstraGroup",  // the cleanup log and its folder
        "broadcast.log",
        "locks",
        "drive_c/Users/Public/Desktop/Ostra E2E Website.url",
    };
    for (const std::string& k : kept)
        if (id == k || id.rfind(k + "/", 0) == 0) return true;
    return id.size() > 5 && id.compare(id.size() - 5, 5, ".lock") == 0;
}

std::string snapshotEntry(const std::string& snapshot, const std::string& id) {
    for (const std::string& line : linesOf(ostra_test::readNativeFile(snapshot).value_or("")))
        if (line.compare(0, id.size() + 1, id + "\t") == 0) return line.substr(id.size() + 1);
    return "<none>";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace e2e
