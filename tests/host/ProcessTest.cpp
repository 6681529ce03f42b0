/*
 * Starts real programs through host::startProcess and checks exit codes, error codes, streams,
 * environment and the process list. Most cases create a ScopedMachineRoot, name files by C: paths
 * in the options and then read the results back by native path below drive_c. runToEnd covers the
 * plain sequence of start, wait and exit code; cases about timing, termination or refusal drive a
 * Process themselves. Waiting comes before reading the final code, since a running program answers
 * with kStillActive. The last part compares listProcesses with processes whose ids are already
 * known.
 */
#include "host/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/Unprivileged.h"
#include "host/CommandLine.h"
#include "host/Module.h"
#include "host/PathMapping.h"

namespace {

namespace fs = std::filesystem;
using host::Process;
using host::ProcessOptions;
using host::StandardStream;
using host::StreamOpen;
using ostra_test::ScopedMachineRoot;

// Starts the program, waits for its end and gives its exit code; failures fail the test.
uint32_t runToEnd(const std::vector<std::string>& arguments, const ProcessOptions& options = {}) {
    Process process;
    host::Result started = host::startProcess(arguments, options, process);
    // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
    // function that returns one. The caller therefore goes on after a failure, and 0xFFFFFFFF
    // matches none of the codes expected here.
    EXPECT_TRUE(started.ok()) << arguments[0] << ": " << started.message;
    if (!started.ok()) return 0xFFFFFFFFu;
    EXPECT_TRUE(process.wait().ok());
    uint32_t code = 0;
    EXPECT_TRUE(process.exitCode(code).ok());
    return code;
}

// The execute permission is needed as well as the #! line: without it the system refuses to run
// the file.
void writeScript(const std::string& native, const std::string& body) {
    ostra_test::writeNativeFile(native, "#!/bin/sh\n" + body);
    fs::permissions(native, fs::perms::owner_all);
}

// An absent file gives a text of its own, so a comparison tells it from a file that exists but is
// empty.
std::string fileText(const std::string& native) { return ostra_test::readNativeFile(native).value_or("<missing>"); }

// The set drops order and repeats, which suits the output of env, whose order isn't fixed. The
// newline that ends the text adds no empty entry, but a value containing a newline would be split
// in two.
std::set<std::string> linesOf(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

TEST(HostProcess, ReportsTheExitCodeOrTheSignalThatEndedTheProgram) {
    struct Case {
        std::vector<std::string> arguments;
        uint32_t code;
    } cases[] = {
        {{"sh", "-c", "exit 7"}, 7},
        {{"sh", "-c", "exit 0"}, 0},
        {{"sh", "-c", "exit 255"}, 255},  // found in PATH
        {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
    };
    // A program ended by a signal reports 128 plus the signal number, as shells do: TERM is 15, so
    // the last case expects 143.
    for (const Case& c : cases) EXPECT_EQ(runToEnd(c.arguments), c.code) << c.arguments.back();
}

TEST(HostProcess, ACommandLineReachesTheProgramAsSplitCommandLineSplitsIt) {
    ScopedMachineRoot root;
    writeScript(root.path() + "/drive_c/Tools/Show Args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    const std::string line =
        "\"c:\\tools\\SHOW ARGS.sh\" plain \"two  words\" \"say \\\"hi\\\"\" back\\\\slash \"\" a\"b c\"d $HOME;";
    // The program is named in other letter case than its file on disk, and its quoted name holds a
    // blank, so the start depends on both the splitting and the path lookup.
    ProcessOptions options;
    options.output = StandardStream::file("C:\\out.txt", StreamOpen::CreateOrTruncate);
    Process process;
    host::Result started = host::startProcess(line, options, process);
    ASSERT_TRUE(started.ok()) << started.message;
    ASSERT_TRUE(process.wait().ok());

    // Word 0 is the program, which the script doesn't print, so the loop starts at 1. Comparing
    // with splitCommandLine ties the two functions together; the literal below then fixes the
    // result itself, so that both can't drift in the same way. In it a\"b c\"d becomes one word,
    // ab cd, and two backslashes not followed by a quote stay two.
    std::vector<std::string> words = host::splitCommandLine(line);
    std::string expected;
    for (size_t i = 1; i < words.size(); ++i) expected += "[" + words[i] + "]\n";
    EXPECT_EQ(fileText(root.path() + "/drive_c/out.txt"), expected);
    EXPECT_EQ(expected, "[plain]\n[two  words]\n[say \"hi\"]\n[back\\\\slash]\n[]\n[ab cd]\n[$HOME;]\n");
}

TEST(HostProcess, AProgramThatCannotStartIsAWindowsErrorAndStartsNothing) {
    ScopedMachineRoot root;
    const std::string tools = root.path() + "/drive_c/Tools";
    ostra_test::writeNativeFile(tools + "/plain.txt", "not a program\n");
    // The literal is in two parts because E is a hexadecimal digit and would otherwise be read as
    // part of the \x7f escape. The file begins with the ELF mark but has no valid header after it.
    ostra_test::writeNativeFile(tools + "/garbage", "\x7f" "ELF but not really");
    // With execute permission given, the refusal has to come from the contents and not from the
    // access check that plain.txt meets.
    fs::permissions(tools + "/garbage", fs::perms::owner_all);
    // PATH is this one directory, which holds no true or echo. The rows that use those names with
    // a bad option or argument still expect the code for that option or argument.
    ostra_test::ScopedEnvironment path("PATH", tools);
    ostra_test::writeNativeFile(tools + "/in.txt", "");

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        ProcessOptions options;
        uint32_t code;
    };
    ProcessOptions inMissingDirectory;
    inMissingDirectory.workingDirectory = "C:\\Nowhere";
    ProcessOptions missingInput;
    missingInput.input = StandardStream::file("C:\\Tools\\none.txt", StreamOpen::ReadExisting);
    ProcessOptions zeroInEnvironment;
    // The length 7 keeps the zero byte and the text after it. Passed on as a C string, the entry
    // would be cut to A=1, so it has to be refused and not shortened.
    zeroInEnvironment.environment = std::vector<std::string>{std::string("A=1\0B=2", 7)};
    ProcessOptions zeroInDirectory;
    // Length 9 is the eight characters of C:\Tools and the zero byte. Here the code is
    // kErrorInvalidName, while a zero byte in an argument, the program or the environment gives
    // kErrorInvalidParameter.
    zeroInDirectory.workingDirectory = std::string("C:\\Tools\0", 9);
    ProcessOptions missingOutputFolder;
    // CreateOrTruncate may create the file but not its folder. As C:\Logs doesn't exist, the
    // result is kErrorPathNotFound, not kErrorFileNotFound.
    missingOutputFolder.error = StandardStream::file("C:\\Logs\\err.txt", StreamOpen::CreateOrTruncate);
    const Case cases[] = {
        {"missing engine path", {"C:\\Nowhere\\prog.exe"}, {}, host::kErrorFileNotFound},
        {"missing in PATH", {"ostra-no-such-program"}, {}, host::kErrorFileNotFound},
        {"not executable", {"C:\\Tools\\plain.txt"}, {}, host::kErrorAccessDenied},
        {"a directory", {"C:\\Tools"}, {}, host::kErrorAccessDenied},
        {"no program format", {"C:\\Tools\\garbage"}, {}, host::kErrorBadExeFormat},
        {"no words", {}, {}, host::kErrorInvalidParameter},
        {"empty program", {""}, {}, host::kErrorInvalidParameter},
        // A program named by a path is the machine's: /bin/true is C:\bin\true there.
        {"a rooted program is on C:", {"/bin/true"}, {}, host::kErrorFileNotFound},
        {"a program on a network path", {"\\\\srv\\share\\tool"}, {}, host::kErrorBadPathname},
        {"missing working directory", {"true"}, inMissingDirectory, host::kErrorDirectory},
        {"missing input file", {"true"}, missingInput, host::kErrorFileNotFound},
        {"missing output folder", {"true"}, missingOutputFolder, host::kErrorPathNotFound},
        {"zero byte in an argument", {"echo", std::string("a\0b", 3)}, {}, host::kErrorInvalidParameter},
        {"zero byte in the program", {std::string("true\0x", 6)}, {}, host::kErrorInvalidParameter},
        {"zero byte in the environment", {"true"}, zeroInEnvironment, host::kErrorInvalidParameter},
        {"zero byte in the working directory", {"true"}, zeroInDirectory, host::kErrorInvalidName},
    };
    for (const Case& c : cases) {
        Process process;
        host::Result r = host::startProcess(c.arguments, c.options, process);
        EXPECT_EQ(r.code, c.code) << c.what << ": " << r.message;
        // The message may say more than the system's text for the code, but must contain it.
        EXPECT_NE(r.message.find(host::errorText(c.code)), std::string::npos) << c.what;
        EXPECT_FALSE(process.valid()) << c.what;
    }
    Process process;
    // The overload that takes a whole command line reports the same codes: blanks alone split into
    // no words, which is the same error as an empty list.
    EXPECT_EQ(host::startProcess("   ", {}, process).code, host::kErrorInvalidParameter);
    EXPECT_EQ(host::startProcess("C:\\Nowhere\\prog.exe -x", {}, process).code, host::kErrorFileNotFound);
}

TEST(HostProcess, TheChildAloneGetsTheWorkingDirectoryAndTheReplacingEnvironment) {
    ScopedMachineRoot root;
    fs::create_directories(root.path() + "/drive_c/Work Dir");
    const fs::path before = fs::current_path();
    ProcessOptions options;
    options.workingDirectory = "c:\\WORK DIR";
    options.output = StandardStream::file("C:\\pwd.txt", StreamOpen::CreateOrTruncate);
    EXPECT_EQ(runToEnd({"pwd"}, options), 0u);
    // canonical resolves symbolic links on the way to the root, so the expected text is the
    // physical path that pwd prints.
    EXPECT_EQ(fileText(root.path() + "/drive_c/pwd.txt"),
              fs::canonical(root.path() + "/drive_c/Work Dir").string() + "\n");
    EXPECT_EQ(fs::current_path(), before);

    // A relative program names no place of the machine: it is refused, never taken from the
    // working directory nor from the caller's.
    ostra_test::writeNativeFile(root.path() + "/drive_c/Work Dir/bin/true", "#!/bin/sh\nexit 9\n");
    fs::permissions(root.path() + "/drive_c/Work Dir/bin/true", fs::perms::owner_all);
    options.output = StandardStream::inherit();
    // From / the caller's own bin/true would be the system's program, and the working directory
    // holds a script that exits with 9. Both wrong lookups would thus find something to run, so
    // only a real refusal gives an error.
    fs::current_path("/");
    Process relative;
    const host::Result refused = host::startProcess(std::vector<std::string>{"bin/true"}, options, relative);
    // The directory belongs to the whole test process, so it is put back before the checks and the
    // later starts.
    fs::current_path(before);
    EXPECT_EQ(refused.code, host::kErrorBadPathname) << refused.message;
    EXPECT_FALSE(relative.valid());

    // This variable marks the caller's environment: it must be absent when a block replaces that
    // environment and present when none is given.
    ostra_test::ScopedEnvironment inherited("OSTRA_TEST_INHERITED", "from the host");
    ProcessOptions replacing;
    // The block has no PATH, yet env must still be found, so the lookup can't depend on the
    // child's own variables. C= checks that an empty value is passed on and not dropped.
    replacing.environment = std::vector<std::string>{"A=1", "B=two words", "C="};
    replacing.output = StandardStream::file("C:\\env.txt", StreamOpen::CreateOrTruncate);
    EXPECT_EQ(runToEnd({"env"}, replacing), 0u);
    // The one addition to the block is the machine root variable, through which the child gets the
    // same root. The sets must be equal, so one leaked variable fails the test.
    const std::set<std::string> expected = {"A=1", "B=two words", "C=",
                                            std::string(host::kMachineRootVariable) + "=" + root.path()};
    EXPECT_EQ(linesOf(fileText(root.path() + "/drive_c/env.txt")), expected);

    // A block that names a machine root keeps it.
    replacing.environment = std::vector<std::string>{std::string(host::kMachineRootVariable) + "=/elsewhere"};
    EXPECT_EQ(runToEnd({"env"}, replacing), 0u);
    EXPECT_EQ(fileText(root.path() + "/drive_c/env.txt"), std::string(host::kMachineRootVariable) + "=/elsewhere\n");

    ProcessOptions inheriting;
    inheriting.output = StandardStream::file("C:\\env.txt", StreamOpen::CreateOrTruncate);
    EXPECT_EQ(runToEnd({"env"}, inheriting), 0u);
    EXPECT_EQ(linesOf(fileText(root.path() + "/drive_c/env.txt")).count("OSTRA_TEST_INHERITED=from the host"), 1u);
}

TEST(HostProcess, EachStandardStreamGoesToAFileOrIsClosed) {
    ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    ostra_test::writeNativeFile(c + "/in.txt", "first\nsecond\n");
    // The old text has 43 bytes and the new one 13, so without truncation 30 old bytes would
    // remain at the end.
    ostra_test::writeNativeFile(c + "/out.txt", "an older and much longer text that must go\n");
    ProcessOptions options;
    options.input = StandardStream::file("C:\\IN.TXT", StreamOpen::ReadExisting);
    options.output = StandardStream::file("C:\\out.txt", StreamOpen::CreateOrTruncate);
    // No logs folder is created here, so the .. has to be taken out of the path before the file
    // system sees it.
    options.error = StandardStream::file("C:\\logs\\..\\err.txt", StreamOpen::CreateOrTruncate);
    EXPECT_EQ(runToEnd({"sh", "-c", "cat; echo problem >&2"}, options), 0u);
    EXPECT_EQ(fileText(c + "/out.txt"), "first\nsecond\n");
    EXPECT_EQ(fileText(c + "/err.txt"), "problem\n");
    EXPECT_EQ(fileText(c + "/in.txt"), "first\nsecond\n");

    // The shell's test of /proc/self/fd/N sees whether the descriptor is open in the child.
    const char* probe =
        "exec 9> \"$1\"; for n in 0 1 2; do if [ -e /proc/self/fd/$n ]; then printf o >&9; else printf c >&9; fi; done";
    // The probe writes its answer through descriptor 9, opened on this file, so the answer arrives
    // even when standard output is the closed stream.
    const std::string record = c + "/streams.txt";
    struct Case {
        ProcessOptions options;
        const char* seen;
    };
    ProcessOptions inputClosed = options;
    inputClosed.input = StandardStream::closed();
    ProcessOptions outputClosed = options;
    outputClosed.output = StandardStream::closed();
    ProcessOptions errorClosed = options;
    errorClosed.error = StandardStream::closed();
    // The letters stand for descriptors 0, 1 and 2 in that order, o for open and c for closed: coo
    // means that input alone is closed.
    for (const Case& k : {Case{options, "ooo"}, Case{inputClosed, "coo"}, Case{outputClosed, "oco"},
                          Case{errorClosed, "ooc"}}) {
        // After a -c script the next word becomes $0, so the second sh only fills that place and
        // record arrives as $1.
        EXPECT_EQ(runToEnd({"sh", "-c", probe, "sh", record}, k.options), 0u);
        EXPECT_EQ(fileText(record), k.seen);
    }
}

TEST(HostProcess, AWaitTimesOutWhileTheProgramRunsAndTerminateEndsIt) {
    Process process;
    ASSERT_TRUE(host::startProcess({"sleep", "1000"}, {}, process).ok());
    EXPECT_NE(process.id(), 0u);
    uint32_t code = 0;
    // Asking for the code of a running program succeeds and gives kStillActive, so success alone
    // doesn't mean that it has ended.
    ASSERT_TRUE(process.exitCode(code).ok());
    EXPECT_EQ(code, host::kStillActive);
    EXPECT_EQ(process.wait(0).code, host::kErrorWaitTimeout);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(process.wait(300).code, host::kErrorWaitTimeout);
    // Only the lower bound is checked: a busy machine may return late, but a wait must not give up
    // before its time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    ASSERT_TRUE(process.terminate(42).ok());
    // Two minutes is a limit against hanging, not an expected duration; the wait returns as soon
    // as the program has ended.
    ASSERT_TRUE(process.wait(120000).ok());
    ASSERT_TRUE(process.exitCode(code).ok());
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(process.wait(0).ok());  // ended stays ended
    // Once the end is known, a further terminate is refused and the code 42 is not replaced.
    EXPECT_EQ(process.terminate(1).code, host::kErrorAccessDenied);

    // A program that ends by itself within the time ends the wait early.
    ASSERT_TRUE(host::startProcess({"sh", "-c", "exit 3"}, {}, process).ok());
    EXPECT_TRUE(process.wait(120000).ok());
    // The same Process object has been given a second program, so the code must now be 3 and not
    // the 42 of the first.
    ASSERT_TRUE(process.exitCode(code).ok());
    EXPECT_EQ(code, 3u);

    Process empty;
    EXPECT_FALSE(empty.valid());
    EXPECT_EQ(empty.id(), 0u);
    EXPECT_EQ(empty.wait(0).code, host::kErrorInvalidHandle);
    EXPECT_EQ(empty.exitCode(code).code, host::kErrorInvalidHandle);
    EXPECT_EQ(empty.terminate(0).code, host::kErrorInvalidHandle);
}

TEST(HostProcess, OneThreadWaitsWhileAnotherTerminates) {
    Process process;
    ASSERT_TRUE(host::startProcess({"sleep", "1000"}, {}, process).ok());
    // It starts as an error, so the check below passes only if the thread has stored a successful
    // result.
    host::Result waited = host::Result::error(host::kErrorInvalidFunction);
    std::thread waiter([&] { waited = process.wait(); });
    // Nothing makes the waiter reach wait first. Terminate may come before or during the wait, and
    // both orders must end with success.
    ASSERT_TRUE(process.terminate(5).ok());
    // The join must come before waited is read: it ends the thread's write and makes the value
    // visible here.
    waiter.join();
    EXPECT_TRUE(waited.ok()) << waited.message;
    uint32_t code = 0;
    ASSERT_TRUE(process.exitCode(code).ok());
    EXPECT_EQ(code, 5u);
}

TEST(HostProcess, AnOpenedProcessIsWaitedForAndEndedThoughThisProgramDidNotStartIt) {
    ScopedMachineRoot root;
    fs::create_directories(root.path() + "/drive_c");
    // The shell starts the sleep and ends, so the sleep is no child of this program.
    ProcessOptions options;
    options.output = StandardStream::file("C:\\pid.txt", StreamOpen::CreateOrTruncate);
    // $! is the id of the background sleep. The shell's end is enough for runToEnd to return,
    // although the sleep still holds the output file open.
    ASSERT_EQ(runToEnd({"sh", "-c", "/bin/sleep 300 & echo $!"}, options), 0u);
    // stoul stops at the newline that echo adds.
    const uint32_t id = uint32_t(std::stoul(fileText(root.path() + "/drive_c/pid.txt")));
    Process opened;
    host::Result r = host::openProcess(id, opened);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(opened.id(), id);
    uint32_t code = 0;
    ASSERT_TRUE(opened.exitCode(code).ok());
    EXPECT_EQ(code, host::kStillActive);
    EXPECT_EQ(opened.wait(0).code, host::kErrorWaitTimeout);
    // Code 0 is a fair choice here: the opened handle must report the code given to terminate,
    // even though the program is no child whose status could be collected.
    ASSERT_TRUE(opened.terminate(0).ok());
    ASSERT_TRUE(opened.wait(120000).ok());
    ASSERT_TRUE(opened.exitCode(code).ok());
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(opened.terminate(0).code, host::kErrorAccessDenied);

    // A second handle on a program this one started: dropping it leaves the end to the first
    // handle, and ending through it shows in both.
    Process child;
    ASSERT_TRUE(host::startProcess({"sleep", "300"}, {}, child).ok());
    {
        Process dropped;
        ASSERT_TRUE(host::openProcess(child.id(), dropped).ok());
    }
    // opened still holds the ended sleep from above, and opening another process replaces it.
    ASSERT_TRUE(host::openProcess(child.id(), opened).ok());
    ASSERT_TRUE(opened.terminate(3).ok());
    ASSERT_TRUE(child.wait(120000).ok());
    ASSERT_TRUE(child.exitCode(code).ok());
    EXPECT_EQ(code, 128u + 9u);  // SIGKILL, from elsewhere
    ASSERT_TRUE(opened.wait(120000).ok());
    ASSERT_TRUE(opened.exitCode(code).ok());
    // Each handle reports the end as it knows it. child sees the signal, 128 + 9 = 137, while
    // opened returns the 3 given to its own terminate.
    EXPECT_EQ(code, 3u);

    // No process has the id that the system never gives.
    const uint32_t beyond = uint32_t(std::stoul(fileText("/proc/sys/kernel/pid_max")));
    // On Linux ids stay below pid_max, so that value itself is never given out. 0 and 0xFFFFFFFF,
    // which is -1 as a signed id, matter more: kill takes them as a whole group or every process
    // it may signal.
    for (uint32_t none : {0u, beyond, 0xFFFFFFFFu}) {
        EXPECT_EQ(host::openProcess(none, opened).code, host::kErrorInvalidParameter) << none;
        // opened held a handle before the loop, so a failed open must also clear what was there.
        EXPECT_FALSE(opened.valid());
    }
}

// ---------------------------------------------------------------------------------------------
// The process list.

const host::ProcessInfo* findById(const std::vector<host::ProcessInfo>& list, uint32_t id) {
    // The result points into the list, so it is valid only until the list is filled again or
    // destroyed; nullptr means that no entry has the id.
    auto found = std::find_if(list.begin(), list.end(), [id](const host::ProcessInfo& p) { return p.id == id; });
    return found == list.end() ? nullptr : &*found;
}

TEST(HostProcessList, FindsAStartedProgramByItsBaseNameAndEnginePath) {
    ScopedMachineRoot root;
    fs::create_directories(root.path() + "/drive_c/App");
    fs::copy_file(fs::canonical("/bin/sleep"), root.path() + "/drive_c/App/sleep");
    Process process;
    ASSERT_TRUE(host::startProcess({"C:\\app\\SLEEP", "1000"}, {}, process).ok());

    std::vector<host::ProcessInfo> list;
    ASSERT_TRUE(host::listProcesses(list).ok());
    const host::ProcessInfo* child = findById(list, process.id());
    ASSERT_NE(child, nullptr);
    // The path comes back with the letter case on disk, App and sleep, not as the start wrote it.
    EXPECT_EQ(child->path, "C:\\App\\sleep");
    EXPECT_EQ(child->baseName, "sleep");
    EXPECT_TRUE(child->pathReadable);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const host::ProcessInfo& a, const host::ProcessInfo& b) { return a.id < b.id; }));

