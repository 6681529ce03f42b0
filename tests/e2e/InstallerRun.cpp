/*
 * Packs an installer into a private workspace, runs it as a separate process and hands back its
 * exit code and output. A test writes the XML with description(), pack() wraps it in a JSON
 * description and places the result as the setup, and run() starts that setup and waits for it.
 * start() and finish() are the two halves of run(), so that a test can watch a live process with
 * the waiting methods in between. The output files are overwritten at each start, while debug logs
 * gather in the temporary directory, where the newest is found by its number.
 */
#include "InstallerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "SharedFiles.h"
#include "common/HostProgram.h"
#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/Process.h"
#include "host/Security.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Turns text into a quoted JSON string, so C:\a becomes "C:\\a". Only quotes, backslashes,
// newlines, tabs and carriage returns are escaped; content with other control bytes belongs in
// addInstallerBytes(), which sends it as hex.
std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

std::string installerFile(const std::string& alias, const std::string& text) {
    return "{\"alias\": " + jsonText(alias) + ", \"text\": " + jsonText(text) + "}";
}

// The text in more is appended directly after the install.xml entry, so it must be empty or begin
// with a comma.
std::string installerFiles(const std::string& installXml, const std::string& more = std::string()) {
    return "\"installer_files\": [" + installerFile("install.xml", installXml) + more + "]";
}

// A quiet probe: the command counts as working only if it starts, can be waited for and exits with
// 0.
bool commandWorks(const std::vector<std::string>& arguments) {
    host::ProcessOptions options;
    options.output = host::StandardStream::closed();
    options.error = host::StandardStream::closed();
    host::Process process;
    if (!host::startProcess(ostra_test::hostProgram(arguments), options, process).ok() || !process.wait().ok())
        return false;
    uint32_t code = 1;
    return process.exitCode(code).ok() && code == 0;
}

const char kControlVariables[] = R"(
  <InstallerControlVariables>
    <PreviousInstallation>PREVIOUS_INSTALLATION</PreviousInstallation>
    <ShouldUninstall>SHOULD_UNINSTALL</ShouldUninstall>
    <CustomizeSettings>CUSTOMIZE_SETTINGS</CustomizeSettings>
    <ProgressDetails>PROGRESS_DETAILS</ProgressDetails>
    <InstallError>INSTALL_ERROR</InstallError>
    <UninstallError>UNINSTALL_ERROR</UninstallError>
    <DlgCondition>DLG_CONDITION</DlgCondition>
  </InstallerControlVariables>)";

}  // namespace

// The arguments are inserted as raw XML without escaping, so they must be well formed: values goes
// inside DefValues after the two defaults, more goes between DefValues and Dialogs, and dialogs
// becomes the content of Dialogs.
std::string description(const std::string& dialogs, const std::string& more, const std::string& values) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc><Fullname>End To End</Fullname><MajorVersion>1</MajorVersion><MinorVersion>2</MinorVersion></ProductDesc>)") +
           kControlVariables + R"(
  <DefValues>
    <Value Name="INSTALL_DIR" DataType="value">C:\Program Files\End To End</Value>
    <Value Name="USER_NAME" DataType="value">Tester</Value>
)" + values + R"(
  </DefValues>
)" + more + "  <Dialogs>" +
           dialogs + "</Dialogs>\n</OstraGroupInstallation>\n";
}

const char* controlVariables() {
    return kControlVariables;
}

// Gives a test a live process whose executable lies on the drive of the machine under the wanted
// name. It is a copy of sleep that would run for 600 seconds, long enough to outlast a test; the
// destructor ends it sooner.
RunningProgram::RunningProgram(const std::string& machineRoot, const std::string& name) {
    fs::create_directories(machineRoot + "/drive_c/App");
    const std::string path = machineRoot + "/drive_c/App/" + name;
    fs::copy_file(fs::canonical("/bin/sleep"), path);
    host::ProcessOptions options;
    started_ = host::startProcess({path, "600"}, options, process_).ok();
}

