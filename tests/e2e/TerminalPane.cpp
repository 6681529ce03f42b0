/*
 * Runs the installer in a detached tmux session, presses keys in it and reads back what it shows.
 * The start methods build one command line of a cleared environment, a waiting shell and the
 * program; open() hands it to tmux, connects the raw log and then writes the file "go", which lets
 * the shell continue. The pane's shell and this class exchange results through files in the run's
 * directory. The waiting methods poll and add a test failure with a report when time runs out. The
 * destructor saves the evidence of a failed test before it ends the server.
 */
#include "TerminalPane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/Process.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// The pane's shell: it waits until the raw output is being kept, lets Ctrl+C reach the program
// alone (without the trap the shell dies of it and takes the pane along), records the exit code
// and the terminal's settings after the program, and then keeps the pane open, also through a
// Ctrl+C meant for a program that outlives the one it started (a child uninstaller).
const char kWrapper[] =
    "while [ ! -e go ]; do sleep 0.05; done; trap : INT; \"$@\"; code=$?; stty -a > stty; "
    "echo $code > exit; trap '' INT; exec sleep 600";
// The interactive shell of startInShell, with the program as its positional parameters.
const char kShellWrapper[] = "while [ ! -e go ]; do sleep 0.05; done; exec sh -i -s \"$@\"";

// A text longer than the limit loses its start: of 3500 bytes with a limit of 3000, the last 3000
// remain, after three dots.
std::string tail(const std::string& text, size_t bytes) {
    return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text;
}

// Nothing sets the event, so the wait lasts its full 50 milliseconds. The loops below count on
// this when they turn seconds into seconds * 20 rounds; the work done in each round comes on top,
// so a limit can last longer than its number says.
void pause50() {
    host::Event never(host::EventReset::Manual);
    never.wait(50);
}