    // The running test program must appear under the same spelling that modulePath gives for it.
    std::string self;
    ASSERT_TRUE(host::modulePath(self).ok());
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const host::ProcessInfo& p) { return p.path == self; }));

    // Deleted while it runs (an uninstaller removing its own copy), the program keeps its path.
    fs::remove(root.path() + "/drive_c/App/sleep");
    // Linux adds \" (deleted)\" to the target of /proc/N/exe once the file is gone; the listed
    // path must not show that. The pointer is looked up again because this call refills the list.
    ASSERT_TRUE(host::listProcesses(list).ok());
    child = findById(list, process.id());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->path, "C:\\App\\sleep");

    std::vector<host::ProcessInfo> capped;
    // At least two processes exist, this one and the sleep, so a cap of 2 is reached exactly. It
    // must keep the lowest ids, hence the same first entry as the full list.
    ASSERT_TRUE(host::listProcesses(capped, 2).ok());
    ASSERT_EQ(capped.size(), 2u);
    EXPECT_EQ(capped[0].id, list[0].id);

    ASSERT_TRUE(process.terminate(0).ok());
    // Terminate only asks for the end; without this wait the program could still be in the next
    // list.
    ASSERT_TRUE(process.wait().ok());
    ASSERT_TRUE(host::listProcesses(list).ok());
    EXPECT_EQ(findById(list, process.id()), nullptr);
}