RunningProgram::~RunningProgram() {
    if (process_.valid()) process_.terminate(0);
}

// Maps each path below drive_c to its content, so two snapshots can be compared to see what a run
// changed. Directories are marked "<dir>", files that cannot be read "?", and a machine without a
// drive gives an empty map.
std::map<std::string, std::string> driveSnapshot(const std::string& machineRoot,
                                                 const std::vector<std::string>& leftOutNames) {
    std::map<std::string, std::string> found;
    const std::string drive = machineRoot + "/drive_c";
    if (!fs::exists(drive)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(drive)) {
        const std::string name = fs::relative(entry.path(), drive).generic_string();
        if (name.rfind("Program Files/Common Files", 0) == 0) continue;
        const std::string file = entry.path().filename().string();
        // Names are compared without their folder, so a name is left out wherever it occurs.
        // Leaving out a directory drops only its own entry, as the iterator still goes into it.
        if (std::find(leftOutNames.begin(), leftOutNames.end(), file) != leftOutNames.end()) continue;
        found[name] = entry.is_directory() ? "<dir>" : ostra_test::readNativeFile(entry.path().string()).value_or("?");
    }
    return found;
}

// The signal is given as the kill command takes it, such as "-TERM". Success means that it was
// sent, not that the process has reacted to it.
bool sendSignal(uint32_t process, const char* signal) {
    host::ProcessOptions options;
    host::Process kill;
    if (!host::startProcess({"kill", signal, std::to_string(process)}, options, kill).ok()) return false;
    uint32_t code = 1;
    return kill.wait().ok() && kill.exitCode(code).ok() && code == 0;
}

// machineRoot_ is built from workspace_, so workspace_ has to be declared before it in the class.
InstallerRun::InstallerRun() : machineRoot_(workspace_.path() + "/machine") {
    fs::create_directories(machineRoot());
    fs::create_directories(temporaryDirectory());
}

InstallerRun::~InstallerRun() = default;

std::string InstallerRun::builtExecutable() {
    return OSTRA_INSTALLER_EXE;
}

bool InstallerRun::pack(const std::string& installXml, const std::string& extra) {
    std::string message;
    std::string description = "{\"executable\": " + jsonText(builtExecutable()) + ", " +
                              installerFiles(installXml, installerFiles_) +
                              ", \"trailer\": \"md5sum\"" + extra + "}";
    executable_ = workspace_.path() + "/setup";
    // A setup that packs a file (the stripped uninstaller, tens of megabytes to compress) is
    // shared by every process that packs the same; the others pack in no time, mostly once, and
    // a shared copy of each would keep 50 MB on the disk.
    if (extra.find("\"file\"") == std::string::npos) {
        if (workspace_.packFile(description, executable_, message)) return true;
        ADD_FAILURE() << message;
        return false;
    }
    std::string packed;
    if (!sharedPack(description, packed, message)) {
        ADD_FAILURE() << message;
        return false;
    }
    // A link of the shared setup: the installer never writes itself.
    std::error_code error;
    // A hard link cannot replace an existing name, so an earlier setup is removed first. A missing
    // one is no error.
    fs::remove(executable_, error);
    fs::create_hard_link(packed, executable_, error);
    // Linking fails, for instance, when the shared setup lies on another file system. The copy
    // then sets error anew, so the result reflects whichever attempt came last.
    if (error) fs::copy_file(packed, executable_, error);
    if (error) ADD_FAILURE() << "cannot place the setup: " << error.message();
    return !error;
}

// Entries gather with a leading comma, as installerFiles() expects, and take effect at the next
// pack(). packSeparate() does not include them.
void InstallerRun::addInstallerFile(const std::string& alias, const std::string& text) {
    installerFiles_ += ", " + installerFile(alias, text);
}