// The tests' own environment, without a tmux of the person running them.
std::vector<std::string> outsideTmux() {
    std::vector<std::string> environment;
    // The equals sign is part of each prefix, so "TMUX=" does not match TMUX_PANE. TMUX_TMPDIR has
    // to go as well because tmux() adds its own value, and two entries of one name would leave it
    // open which counts.
    for (const std::string& entry : host::environmentVector()) {
        if (entry.rfind("TMUX=", 0) == 0 || entry.rfind("TMUX_PANE=", 0) == 0 || entry.rfind("TMUX_TMPDIR=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    return environment;
}

}  // namespace

bool TerminalPane::available(std::string& reason) {
    host::ProcessOptions options;
    options.environment = outsideTmux();
    options.input = host::StandardStream::closed();
    options.output = host::StandardStream::closed();
    options.error = host::StandardStream::closed();
    host::Process process;
    uint32_t code = 1;
    // A tmux that cannot be started and one that ends with an error count alike as not available.
    // The reason is written just in that case.
    if (host::startProcess({"tmux", "-V"}, options, process).ok() && process.wait().ok() &&
        process.exitCode(code).ok() && code == 0)
        return true;
    reason = "tmux is not installed (scripts/install-deps.sh installs it)";
    return false;
}

// The files of an earlier pane must be gone before open(): an old "exit" would be taken for this
// program's result, and an old "go" would start it before its output is being kept.
TerminalPane::TerminalPane(const InstallerRun& run, int32_t columns, int32_t rows)
    : run_(run), directory_(run.directory()), columns_(columns), rows_(rows) {
    // A server of its own also for each pane of one run: the one before may still be going away.
    static int32_t panes = 0;
    // The count tells apart the panes of this process. Processes that both begin at 1 are kept
    // apart by TMUX_TMPDIR, which puts the socket below the run's own directory.
    socket_ = "ostra-e2e-" + std::to_string(++panes);
    fs::create_directories(directory_ + "/tmux");
    // What an earlier pane of the same run left.
    for (const char* left : {"/exit", "/stty", "/raw.log", "/go"}) fs::remove(directory_ + left);
}

TerminalPane::~TerminalPane() {
    // Without a started session there is no server to stop and no screen to save. The order below
    // matters: report() and keep() both ask the server for the screen, so it is ended last.
    if (!started_) return;
    if (::testing::Test::HasFailure()) {
        if (!reported_) std::cout << report();
        keep();
    }
    (void)tmux({"kill-server"});
}

// Runs one tmux command to its end and tells whether it exited with 0. The empty configuration
// file keeps the settings of the person running the tests out of the server. Both output files are
// truncated by each call, so an error text has to be read before the next one.
bool TerminalPane::tmux(const std::vector<std::string>& arguments, std::string* output) const {
    std::vector<std::string> words = {"tmux", "-L", socket_, "-f", "/dev/null"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = outsideTmux();
    environment.push_back("TMUX_TMPDIR=" + directory_ + "/tmux");
    host::ProcessOptions options;
    options.environment = environment;
    options.workingDirectory = directory_;
    options.input = host::StandardStream::closed();
    const std::string out = directory_ + "/tmux/out";
    options.output = host::StandardStream::file(out, host::StreamOpen::CreateOrTruncate);
    options.error = host::StandardStream::file(directory_ + "/tmux/err", host::StreamOpen::CreateOrTruncate);
    host::Process process;
    uint32_t code = 1;
    const bool ran = host::startProcess(words, options, process).ok() && process.wait().ok() &&
                     process.exitCode(code).ok() && code == 0;
    // The output is handed over even after a failure, so a caller that needs to know must look at
    // the result.
    if (output != nullptr) *output = ostra_test::readNativeFile(out).value_or("");
    return ran;
}

namespace {

// The program's words: the wrapper's, the run's packed copy (or the built executable), the
// console options and the arguments.
std::vector<std::string> programWords(const InstallerRun& run, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& wrapper) {
    // The wrapper's words come first because it is the wrapper that starts the program, given to
    // it as arguments. The test's own arguments follow the console options.
    std::vector<std::string> words = wrapper;
    words.push_back(run.executable().empty() ? InstallerRun::builtExecutable() : run.executable());
    words.insert(words.end(), {"-gui=0", "-debug=1"});
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::vector<std::string> environmentWords(const InstallerRun& run, const std::vector<std::string>& more) {
    // The server's environment, with the variables tmux sets for a pane, would otherwise reach the
    // program; env -i drops it all. Later assignments win in env, so TERM=screen overrides the
    // run's TERM, and an entry of more overrides both.
    std::vector<std::string> command = {"env", "-i"};
    for (const std::string& entry : run.environment()) {
        if (entry.rfind("TMUX=", 0) != 0 && entry.rfind("TMUX_PANE=", 0) != 0) command.push_back(entry);
    }
    command.push_back("TERM=screen");
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

}  // namespace

bool TerminalPane::start(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper,
                         const std::vector<std::string>& more) {
    std::vector<std::string> command = environmentWords(run_, more);
    // The last "sh" becomes $0 of the script, so the program's words start at $1 and "$@" is the
    // whole command. Without it the first word would be lost.
    command.insert(command.end(), {"sh", "-c", kWrapper, "sh"});
    const std::vector<std::string> program = programWords(run_, arguments, wrapper);
    command.insert(command.end(), program.begin(), program.end());
    return open(command);
}

bool TerminalPane::startInShell(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper,
                                const std::vector<std::string>& more) {
    std::vector<std::string> command = environmentWords(run_, more);
    // Added after more, so the prompt is the one waited for below whatever the test passes.
    command.push_back(std::string("PS1=") + kShellPrompt);
    command.insert(command.end(), {"sh", "-c", kShellWrapper, "sh"});
    const std::vector<std::string> program = programWords(run_, arguments, wrapper);
    command.insert(command.end(), program.begin(), program.end());
    // Keys are sent once the prompt shows, when the shell is ready to read them. This shell writes
    // neither "exit" nor "stty" by itself, so exitCode() has nothing to read unless the test has
    // the shell write it.
    if (!open(command) || !waitFor(literal(kShellPrompt))) return false;
    // The program is the shell's child: the shell sees it stopped only once it has stopped.
    type("\"$@\"");
    // Sent as a key, since type() would put the five letters of its name on the command line.
    key("Enter");
    return true;
}

// The single semicolons separate tmux commands that one client call carries out in turn. With -c
// the session starts in the run's directory, which is where the relative names "go", "stty" and
// "exit" in the shell's script lead.
bool TerminalPane::open(const std::vector<std::string>& command) {
    // The status line is off before the session exists, so the program finds the whole size.
    std::vector<std::string> words = {"start-server", ";", "set-option", "-g", "status", "off", ";",
                                      "new-session", "-d", "-s", "e2e", "-c", directory_,
                                      "-x", std::to_string(columns_), "-y", std::to_string(rows_)};
    words.insert(words.end(), command.begin(), command.end());
    // This command is read by a shell, so the directory's path must not hold a single quote.
    words.insert(words.end(), {";", "pipe-pane", "-o", "-t", "e2e", "cat >> '" + directory_ + "/raw.log'"});
    if (!tmux(words)) {
        ADD_FAILURE() << "tmux did not start the pane: "
                      << ostra_test::readNativeFile(directory_ + "/tmux/err").value_or("");
        return false;
    }
    started_ = true;
    // Written after the pipe is set up; the shell has been waiting for it, so the program's first
    // output is in the raw log too.
    ostra_test::writeNativeFile(directory_ + "/go", "");
    return true;
}

std::string TerminalPane::screen(bool colours) const {
    // -S - starts at the beginning of the history, so text that has scrolled away is still found,
    // and -J joins lines that the pane's width has wrapped. With colours the text holds escape
    // sequences, which a pattern for plain text may fail to match across.
    std::vector<std::string> words = {"capture-pane", "-p", "-J", "-S", "-", "-t", "e2e"};
    if (colours) words.push_back("-e");
    std::string shown;
    (void)tmux(words, &shown);
    return shown;
}

namespace {

// Matches do not overlap: "aa" is counted twice in "aaaa".
int32_t matches(const std::string& text, const std::regex& expression) {
    return static_cast<int32_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator()));
}

}  // namespace

bool TerminalPane::waitFor(const std::string& pattern, int32_t seconds) const {
    return waitForCount(pattern, 1, seconds);
}

// Waits for at least count matches in the screen and its history. To wait for a prompt's second
// appearance, ask for 2, since the first is normally still there. A limit of 5 seconds gives 100
// looks.
bool TerminalPane::waitForCount(const std::string& pattern, int32_t count, int32_t seconds) const {
    const std::regex expression(pattern);
    for (int32_t i = 0; i < seconds * 20; ++i) {
        if (matches(screen(), expression) >= count) return true;
        pause50();
    }
    // Tells the destructor that the report is already in the failure's message, so that it is not
    // printed again.
    reported_ = true;
    ADD_FAILURE() << "the screen never showed /" << pattern << "/ " << count << " time(s) within " << seconds
                  << " s\n"
                  << report();
    return false;
}

// The target is looked for first, so no further Enter is sent once it shows. Pauses are told apart
// by their number: with three on the screen and two answered, one Enter is due. This needs
// answered pauses to stay in the history; if they were erased, the count would fall and a new
// pause would go unanswered.
bool TerminalPane::enterUntil(const std::string& pause, const std::string& target, int32_t seconds) const {
    const std::regex paused(pause);
    const std::regex reached(target);
    int32_t answered = 0;
    for (int32_t i = 0; i < seconds * 20; ++i) {
        const std::string shown = screen();
        if (std::regex_search(shown, reached)) return true;
        if (matches(shown, paused) > answered) {
            key("Enter");
            ++answered;
            continue;
        }
        pause50();
    }
    reported_ = true;
    ADD_FAILURE() << "the screen never showed /" << target << "/ within " << seconds << " s, after " << answered
                  << " pause(s)\n"
                  << report();
    return false;
}

// Puts a backslash before each character with a meaning in a regular expression, so "1.0 (x)"
// becomes "1\.0 \(x\)" and matches just itself.
std::string TerminalPane::literal(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

void TerminalPane::type(const std::string& text) const {
    // -l sends the text as characters; without it, a text that is the name of a key would press
    // that key.
    if (!tmux({"send-keys", "-t", "e2e", "-l", text})) ADD_FAILURE() << "tmux could not type " << text;
}

void TerminalPane::key(const std::string& name) const {
    if (!tmux({"send-keys", "-t", "e2e", name})) ADD_FAILURE() << "tmux could not press " << name;
}

void TerminalPane::resize(int32_t columns, int32_t rows) const {
    if (!tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)}))
        ADD_FAILURE() << "tmux could not resize the window";
}

namespace {

// The children of every process, from /proc.
std::multimap<int64_t, int64_t> childrenByParent() {
    std::multimap<int64_t, int64_t> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Process folders have names made of digits alone; the other entries of /proc are passed
        // over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ostra_test::readNativeFile(entry.path().string() + "/stat").value_or("");
        // The name in parentheses may hold spaces: the fields after its last ")" are plain.
        const size_t close = stat.rfind(')');
        // A process that ended after the folder was listed leaves an empty text here and is
        // skipped. From "12 (my prog) S 7" the fields read are S and 7, so 12 is noted as a child
        // of 7.
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        int64_t parent = 0;
        if (fields >> state >> parent) children.emplace(parent, std::stoll(name));
    }
    return children;
}

uint64_t charactersRead(int64_t pid) {
    // rchar counts the bytes a process got from its read calls, those from files included. A
    // process that is gone, or whose counts may not be read, adds 0.
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

}  // namespace

// Adds up the reads of the pane's first process and all its descendants, since the program runs
// below a shell and perhaps a wrapper. The sum can fall when a process ends and takes its count
// along.
uint64_t TerminalPane::bytesRead() const {
    std::string shown;
    if (!tmux({"display-message", "-p", "-t", "e2e", "#{pane_pid}"}, &shown)) return 0;
    const int64_t root = std::atoll(shown.c_str());
    if (root <= 0) return 0;
    const std::multimap<int64_t, int64_t> children = childrenByParent();
    uint64_t total = 0;
    std::vector<int64_t> pending = {root};
    while (!pending.empty()) {
        const int64_t pid = pending.back();
        pending.pop_back();
        total += charactersRead(pid);
        const auto [from, to] = children.equal_range(pid);
        for (auto it = from; it != to; ++it) pending.push_back(it->second);
    }
    return total;
}

// Take before from bytesRead() ahead of typing: from 1000, three typed bytes are awaited as 1003.
// Reads of files count as well, so the result means most while the program does nothing but wait
// for input.
bool TerminalPane::waitForRead(uint64_t before, uint64_t count, int32_t seconds) const {
    for (int32_t i = 0; i < seconds * 20; ++i) {
        if (bytesRead() >= before + count) return true;
        pause50();
    }
    reported_ = true;
    ADD_FAILURE() << "the program did not read the " << count << " byte(s) typed within " << seconds << " s\n"
                  << report();
    return false;
}

int32_t TerminalPane::exitCode() const {
    for (int32_t i = 0; i < 1200; ++i) {
        const std::string code = ostra_test::readNativeFile(directory_ + "/exit").value_or("");
        // The shell creates the file before it writes the number, so an empty text may be seen;
        // the line end shows that the number is whole. The 1200 rounds of 50 milliseconds make the
        // minute.
        if (!code.empty() && code.back() == '\n') return std::atoi(code.c_str());
        pause50();
    }
    ADD_FAILURE() << "the program did not end within a minute";
    return -1;
}

std::string TerminalPane::terminalSettings() const {
    // The shell writes this file before "exit", so it is complete once exitCode() has returned the
    // program's code. Before that it may be empty.
    return ostra_test::readNativeFile(directory_ + "/stty").value_or("");
}

std::string TerminalPane::rawOutput() const {
    return ostra_test::readNativeFile(directory_ + "/raw.log").value_or("");
}

std::string TerminalPane::report() const {
    // Asks tmux for the screen, so it has to be called while the server still runs.
    return "--- screen ---\n" + screen() + "--- raw output (end) ---\n" + tail(rawOutput(), 3000) +
           "\n--- debug log (end) ---\n" + tail(run_.debugLog(), 6000) + "\n";
}

// Keeps what the failed row left where the build tree holds it, since the run's own directory goes
// with the test.
void TerminalPane::keep() const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "unknown";
    // The names of parameterised tests hold slashes, which would make folders within folders:
    // "A/B.C/0" becomes "A_B.C_0".
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const char* base = std::getenv("OSTRA_TEST_BINARY_DIR");
    const fs::path kept = fs::path(base != nullptr && base[0] != '\0' ? base : fs::temp_directory_path().string()) /
                          "e2e-failed" / name;
    // Errors in making the folder are not reported, as the test has already failed. The file names
    // are fixed, so panes of the same test share them.
    std::error_code ignored;
    fs::create_directories(kept, ignored);
    ostra_test::writeNativeFile((kept / "screen.txt").string(), screen());
    ostra_test::writeNativeFile((kept / "raw.log").string(), rawOutput());
    ostra_test::writeNativeFile((kept / "installer_debug.log").string(), run_.debugLog());
    std::cout << "kept in " << kept.string() << "\n";
}

}  // namespace e2e
