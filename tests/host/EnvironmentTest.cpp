/*
 * Tests the host's own environment table: lookups and changes, the copy handed to started
 * programs, use from several threads, and expansion of %NAME% references. Changes go to that table
 * and not to the C library's environment, so the tests compare getEnv with std::getenv and with
 * what a child `env` prints. ScopedEnvironment objects set or remove the variables a test depends
 * on, and must be alive while it runs.
 */
#include "host/Environment.h"
#include "host/KnownFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/PathMapping.h"
#include "host/Pipe.h"
#include "host/Time.h"

namespace {

using ostra_test::ScopedEnvironment;
using ostra_test::ScopedMachineRoot;

// Reads until fread returns 0, so a child writing to the pipe is drained before closePipe is
// called and cannot block on a full pipe.
std::string readAll(std::FILE* f) {
    std::string out;
    char piece[256];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) out.append(piece, n);
    return out;
}

TEST(HostEnvironment, ChangesStayInTheHostsTableAndReachTheProgramsItStarts) {
    ScopedMachineRoot root;
    ScopedEnvironment set("OSTRA_TEST_TABLE", "in the table");
    ScopedEnvironment removed("HOME", nullptr);
    const char* startHome = std::getenv("HOME");
    EXPECT_EQ(host::getEnv("OSTRA_TEST_TABLE"), "in the table");
    EXPECT_FALSE(host::getEnv("HOME"));
    // The C library's environment stays as the process started: nothing calls setenv.
    EXPECT_EQ(std::getenv("OSTRA_TEST_TABLE"), nullptr);
    EXPECT_EQ(std::getenv("HOME"), startHome);

    std::vector<std::string> entries = host::environmentVector();
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    auto has = [&](const std::string& entry) { return std::find(entries.begin(), entries.end(), entry) != entries.end(); };
    EXPECT_TRUE(has("OSTRA_TEST_TABLE=in the table"));
    EXPECT_TRUE(has(std::string(host::kMachineRootVariable) + "=" + root.path()));
    // rfind with position 0 matches only at the start, so a variable whose name merely ends in
    // HOME does not count.
    for (const std::string& entry : entries) EXPECT_NE(entry.rfind("HOME=", 0), 0u) << entry;

    // A started program sees exactly that environment.
    std::FILE* env = host::openPipe("env", "r");
    ASSERT_NE(env, nullptr);
    std::string printed = readAll(env);
    EXPECT_EQ(host::closePipe(env), 0);
    std::string expected;
    // `env` prints one entry per line in the order it received them, so the comparison covers
    // order as well as content.
    for (const std::string& entry : entries) expected += entry + "\n";
    EXPECT_EQ(printed, expected);
}

TEST(HostEnvironment, NamesCompareExactlyOrAsWindowsComparesThem) {
    ScopedEnvironment mixed("OSTRA_TEST_Case", "mixed");
    ScopedEnvironment absent("OSTRA_TEST_CASE", nullptr);
    EXPECT_FALSE(host::getEnv("OSTRA_TEST_CASE"));
    // With only the mixed-case name present, any spelling finds it. Once "OSTRA_TEST_CASE" exists
    // too, the exactly spelled name wins over one that differs in case.
    EXPECT_EQ(host::getEnvNoCase("ostra_test_case"), "mixed");
    ScopedEnvironment exact("OSTRA_TEST_CASE", "exact");
    EXPECT_EQ(host::getEnvNoCase("OSTRA_TEST_CASE"), "exact");
    EXPECT_EQ(host::getEnvNoCase("OSTRA_TEST_Case"), "mixed");

    // The explicit length 3 keeps the embedded null; without it the string would end at "A", which
    // is an acceptable name.
    for (std::string name : {std::string(), std::string("A=B"), std::string("A\0B", 3)}) {
        EXPECT_EQ(host::setEnv(name, "x").code, host::kErrorInvalidParameter) << name;
        EXPECT_EQ(host::unsetEnv(name).code, host::kErrorInvalidParameter) << name;
        EXPECT_FALSE(host::getEnv(name)) << name;
    }
    EXPECT_EQ(host::setEnv("OSTRA_TEST_CASE", std::string("a\0b", 3)).code, host::kErrorInvalidParameter);
    // A refused set leaves the earlier value in place.
    EXPECT_EQ(host::getEnv("OSTRA_TEST_CASE"), "exact");
}