void InstallerRun::addInstallerBytes(const std::string& alias, const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // The unsigned type keeps both indexes within 0 to 15 for bytes above 127 as well; the byte
    // 0xA5 becomes "a5".
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    installerFiles_ += ", {\"alias\": " + jsonText(alias) + ", \"hex\": \"" + hex + "\"}";
}

std::string InstallerRun::packSeparate(const std::string& installXml, int32_t offset) {
    std::string output, layout, message;
    std::string description = "{" + installerFiles(installXml) + ", \"binary_offset\": " + std::to_string(offset) + "}";
    if (!workspace_.pack(description, output, layout, message)) {
        ADD_FAILURE() << message;
        return std::string();
    }
    std::string path = workspace_.path() + "/payload-" + std::to_string(offset) + ".bin";
    // The offset in the new name lets payloads for different offsets exist side by side, since
    // each packing writes the same payload.bin.
    fs::rename(workspace_.path() + "/payload.bin", path);
    return path;
}

bool InstallerRun::start(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper,
                         host::Process& process) {
    // The wrapper comes first so that it launches the setup: {"unshare", "--map-root-user"} gives
    // unshare --map-root-user <setup> <arguments>.
    std::vector<std::string> words = wrapper;
    words.push_back(executable_.empty() ? builtExecutable() : executable_);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return startProgram(words, process);
}

bool InstallerRun::startProgram(const std::vector<std::string>& words, host::Process& process) {
    host::ProcessOptions options;
    options.environment = environment();
    options.workingDirectory = workspace_.path();
    options.input = input_.empty() ? host::StandardStream::closed()
                                   : host::StandardStream::file(input_, host::StreamOpen::ReadExisting);
    options.output = host::StandardStream::file(workspace_.path() + "/stdout.txt", host::StreamOpen::CreateOrTruncate);
    options.error = host::StandardStream::file(workspace_.path() + "/stderr.txt", host::StreamOpen::CreateOrTruncate);
    host::Result started = host::startProcess(ostra_test::hostProgram(words), options, process);
    if (!started.ok()) ADD_FAILURE() << "cannot start " << words[0] << ": " << started.message;
    return started.ok();
}

