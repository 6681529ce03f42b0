// The change hook of a test build: every call that changes the machine is announced before it
// changes anything, traced in turn, and a process can be killed just before any one of them.
// The hook reads its settings once per process, so each case runs a copy of this program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/ChildTest.h"
#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/File.h"
#include "host/Process.h"
#include "host/Registry.h"
#include "host/SettingsBroadcast.h"

namespace {

constexpr char kRole[] = "OSTRA_TEST_CHANGE_HOOK_ROLE";

// The copy's part: a few changes of each kind, with reads between them that change nothing.
TEST(HostChangeHookChild, DISABLED_ChangesTheMachine) {
    if (std::getenv(kRole) == nullptr) GTEST_SKIP();
    ASSERT_TRUE(host::createDirectory("C:\\A").ok());
    ASSERT_TRUE(host::replaceFileContents("C:\\A\\f.txt", "one").ok());
    std::string read;
    ASSERT_TRUE(host::readFileContents("C:\\A\\f.txt", read).ok());
    ASSERT_TRUE(host::movePath("C:\\A\\f.txt", "C:\\A\\g.txt", false).ok());
    host::File file;
    ASSERT_TRUE(file.open("C:\\A\\h.txt", host::kAccessWrite, host::Disposition::CreateNew).ok());
    size_t written = 0;
    ASSERT_TRUE(file.write("two", 3, written).ok());
    ASSERT_TRUE(file.close().ok());
    ASSERT_TRUE(host::deleteFile("C:\\A\\g.txt").ok());
    host::RegKey key;
    ASSERT_TRUE(key.create(host::RegKey(host::RegRoot::LocalMachine), "SOFTWARE\\Hooked", host::kKeyAllAccess).ok());
    ASSERT_TRUE(host::broadcastSettingChange("Environment").ok());
    ASSERT_TRUE(host::deleteFile("C:\\A\\h.txt").ok());
    ASSERT_TRUE(host::removeDirectory("C:\\A").ok());
}

// Runs the copy with the hook's setting (one "NAME=value"); its exit code, 128 + n when signal n
// ended it.
int runChild(const std::string& setting, const char* test = "HostChangeHookChild.DISABLED_ChangesTheMachine") {
    host::ProcessOptions options;
    // The machine root in force goes along as the host adds it.
    std::vector<std::string> environment;
    for (const std::string& entry : host::environmentVector())
        if (entry.rfind("OSTRA_HOST_", 0) != 0) environment.push_back(entry);
    environment.push_back(std::string(kRole) + "=1");
    if (!setting.empty()) environment.push_back(setting);
    options.environment = environment;
    options.output = host::StandardStream::closed();
    options.error = host::StandardStream::closed();
    host::Process child;
    if (!host::startProcess(ostra_test::childTestArguments(test), options, child).ok() || !child.wait().ok()) return -1;
    uint32_t code = 0;
    return child.exitCode(code).ok() ? int(code) : -1;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(HostChangeHook, EveryChangeIsTracedInTurnBeforeItIsMade) {
    ostra_test::ScopedMachineRoot root;
    const std::string trace = root.path() + "/trace.txt";
    ASSERT_EQ(runChild("OSTRA_HOST_CHANGE_TRACE=" + trace), 0);
    // The system drive's folder and the registry's are made with the first change that needs
    // them; the levels that are there already are not changes.
    EXPECT_EQ(linesOf(ostra_test::readNativeFile(trace).value_or("")),
              (std::vector<std::string>{
                  "1\tmkdir\tC:\\A",
                  "2\tmkdir\t" + root.path() + "/drive_c",
                  "3\treplace\tC:\\A\\f.txt",
                  "4\twrite\tC:\\A\\f.txt",
                  "5\tcommit\tC:\\A\\f.txt",
                  "6\trename\tC:\\A\\f.txt -> C:\\A\\g.txt",
                  "7\topen\tC:\\A\\h.txt",
                  "8\twrite\tC:\\A\\h.txt",
                  "9\tunlink\tC:\\A\\g.txt",
                  "10\tmkdir\t" + root.path() + "/registry",
                  "11\thive\t" + root.path() + "/registry/HKLM.txt",
                  "12\tbroadcast\t" + root.path() + "/broadcast.log",
                  "13\tunlink\tC:\\A\\h.txt",
                  "14\trmdir\tC:\\A",
              }));
}

// Killed before change n: the changes before it are made, that one and the rest are not.
TEST(HostChangeHook, ACrashAtAChangeKillsTheProcessJustBeforeIt) {
    struct Case {
        int n;
        bool f, g, h, key;
    } cases[] = {
        {1, false, false, false, false},
        {5, false, false, false, false},  // the replacement written, not committed
        {6, true, false, false, false},
        {8, false, true, true, false},  // h.txt made, its bytes not written
        {11, false, false, true, false},
        {12, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        ostra_test::ScopedMachineRoot root;
        EXPECT_EQ(runChild("OSTRA_HOST_CRASH_AT=" + std::to_string(c.n)), 128 + 9);
        const std::string folder = root.path() + "/drive_c/A/";
        EXPECT_EQ(ostra_test::readNativeFile(folder + "f.txt").has_value(), c.f);
        EXPECT_EQ(ostra_test::readNativeFile(folder + "g.txt").has_value(), c.g);
        EXPECT_EQ(ostra_test::readNativeFile(folder + "h.txt").has_value(), c.h);
        if (c.n == 8) {
            EXPECT_EQ(ostra_test::readNativeFile(folder + "h.txt").value_or("?"), "");
        }
        host::RegKey key;
        EXPECT_EQ(key.open(host::RegKey(host::RegRoot::LocalMachine), "SOFTWARE\\Hooked", host::kKeyRead).ok(), c.key);
    }
    // Past the last change the copy ends as usual.
    ostra_test::ScopedMachineRoot root;
    EXPECT_EQ(runChild("OSTRA_HOST_CRASH_AT=15"), 0);
}

// The copy's part of the subreaper: a shell that leaves a child behind and ends; the child is
// adopted and waited for with its own exit code.
TEST(HostProcessAdoption, DISABLED_WaitsForAnOrphanedGrandchild) {
    if (std::getenv(kRole) == nullptr) GTEST_SKIP();
    ASSERT_TRUE(host::adoptOrphanedDescendants().ok());
    host::Process shell;
    ASSERT_TRUE(host::startProcess({"sh", "-c", "(sleep 0.2; exit 7) & exit 3"}, host::ProcessOptions(), shell).ok());
    ASSERT_TRUE(shell.wait().ok());
    uint32_t code = 0;
    ASSERT_TRUE(shell.exitCode(code).ok());
    EXPECT_EQ(code, 3u);
    uint32_t id = 0;
    ASSERT_TRUE(host::waitForAdoptedChild(id, code).ok());
    EXPECT_NE(id, shell.id());
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(host::waitForAdoptedChild(id, code).code, host::kErrorNoMoreItems);
}

TEST(HostProcessAdoption, AGrandchildWhoseParentEndedIsWaitedForWithItsExitCode) {
    EXPECT_EQ(runChild("", "HostProcessAdoption.DISABLED_WaitsForAnOrphanedGrandchild"), 0)
        << "run the disabled test with " << kRole << "=1 to see why";
}

// The state letter of a process in the system's table ('Z' once it has ended and nobody has
// collected it), or '?' when it is not there.
char processState(uint32_t id) {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '?';
    const size_t name = line.rfind(')');
    return name == std::string::npos || name + 2 >= line.size() ? '?' : line[name + 2];
}

// The middle of a hand-over: it starts a program and lets go of it, and the program ends first;
// then the middle ends too, its own handle of the program gone with it.
TEST(HostProcessAdoption, DISABLED_LetsGoOfAProgramThatEndsFirst) {
    if (std::getenv(kRole) == nullptr) GTEST_SKIP();
    uint32_t id = 0;
    {
        host::Process child;
        ASSERT_TRUE(host::startProcess({"sh", "-c", "exit 7"}, host::ProcessOptions(), child).ok());
        id = child.id();
        child.release();
        EXPECT_FALSE(child.valid());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Running until it ends; gone from the table at once when something here collected its end.
    while (processState(id) != 'Z' && processState(id) != '?' && std::chrono::steady_clock::now() < deadline) {
        host::Event never(host::EventReset::Manual);
        never.wait(10);
    }
    ASSERT_EQ(processState(id), 'Z') << "the program let go of ended, and nothing here collected its end";
}

// The one that adopts: the middle's program, which ended before the middle, is adopted with its
// own exit code when the middle ends.
TEST(HostProcessAdoption, DISABLED_AdoptsTheProgramTheMiddleLetGoOf) {
    if (std::getenv(kRole) == nullptr) GTEST_SKIP();
    ASSERT_TRUE(host::adoptOrphanedDescendants().ok());
    EXPECT_EQ(runChild("", "HostProcessAdoption.DISABLED_LetsGoOfAProgramThatEndsFirst"), 0);
    uint32_t id = 0;
    uint32_t code = 0;
    ASSERT_TRUE(host::waitForAdoptedChild(id, code).ok()) << "the program's end was collected by the middle";
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(host::waitForAdoptedChild(id, code).code, host::kErrorNoMoreItems);
}

TEST(HostProcessAdoption, AProgramLetGoOfThatEndsBeforeItsStarterIsAdoptedWithItsExitCode) {
    EXPECT_EQ(runChild("", "HostProcessAdoption.DISABLED_AdoptsTheProgramTheMiddleLetGoOf"), 0)
        << "run the disabled test with " << kRole << "=1 to see why";
}

}  // namespace
