/*
 * Looks for a running program by its file name and, where one is given, by the directory it runs
 * from. The first test starts a real program and lets isAppRunning find it among the system's
 * processes. The others hand made-up ProcessInfo records to runsApp or to the overload that takes
 * a list, so they need no process. The log is checked along with the answer, since a process of
 * the right name in the wrong place leaves a line there.
 */
#include "operations/windows/RunningApplications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/Process.h"
#include "model_common/CapturedLog.h"

namespace {

namespace fs = std::filesystem;
using host::ProcessInfo;
using ostra_test::CapturedLog;

constexpr const char* kElsewhere = "App \"test.exe\" running in separate dir: ";
constexpr const char* kUnreadable =
    "ERROR: Wini::isAppRunning(..) could not obtain the full file name of the running module: \"test.exe\"";

// With readable false the record stands for a process whose path could not be obtained; such a
// record has an empty path here.
ProcessInfo process(uint32_t id, const std::string& path, const std::string& baseName, bool readable = true) {
    return ProcessInfo{id, path, baseName, readable};
}

// The lines of the log that mention the text.
std::vector<std::string> linesWith(const CapturedLog& log, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : log.lines())
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

TEST(RunningApplications, FindsAStartedProgramByNameAndByTheDirectoryItRunsFrom) {
    ostra_test::ScopedMachineRoot machine;
    fs::create_directories(machine.path() + "/drive_c/App");
    fs::copy_file(fs::canonical("/bin/sleep"), machine.path() + "/drive_c/App/Test.EXE");
    host::Process program;
    // Up to terminate below only EXPECTs follow, so a failed check still gets there and the
    // program is ended; an ASSERT in between would leave the test early.
    ASSERT_TRUE(host::startProcess({"C:\\App\\Test.EXE", "1000"}, {}, program).ok());

    // Another test's copy may run at the same time, from its own machine root: only this
    // program's lines count.
    constexpr const char* kOwnPath = "\"c:\\app\\test.exe\"";
    EXPECT_TRUE(isAppRunning("test.exe", nullptr, nullptr));
    // All four spell the same directory: case, the kind of separator, separators at the end and a
    // leading blank make no difference.
    for (const char* directory : {"C:\\App", "c:/app/", "C:\\App\\", " C:\\App\\\\"}) {
        CapturedLog log;
        EXPECT_TRUE(isAppRunning("test.exe", directory, &log)) << directory;
        EXPECT_EQ(linesWith(log, kOwnPath), std::vector<std::string>{}) << directory;
    }
    struct Case {
        const char* directory;
        // Both paths are logged in lower case and with backslashes, so "C:/Other" shows up as
        // "c:\other".
        const char* line;
    } elsewhere[] = {
        {"C:\\Ap", "App \"test.exe\" running in separate dir: \"c:\\app\\test.exe\" - searched: \"c:\\ap\""},
        {"C:/Other", "App \"test.exe\" running in separate dir: \"c:\\app\\test.exe\" - searched: \"c:\\other\""},
    };
    for (const Case& c : elsewhere) {
        CapturedLog log;
        EXPECT_FALSE(isAppRunning("test.exe", c.directory, &log)) << c.directory;
        EXPECT_EQ(linesWith(log, kOwnPath), std::vector<std::string>{c.line}) << c.directory;
    }

    ASSERT_TRUE(program.terminate(0).ok());
    // The search below must not run before the process is really gone, so the test waits for its
    // end first.
    ASSERT_TRUE(program.wait().ok());
    EXPECT_FALSE(isAppRunning("test.exe", "C:\\App", nullptr));
    EXPECT_FALSE(isAppRunning(nullptr, nullptr, nullptr));
}

TEST(RunningApplications, MatchesTheNameWithoutCaseAndTheDirectoryUpToASeparator) {
    // At 1603 characters this is far beyond the 260 of MAX_PATH, so a path cut to such a buffer
    // would no longer match.
    const std::string longDirectory = "C:\\" + std::string(1600, 'd');
    struct Case {
        const char* what;
        ProcessInfo process;
        const char* name;
        const char* directory;
        bool runs;
        // A line is due only if the name matches and the directory does not; another name is
        // passed over silently.
        bool logged;
    } cases[] = {
        {"name in other case", process(1, "C:\\App\\Test.exe", "Test.exe"), "TEST.EXE", nullptr, true, false},
        {"another name", process(1, "C:\\App\\Test.exe", "Test.exe"), "Test", nullptr, false, false},
        {"below the directory", process(1, "C:\\App\\Bin\\Test.exe", "Test.exe"), "test.exe", "c:\\app", true, false},
        {"a directory only starting with it", process(1, "C:\\Program Files\\X\\Test.exe", "Test.exe"), "test.exe",
         "C:\\Prog", false, true},
        {"the directory's text inside the path", process(1, "D:\\Backup\\C\\App\\Test.exe", "Test.exe"), "test.exe",
         "C\\App", false, true},
        {"a drive root", process(1, "C:\\App\\Test.exe", "Test.exe"), "test.exe", "C:\\", true, false},
        {"a native path", process(1, "/opt/app/Test.exe", "Test.exe"), "test.exe", "/opt/app", true, false},
        {"a blank directory asks for none", process(1, "C:\\App\\Test.exe", "Test.exe"), "test.exe", "  ", true, false},
        {"a directory longer than any path the system knew",
         process(1, longDirectory + "\\Test.exe", "Test.exe"), "test.exe", longDirectory.c_str(), true, false},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        EXPECT_EQ(runsApp(c.process, c.name, c.directory, &log, false), c.runs) << c.what;
        EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << c.what;
        // The same call without a log must give the same answer, so the log may be null even where
        // a line would be due.
        EXPECT_EQ(runsApp(c.process, c.name, c.directory, nullptr, false), c.runs) << c.what;
    }
}

TEST(RunningApplications, SearchesEveryListedProcessAndSkipsThoseWhosePathIsUnknown) {
    std::vector<ProcessInfo> processes;
    // The only match comes last, behind 2999 processes of the same name elsewhere, so a search
    // that stops early or holds fewer ids would miss it.
    for (uint32_t id = 1; id <= 2999; ++id) processes.push_back(process(id, "C:\\Other\\test.exe", "test.exe"));
    processes.push_back(process(3000, "C:\\App\\test.exe", "test.exe"));
    CapturedLog log;
    EXPECT_TRUE(isAppRunning(processes, "test.exe", "C:\\App", &log));
    EXPECT_EQ(log.lines().size(), 2999u);
    EXPECT_EQ(log.lines().back(),
              std::string(kElsewhere) + "\"c:\\other\\test.exe\" - searched: \"c:\\app\"");

    // The first match ends the search: nothing is written after it.
    log.clear();
    // Now the match comes first, and the 2999 others behind it must leave no line.
    std::reverse(processes.begin(), processes.end());
    EXPECT_TRUE(isAppRunning(processes, "test.exe", "C:\\App", &log));
    EXPECT_TRUE(log.lines().empty());

    // With a directory asked for, an unknown path cannot match and leaves the error line; without
    // one the name is enough and the path is not needed.
    const std::vector<ProcessInfo> unreadable = {process(7, "", "test.exe", false)};
    log.clear();
    EXPECT_FALSE(isAppRunning(unreadable, "test.exe", "C:\\App", &log));
    EXPECT_EQ(log.lines(), std::vector<std::string>{kUnreadable});
    log.clear();
    EXPECT_TRUE(isAppRunning(unreadable, "test.exe", nullptr, &log));
    EXPECT_TRUE(log.lines().empty());
    // Stopping a program takes such a process for the program's own.
    EXPECT_TRUE(runsApp(unreadable[0], "test.exe", "C:\\App", nullptr, true));

    // The list is still full here, so it is the null name that finds nothing.
    EXPECT_FALSE(isAppRunning(processes, nullptr, nullptr, nullptr));
    EXPECT_FALSE(isAppRunning({}, "test.exe", nullptr, nullptr));
}

}  // namespace
