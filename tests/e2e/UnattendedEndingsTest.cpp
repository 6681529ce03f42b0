// How an unattended run ends, as a script that runs the packed installer sees it: the exit code,
// the last lines of both output streams and whether the answer file was written. Every ending
// that prints an error line has an exit code other than 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "common/ScopedMachineRoot.h"
#include "host/Event.h"
#include "host/PathMapping.h"
#include "host/Process.h"

namespace fs = std::filesystem;

namespace {

using e2e::description;
using e2e::InstallerRun;
using e2e::Outcome;
using Lines = std::vector<std::string>;

const char kError[] = "The automatic installer has encountered an ERROR!";
const char kRunFailed[] = "Installation UI run failed.";
const char kErrorTitle[] = "[Ostra Group Installer Error]";
const char kHeld[] = "The installation can not continue, because the processes listed above are running.";
const char kFinish[] = "<Finish Special=\"Finish\"/>";
const char kProductLog[] = "C:\\Product\\install.log";
// The exit code of a cancelled run.
constexpr int32_t kCancelled = 1;

// The lines of an output stream, carriage returns dropped, without the empty lines at its end.
Lines linesOf(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

Lines lastLines(const std::string& text, size_t count) {
    Lines lines = linesOf(text);
    if (lines.size() > count) lines.erase(lines.begin(), lines.end() - long(count));
    return lines;
}

// "{dir}" in an expected line stands for the run's own directory.
std::string placed(std::string line, const InstallerRun& run) {
    for (size_t at = line.find("{dir}"); at != std::string::npos; at = line.find("{dir}"))
        line.replace(at, 5, run.directory());
    return line;
}

// What a row does besides starting the program: prepare the machine, act on the running program,
// look at what it left. Each gets the row's run, its words before the program and the outcome.
struct Ending {
    const char* name;
    std::string xml;
    Lines arguments;
    int32_t code;
    Lines out;  // the last lines of standard output, "{dir}" the run's directory
    Lines err;  // the last lines of standard error; none: it stays empty
    bool answerFile;
    std::function<void(InstallerRun&, std::vector<std::string>& wrapper)> prepare = nullptr;
    // Once the standard output says that a page holds: the signal sent ("-INT"), or none.
    const char* signal = nullptr;
    bool signalled = false;
    Lines containsOut = {};
    std::function<void(InstallerRun&, const Outcome&)> check = nullptr;
    // The streams are the run's alone; false where a program it starts writes to them too.
    bool ownStreams = true;
};

std::string runningApps(const char* special) {
    return std::string("<Welcome/><RunningApps") + special +
           "><TestApp Directory=\"C:\\App\">Probe.exe</TestApp></RunningApps>" + kFinish;
}

// The child uninstaller's files: its action log naming the description, and the description when
// it is to be there.
void writeInstalledProduct(const std::string& machineRoot, const std::string* xml) {
    if (xml != nullptr) ostra_test::writeNativeFile(machineRoot + "/drive_c/Product/install.xml", *xml);
    ostra_test::writeNativeFile(machineRoot + "/drive_c/Product/install.log",
                                "C:\\Product\\install.xml\nC:\\Product\\backup.bak\nNUMVARS\t0\n");
}

std::vector<Ending> endings() {
    std::vector<Ending> rows;
    const std::string uninstallable =
        description(kFinish, "  <UninstallDialogs><Welcome/><Finish Special=\"Finish\"/></UninstallDialogs>\n");
    auto probe = std::make_shared<std::unique_ptr<e2e::RunningProgram>>();
    auto startProbe = [probe](InstallerRun& run, std::vector<std::string>&) {
        *probe = std::make_unique<e2e::RunningProgram>(run.machineRoot(), "Probe.exe");
        ASSERT_TRUE((*probe)->started());
    };

    rows.push_back({"a walk to its Finish, its debug log named by its own path",
                    description("<Welcome/><PostInstall/>" + std::string(kFinish)),
                    {"-auto", "-debug=1"},
                    0,
                    {"Automatic installation was successful!"},
                    {},
                    true,
                    nullptr,
                    nullptr,
                    false,
                    {"Installer debug log file:", "\t{dir}/tmp/installer_debug.log"}});

    // A cancelled run: Ctrl+C, and the hang-up and termination of a run that ignores them (as
    // under nohup), end the quiet hold in order with 1; the held page has said why it holds.
    const Lines cancelled = {"Probe.exe", kHeld, "", "[CTRL-C] Aborting installation...", kError};
    rows.push_back({"Ctrl+C during a quiet hold",
                    description(runningApps(" Special=\"Automated\"")),
                    {"-auto", "-debug=1"},
                    kCancelled,
                    cancelled,
                    {},
                    false,
                    startProbe,
                    "-INT"});
    for (const char* signal : {"HUP", "TERM"}) {
        rows.push_back({signal[0] == 'H' ? "a hang-up that is ignored" : "a termination that is ignored",
                        description(runningApps(" Special=\"Automated\"")),
                        {"-auto", "-debug=1"},
                        kCancelled,
                        cancelled,
                        {},
                        false,
                        [startProbe, signal](InstallerRun& run, std::vector<std::string>& wrapper) {
                            startProbe(run, wrapper);
                            wrapper.insert(wrapper.begin(), {"env", std::string("--ignore-signal=") + signal});
                        },
                        signal[0] == 'H' ? "-HUP" : "-TERM"});
    }
    // Otherwise a termination ends the process once the handler has run, as Windows ends it.
    rows.push_back({"a termination",
                    description(runningApps(" Special=\"Automated\"")),
                    {"-auto", "-debug=1"},
                    128 + SIGTERM,
                    {},
                    {},
                    false,
                    startProbe,
                    "-TERM",
                    true});

    // A walk that runs off its last dialog fails.
    const Lines failed = {kError, kErrorTitle, kRunFailed};
    rows.push_back({"a walk without a Finish", description("<Welcome/>"), {"-auto"}, -1, failed, {}, false});
    rows.push_back({"an empty Dialogs element", description(""), {"-auto"}, -1, failed, {}, false});
    rows.push_back({"every page passing on",
                    description("<A Special=\"AutoNext\"/><B Special=\"AutoNext\"/>"),
                    {"-auto"},
                    -1,
                    failed,
                    {},
                    false});
    rows.push_back({"every page's Condition false",
                    description("<A Condition=\"0\"/><Finish Special=\"Finish\" Condition=\"0\"/>"),
                    {"-auto"},
                    -1,
                    failed,
                    {},
                    false});

    // A refused move reports failure alone, after the reason that the page gives in quiet mode.
    rows.push_back({"a RunningApps page that refuses the move",
                    description(runningApps("")),
                    {"-auto"},
                    -1,
                    {"Probe.exe", kHeld, kError, kErrorTitle, kRunFailed},
                    {},
                    false,
                    startProbe});

    // A failure of loading or reading is shown and fails, whatever its reason's code.
    rows.push_back({"an empty install.xml",
                    "",
                    {"-auto"},
                    -1,
                    {kErrorTitle, "Failed to read the installation file.", "Decompressed file is empty. (size: 0)"},
                    {},
                    false});
    rows.push_back(
        {"a child uninstaller whose description is not there",
         uninstallable,
         {std::string("-uninstall=") + kProductLog, "-uninstallApp=End To End", "-child", "-gui=0", "-auto"},
         -1,
         {kErrorTitle, "Uninstallation initialization failed.",
          "C:\\Product\\install.xml: (2) The system cannot find the file specified."},
         {},
         false,
         [](InstallerRun& run, std::vector<std::string>&) { writeInstalledProduct(run.machineRoot(), nullptr); }});

    // The machine root: a relative one is the working directory's for the child uninstaller too,
    // which starts in the temporary directory; one that is a file ends the run at once.
    auto events = std::make_shared<std::pair<host::NamedEvent, host::NamedEvent>>();
    auto previousRoot = std::make_shared<std::string>();
    rows.push_back(
        {"a relative machine root",
         uninstallable,
         {std::string("-uninstall=") + kProductLog, "-uninstallApp=End To End", "-gui=0", "-auto", "-debug=1"},
         0,
         {},
         {},
         false,
         [uninstallable, events, previousRoot](InstallerRun& run, std::vector<std::string>&) {
             const std::string absolute = run.directory() + "/machine";
             writeInstalledProduct(absolute, &uninstallable);
             run.useMachineRoot("machine");
             // The waiting side makes the events, on the machine the child must find.
             *previousRoot = host::setMachineRoot(absolute);
             ASSERT_TRUE(events->first.open("TarnUninstallerStart").ok());
             ASSERT_TRUE(events->second.open("TarnUninstallerEnd").ok());
         },
         nullptr,
         false,
         {},
         [events, previousRoot](InstallerRun& run, const Outcome&) {
             EXPECT_TRUE(events->first.wait(60000).ok()) << "the child never started on the machine";
             EXPECT_TRUE(events->second.wait(60000).ok()) << "the child never ended on the machine";
             // The child found the action log and the description it names on the same machine.
             EXPECT_NE(run.debugLog().find("Running uninstallation UI."), std::string::npos) << run.debugLog();
             events->first.close();
             events->second.close();
             host::removeNamedEvent("TarnUninstallerStart");
             host::removeNamedEvent("TarnUninstallerEnd");
             host::setMachineRoot(*previousRoot);
         },
         false});
    rows.push_back({"a machine root that is a file",
                    description(kFinish),
                    {"-auto"},
                    -1,
                    {},
                    {"The machine root (OSTRA_HOST_ROOT) is not a directory: {dir}/root-file",
                     "{dir}/root-file: (267) The directory name is invalid."},
                    false,
                    [](InstallerRun& run, std::vector<std::string>&) {
                        ostra_test::writeNativeFile(run.directory() + "/root-file", "not a machine");
                        run.useMachineRoot(run.directory() + "/root-file");
                    }});

    rows.push_back({"no machine root named at all",
                    description(kFinish),
                    {"-auto"},
                    -1,
                    {},
                    {"ERROR: No machine to work on: set OSTRA_HOST_ROOT to the folder of the machine (neither it nor "
                     "HOME is set)."},
                    false,
                    [](InstallerRun&, std::vector<std::string>& wrapper) {
                        wrapper.insert(wrapper.end(), {"env", "-u", host::kMachineRootVariable, "-u", "HOME", "-u",
                                                       "XDG_DATA_HOME"});
                    }});

    // The answer file repeats the run with its values as they were, "$" and share paths included.
    const std::string answered = description("<Welcome/><PostInstall/>" + std::string(kFinish), "",
                                             "<Value Name=\"PAY\" DataType=\"value\">x</Value>"
                                             "<Value Name=\"SHARE\" DataType=\"value\">x</Value>");
    rows.push_back({"an answer file with a \"$\" that names nothing",
                    answered,
                    {"-configFile={dir}/answers.xml", "-debug=2"},
                    0,
                    {"Automatic installation was successful!"},
                    {},
                    false,
                    [](InstallerRun& run, std::vector<std::string>& wrapper) {
                        Outcome first = run.run(
                            {"-auto", "-VARIABLE_PAY=Pay$Day", "-VARIABLE_SHARE=\\\\server\\share$\\app"}, wrapper);
                        ASSERT_EQ(first.code, 0) << first.out << first.err;
                        fs::rename(run.directory() + "/config.xml", run.directory() + "/answers.xml");
                    },
                    nullptr,
                    false,
                    {},
                    [](InstallerRun& run, const Outcome&) {
                        const std::string log = run.debugLogs();
                        for (const char* line : {"  [PAY] = \"Pay$Day\"", "  [SHARE] = \"\\\\server\\share$\\app\""})
                            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
                    }});

    // The arguments: a password never reaches the debug log; a text option too long is refused
    // saying so.
    rows.push_back(
        {"a password given as an argument",
         description("<Account><Field Type=\"Password\">DB_PASSWORD</Field></Account>" + std::string(kFinish), "",
                     "<Value Name=\"DB_PASSWORD\" DataType=\"value\"></Value>"),
         {"-auto", "-debug=2", "-VARIABLE_DB_PASSWORD=s3cret"},
         0,
         {"Automatic installation was successful!"},
         {},
         false,
         nullptr,
         nullptr,
         false,
         {},
         [](InstallerRun& run, const Outcome&) {
             const std::string log = run.debugLogs();
             EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
             EXPECT_NE(log.find("  [ARG 02] -VARIABLE_DB_PASSWORD=********"), std::string::npos) << log;
         }});
    rows.push_back({"a text option longer than its room",
                    description(kFinish),
                    {"-gui=0", "-configFile=" + std::string(1600, 'c')},
                    2,
                    {},
                    {"Invalid value set to parameter 2 (configFile): the value is longer than 1559 bytes"},
                    false});
    return rows;
}

// The table, made once: its rows share the probe program and the events of their lambdas.
const std::vector<Ending>& table() {
    static const std::vector<Ending> rows = endings();
    return rows;
}

// One test per row, so that the rows run side by side.
class UnattendedEndings : public ::testing::TestWithParam<size_t> {};

TEST_P(UnattendedEndings, HaveTheExitCodeAndTheLinesAScriptCanTrust) {
    std::vector<std::string> admin;
    std::string reason;
    if (!InstallerRun::administratorWrapper(admin, reason)) GTEST_SKIP() << reason;
    {
        const Ending& row = table()[GetParam()];
        SCOPED_TRACE(row.name);
        InstallerRun run;
        std::vector<std::string> wrapper = admin;
        ASSERT_TRUE(run.pack(row.xml));
        if (row.prepare) row.prepare(run, wrapper);
        if (testing::Test::HasFatalFailure()) return;
        std::vector<std::string> arguments;
        for (const std::string& argument : row.arguments) arguments.push_back(placed(argument, run));

        host::Process process;
        ASSERT_TRUE(run.start(arguments, wrapper, process));
        if (row.signal != nullptr) {
            ASSERT_TRUE(run.waitForOutput(kHeld, process)) << run.debugLog();
            ASSERT_TRUE(e2e::sendSignal(process.id(), row.signal));
        }
        Outcome outcome = run.finish(process);

        if (row.signalled && !outcome.signalled) {
            // The signal ends the process right after the handler has run; on a loaded machine
            // the cancelled run may end in order first, with 1. Never with 0.
            EXPECT_EQ(outcome.code, kCancelled) << outcome.out << outcome.err;
        } else {
            EXPECT_EQ(outcome.code, row.code) << outcome.out << outcome.err;
            EXPECT_EQ(outcome.signalled, row.signalled);
        }
        if (!row.signalled && row.ownStreams) {
            Lines out, err;
            for (const std::string& line : row.out) out.push_back(placed(line, run));
            for (const std::string& line : row.err) err.push_back(placed(line, run));
            EXPECT_EQ(lastLines(outcome.out, out.size()), out) << outcome.out;
            EXPECT_EQ(lastLines(outcome.err, err.size()), err) << outcome.err;
            if (row.err.empty()) {
                EXPECT_EQ(outcome.err, "");
            }
        }
        Lines printed = linesOf(outcome.out);
        for (const std::string& line : row.containsOut)
            EXPECT_NE(std::find(printed.begin(), printed.end(), placed(line, run)), printed.end()) << line;
        // No ending that prints an error line is a success.
        if (row.ownStreams &&
            (outcome.out.find(kError) != std::string::npos || outcome.out.find(kErrorTitle) != std::string::npos)) {
            EXPECT_NE(outcome.code, 0);
        }
        EXPECT_EQ(fs::exists(run.directory() + "/config.xml"), row.answerFile);
        if (row.check) row.check(run, outcome);
    }
}

std::string rowName(const testing::TestParamInfo<size_t>& info) {
    std::string name;
    bool upper = true;
    for (char c : std::string(table()[info.param].name)) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, UnattendedEndings, testing::Range<size_t>(0, table().size()), rowName);

}  // namespace