// The id of a process ("self" or a number) and of its parent, from what the system says of it;
// zeros when it has gone.
std::pair<uint32_t, uint32_t> parentOf(const std::string& process) {
    // For a process that has gone, fileText's text has no parenthesis and doesn't begin with a
    // digit, so both numbers come out as 0.
    const std::string stat = fileText("/proc/" + process + "/stat");
    // "id (name) state parent ...", where the name may hold blanks and parentheses.
    const size_t named = stat.rfind(')');
    // Reading starts after the last parenthesis: from \"812 (a) b) S 40\" the state is S and the
    // parent 40, while strtoul takes 812 from the front.
    std::istringstream fields(named == std::string::npos ? "" : stat.substr(named + 1));
    std::string state;
    uint32_t parent = 0;
    fields >> state >> parent;
    return {uint32_t(std::strtoul(stat.c_str(), nullptr, 10)), parent};
}

TEST(HostProcessList, AnotherUsersProgramIsListedByNameWithoutItsPath) {
    // The test runs in two roles. Started as root, it runs itself again without privileges, passes
    // on that result and returns; the copy skips this block and does the real checks. An ordinary
    // user can play neither role, so the test is skipped.
    if (!ostra_test::runningUnprivileged()) {
        if (!ostra_test::ignoresPermissions()) GTEST_SKIP() << "not run as root: no other user's process to see";
        std::string output;
        ostra_test::UnprivilegedRun run = ostra_test::runCurrentTestUnprivileged(output);
        if (run == ostra_test::UnprivilegedRun::Unavailable) GTEST_SKIP() << output;
        EXPECT_EQ(run, ostra_test::UnprivilegedRun::Passed) << output;
        return;
    }
    // This copy runs as nobody; the program that started it runs as root, from the same file,
    // whose name is longer than the part of it that the system keeps for every process.
    std::string self;
    ASSERT_TRUE(host::modulePath(self).ok());
    const std::string name = fs::path(self).filename().string();
    // Linux keeps only 15 characters of a name in its short form, so finding the full name in the
    // list is a real check only if it is longer.
    ASSERT_GT(name.size(), 15u);
    // This copy, and the forebears that wait for it (root's copy among them): other copies of
    // the program, which other runs may start and end meanwhile, are not looked at.
    const uint32_t own = parentOf("self").first;
    std::set<uint32_t> forebears;
    // The climb ends at id 1, at the 0 that parentOf gives for a vanished process, or at an id
    // already in the set, so it can't loop for ever.
    for (uint32_t id = parentOf("self").second; id > 1 && forebears.insert(id).second;)
        id = parentOf(std::to_string(id)).second;
    std::vector<host::ProcessInfo> list;
    ASSERT_TRUE(host::listProcesses(list).ok());
    int readable = 0, unreadable = 0;
    for (const host::ProcessInfo& p : list) {
        // The forebears may include programs of other names, such as a shell, which don't count
        // here.
        if (p.baseName != name) continue;
        if (p.id == own) {
            ++readable;
            EXPECT_TRUE(p.pathReadable);
            EXPECT_EQ(p.path, self);
        } else if (forebears.count(p.id) != 0) {
            ++unreadable;
            EXPECT_FALSE(p.pathReadable);
            EXPECT_EQ(p.path, "");
            // Nor may this user end it.
            Process other;
            // The process exists but belongs to another user, so the code is kErrorAccessDenied,
            // unlike the kErrorInvalidParameter for an id that no process has.
            EXPECT_EQ(host::openProcess(p.id, other).code, host::kErrorAccessDenied);
        }
    }
    // The counts prove that both branches ran; without them a list lacking these entries would
    // pass unnoticed.
    EXPECT_EQ(readable, 1);
    EXPECT_EQ(unreadable, 1);
}

}  // namespace