std::vector<std::string> InstallerRun::environment() const {
    std::vector<std::string> environment;
    for (const std::string& entry : host::environmentVector()) {
        // No display either: a graphical run here is one that cannot open a window.
        if (entry.rfind("OSTRA_HOST_ROOT=", 0) == 0 || entry.rfind("TMPDIR=", 0) == 0 ||
            entry.rfind("OSTRA_INSTALLER_", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
            entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back("OSTRA_HOST_ROOT=" + machineRoot());
    environment.push_back("TMPDIR=" + temporaryDirectory());
    environment.push_back("OSTRA_INSTALLER_COLOR_OUTPUT=0");
    // These are added after the filter, so a test can set even a variable that was removed above.
    environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    return environment;
}

Outcome InstallerRun::finish(host::Process& process) {
    Outcome outcome;
    process.wait();
    uint32_t code = 0;
    process.exitCode(code);
    // Codes 129 to 192 are read as 128 plus a signal number from 1 to 64, so 137 means signal 9
    // and is kept as it is. Any other code is the low byte of a signed value: 254 becomes -2 and
    // 255 becomes -1.
    outcome.signalled = code > 128 && code < 128 + 65;
    outcome.code = outcome.signalled ? int32_t(code) : int32_t(int8_t(uint8_t(code)));
    outcome.out = ostra_test::readNativeFile(workspace_.path() + "/stdout.txt").value_or("");
    outcome.err = ostra_test::readNativeFile(workspace_.path() + "/stderr.txt").value_or("");
    return outcome;
}

Outcome InstallerRun::run(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper) {
    host::Process process;
    if (!start(arguments, wrapper, process)) {
        Outcome failed;
        // finish() yields values between -128 and 192, so -1000 can only mean that the process did
        // not start.
        failed.code = -1000;
        return failed;
    }
    return finish(process);
}

// An administrator needs no wrapper. Otherwise the namespace command is first tried on the
// harmless program true, because a system may have unshare and still forbid its use. The reason is
// filled in only on failure.
bool InstallerRun::administratorWrapper(std::vector<std::string>& wrapper, std::string& reason) {
    wrapper.clear();
    if (host::isAdministrator()) return true;
    if (commandWorks({"unshare", "--map-root-user", "true"})) {
        wrapper = {"unshare", "--map-root-user"};
        return true;
    }
    reason = "not root, and user namespaces are not available for unshare --map-root-user";
    return false;
}

std::string InstallerRun::debugLogPath() const {
    // Each run's log at level 1 takes the first free name of installer_debug.log,
    // installer_debug-2.log ...: the highest number is the newest.
    std::string newest;
    int32_t highest = 0;
    std::error_code ignored;
    // With an error code passed in, a missing directory gives an empty loop instead of an
    // exception, and the plain name is returned at the end.
    for (const auto& entry : fs::directory_iterator(temporaryDirectory(), ignored)) {
        const std::string name = entry.path().filename().string();
        int32_t number = 0;
        if (name == "installer_debug.log") {
            // The prefix has 16 characters and ".log" has 4, so a length above 20 leaves at least
            // one digit: installer_debug-12.log has 22, and the two characters from position 16
            // are "12".
            number = 1;
        } else if (name.rfind("installer_debug-", 0) == 0 && name.size() > 20 &&
                   name.compare(name.size() - 4, 4, ".log") == 0) {
            const std::string digits = name.substr(16, name.size() - 20);
            if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
            number = std::stoi(digits);
        }
        // Comparing numbers rather than names puts installer_debug-10.log after
        // installer_debug-9.log.
        if (number > highest) {
            highest = number;
            newest = entry.path().string();
        }
    }
    return newest.empty() ? temporaryDirectory() + "/installer_debug.log" : newest;
}

std::string InstallerRun::debugLog() const { return ostra_test::readNativeFile(debugLogPath()).value_or(""); }

// Joins the logs in directory order, which is unspecified, so the result suits a search for text
// but not a check of the order between runs.
std::string InstallerRun::debugLogs() const {
    std::string logs;
    for (const auto& entry : fs::directory_iterator(temporaryDirectory())) {
        if (entry.path().filename().string().rfind("installer_debug", 0) != 0) continue;
        logs += ostra_test::readNativeFile(entry.path().string()).value_or("");
    }
    return logs;
}

namespace {

// The file is named anew at each look: a run's debug log may be made after the wait began.
bool waitForText(const std::function<std::string()>& path, const std::string& text, host::Process& running) {
    // Nothing ever sets this event, so waiting on it is simply a pause between two looks.
    host::Event never(host::EventReset::Manual);
    for (int i = 0; i < 1200; ++i) {
        // The text is looked for before the process is checked, so what a process wrote before it
        // ended is still found. The wait gives up after 1200 looks.
        if (ostra_test::readNativeFile(path()).value_or("").find(text) != std::string::npos) return true;
        if (running.wait(0).ok()) return false;
        never.wait(50);
    }
    return false;
}

}  // namespace

// Until the watched run has made its log, the newest one belongs to an earlier run, so the text
// should be one that earlier runs in this directory have not logged.
bool InstallerRun::waitForDebugLog(const std::string& text, host::Process& running) const {
    return waitForText([this] { return debugLogPath(); }, text, running);
}

// The path stays the same here, and startProgram() empties the file at each start, so output of an
// earlier run cannot match.
bool InstallerRun::waitForOutput(const std::string& text, host::Process& running) const {
    const std::string output = workspace_.path() + "/stdout.txt";
    return waitForText([&output] { return output; }, text, running);
}

}  // namespace e2e