TEST(HostEnvironment, ThreadsReadAndChangeVariablesWhileAnotherStartsPrograms) {
    ScopedMachineRoot root;
    constexpr int kChanges = 2000;
    constexpr int kStarts = 16;
    const std::vector<std::string> names = {"OSTRA_TEST_THREAD_A", "OSTRA_TEST_THREAD_B"};
    ScopedEnvironment restoreA(names[0], nullptr);
    ScopedEnvironment restoreB(names[1], nullptr);

    std::vector<std::thread> threads;
    for (const std::string& name : names) {
        // The lambda keeps a reference to an element of `names`, which is const and outlives the
        // joins below.
        threads.emplace_back([&name] {
            for (int i = 0; i < kChanges; ++i) {
                // Two sets, then a removal: 0 and 1 are stored, 2 removes the variable, 3 and 4
                // are stored again. Readers therefore meet both states.
                if (i % 3 == 2)
                    EXPECT_TRUE(host::unsetEnv(name).ok());
                else
                    EXPECT_TRUE(host::setEnv(name, std::to_string(i)).ok());
            }
            EXPECT_TRUE(host::setEnv(name, "done").ok());
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kChanges; ++i) {
            for (const std::string& name : names) {
                std::optional<std::string> value = host::getEnv(name);
                // The writers store only digits or "done", so a reader may find the variable
                // missing but never empty.
                EXPECT_TRUE(!value || !value->empty());
            }
            (void)host::getEnvNoCase("ostra_test_thread_a");
            (void)host::expandEnvironmentStrings("%OSTRA_TEST_THREAD_B%\\%TEMP%");
            EXPECT_EQ(host::nativePath("C:\\x").rfind(root.path(), 0), 0u);
            host::LocalTime now;
            EXPECT_TRUE(host::localTime(now));
        }
    });
    threads.emplace_back([] {
        // Each start needs a consistent copy of the table while the writers are changing it; the
        // machine root variable, which no thread touches, must be in all of them.
        for (int i = 0; i < kStarts; ++i) {
            std::FILE* program = host::openPipe("env", "r");
            ASSERT_NE(program, nullptr);
            EXPECT_NE(readAll(program).find(host::kMachineRootVariable), std::string::npos);
            EXPECT_EQ(host::closePipe(program), 0);
        }
    });
    for (std::thread& t : threads) t.join();
    for (const std::string& name : names) EXPECT_EQ(host::getEnv(name), "done");
}

TEST(HostEnvironment, ExpandsReferencesAsWindowsDoes) {
    // SystemRoot and USERPROFILE are removed so that the expected values come from the machine's
    // defaults and not from whatever the test process inherited.
    ScopedEnvironment noRoot("SystemRoot", std::nullopt);
    ScopedEnvironment noProfile("USERPROFILE", std::nullopt);
    ScopedEnvironment unknown("OSTRA_TEST_UNKNOWN", std::nullopt);
    ScopedEnvironment set("OSTRA_TEST_VAR", "value");
    ScopedEnvironment empty("OSTRA_TEST_EMPTY", "");
    ScopedEnvironment drive("SystemDrive", "D:");

    std::optional<std::string> profile = host::machineVariable("USERPROFILE");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->rfind("C:\\Users\\", 0), 0u) << *profile;

    // An unknown name stays as written, and its closing percent sign can open the next reference.
    // In "%OSTRA_TEST_UNKNOWN%SystemRoot%" the first name is not found, so "%OSTRA_TEST_UNKNOWN"
    // is copied and "%SystemRoot%" then expands to C:\Windows. A variable that is set but empty
    // does expand, to nothing, while "%%" and a lone percent sign pass through unchanged.
    struct Case {
        const char* text;
        std::string expanded;
    } cases[] = {
        {"%SystemRoot%", "C:\\Windows"},
        {"%systemroot%\\System32", "C:\\Windows\\System32"},
        {"%windir%;%ProgramFiles%;%ProgramFiles(x86)%", "C:\\Windows;C:\\Program Files;C:\\Program Files (x86)"},
        {"%ProgramData%|%ALLUSERSPROFILE%|%CommonProgramFiles%",
         "C:\\ProgramData|C:\\ProgramData|C:\\Program Files\\Common Files"},
        {"%APPDATA%", *profile + "\\AppData\\Roaming"},
        {"%TEMP%", *profile + "\\AppData\\Local\\Temp"},
        {"%OSTRA_TEST_UNKNOWN%", "%OSTRA_TEST_UNKNOWN%"},
        {"%OSTRA_TEST_UNKNOWN%SystemRoot%", "%OSTRA_TEST_UNKNOWNC:\\Windows"},
        {"[%OSTRA_TEST_VAR%] [%ostra_test_var%]", "[value] [value]"},
        {"<%OSTRA_TEST_EMPTY%>", "<>"},
        {"%SystemDrive%\\", "D:\\"},  // the process environment comes first
        {"%%", "%%"},
        {"100%", "100%"},
        {"%", "%"},
        {"50% of %OSTRA_TEST_VAR%", "50% of value"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::expandEnvironmentStrings(c.text), c.expanded) << c.text;
}

}  // namespace
