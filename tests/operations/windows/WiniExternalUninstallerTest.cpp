#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/Module.h"
#include "host/Registry.h"
#include "model/UninstallerEventNames.h"
#include "operations/windows/DescribedWini.h"
#include "operations/windows/ProgramScripts.h"
#include "operations/windows/RegistryFixture.h"

#include "model_common/RecordingUI.h"

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kRoleVariable = "OSTRA_UNINSTALLER_TEST_ROLE";
constexpr const char* kChildTest = "WiniExternalUninstallerChild.DISABLED_SetsTheEventsOfItsRole";
constexpr int32_t kForeign = 2;
constexpr int32_t kThirtyTwoBit = 1;

// The uninstaller's side, as this system's uninstaller plays it: it opens the events the waiting
// side made and sets them in the order of its role, then ends.
TEST(WiniExternalUninstallerChild, DISABLED_SetsTheEventsOfItsRole) {
    const std::optional<std::string> role = host::getEnv(kRoleVariable);
    ASSERT_TRUE(role.has_value());
    for (char which : *role) {
        host::NamedEvent event;
        ASSERT_TRUE(event.open(which == 's' ? kUninstallerStartEvent : kUninstallerEndEvent,
                               host::NamedEventOpen::OpenExisting)
                        .ok());
        ASSERT_TRUE(event.set().ok());
    }
}

class WiniExternalUninstaller : public ::testing::Test {
protected:
    void TearDown() override {
        Wini::setUninstallerWaitSeams(0, 0);
        (void)host::removeNamedEvent(kUninstallerStartEvent);
        (void)host::removeNamedEvent(kUninstallerEndEvent);
    }
    // An entry of the list of installed programs with its UninstallString.
    void entry(const std::string& name, const std::string& uninstallString, bool thirtyTwoBit = false) {
        ostra_test::putRegistryString(host::RegRoot::LocalMachine, std::string(kUninstallKey) + "\\" + name,
                                      "UninstallString", uninstallString,
                                      thirtyTwoBit ? uint32_t{host::kKeyWow64_32Key} : 0u);
    }
    // The uninstall string that starts this program again in the role.
    static std::string childCommand() {
        std::string exe;
        EXPECT_TRUE(host::modulePath(exe).ok());
        return "\"" + exe + "\" --gtest_also_run_disabled_tests --gtest_filter=" + kChildTest;
    }
    // The milliseconds the call took.
    static int64_t millisecondsSince(Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    static bool eventExists(const char* name) {
        host::NamedEvent event;
        return event.open(name, host::NamedEventOpen::OpenExisting).ok();
    }
    std::string onC(const std::string& path) const { return root_.path() + "/drive_c/" + path; }

    ostra_test::ScopedMachineRoot root_;
    ostra_test::RecordingUI ui_;
};

// A missing entry, or one whose command cannot be started, runs nothing.
TEST_F(WiniExternalUninstaller, WithoutAnEntryOrAProgramNothingRuns) {
    ostra_test::DescribedWini wini;
    EXPECT_FALSE(wini.runExternalUninstaller("Missing", 0, &ui_, nullptr));
    entry("Old", "\"C:\\Old\\remove.exe\"", true);
    // Only the 32-bit view has it.
    EXPECT_FALSE(wini.runExternalUninstaller("Old", kForeign, &ui_, nullptr));
    EXPECT_FALSE(wini.runExternalUninstaller("Old", 0 | kThirtyTwoBit, &ui_, nullptr));
    EXPECT_FALSE(wini.runExternalUninstaller("Old", kForeign | kThirtyTwoBit, &ui_, nullptr));
    // The product's own entry when no name is given, and the product has none.
    wini.describe("<OstraGroupInstallation><Desc><ProductDesc><Fullname>X 1</Fullname></ProductDesc></Desc>"
                  "</OstraGroupInstallation>");
    EXPECT_FALSE(wini.runExternalUninstaller(nullptr, 0, &ui_, nullptr));
    const Lines lines = wini.log.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "ERROR: Could not obtain uninstall string for uninstalling application: \"Missing\"");
    EXPECT_EQ(lines[1], "ERROR: Could not obtain uninstall string for uninstalling application: \"Old\"");
    EXPECT_EQ(lines[2].rfind("ERROR: Could not start the uninstaller of \"Old\": ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("ERROR: The uninstaller of \"Old\" failed: ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "ERROR: Could not obtain uninstall string for uninstalling application: \"X 1\"");
    EXPECT_FALSE(eventExists(kUninstallerStartEvent));
    EXPECT_FALSE(eventExists(kUninstallerEndEvent));
}

// A foreign uninstaller's string is a whole command line: its program (quoted or not) and its
// own arguments are split as one, and the given arguments follow; it is waited for, and a
// failing run is a failure.
TEST_F(WiniExternalUninstaller, AForeignUninstallStringIsStartedWholeWithTheArgumentsBehindIt) {
    ostra_test::writeScript(onC("Un Tools/remove.sh"), ostra_test::recordArguments(onC("args.txt")));
    ostra_test::writeScript(onC("Un Tools/fail.sh"), "exit 3\n");
    entry("Foreign", "\"C:\\Un Tools\\remove.sh\" /S \"a b\" -x=\"c\"");
    entry("Failing", "\"C:\\Un Tools\\fail.sh\" /S");
    ostra_test::DescribedWini wini;
    EXPECT_TRUE(wini.runExternalUninstaller("Foreign", kForeign, &ui_, "/quiet \"d e\""));
    EXPECT_EQ(ostra_test::readNativeFile(onC("args.txt")).value_or("<not run>"), "[/S][a b][-x=c][/quiet][d e]");
    EXPECT_TRUE(wini.runExternalUninstaller("Foreign", kForeign, &ui_, nullptr));
    EXPECT_EQ(ostra_test::readNativeFile(onC("args.txt")).value_or("<not run>"), "[/S][a b][-x=c]");
    EXPECT_FALSE(wini.runExternalUninstaller("Failing", kForeign, &ui_, nullptr));
    ASSERT_EQ(wini.log.lines().size(), 1u);
    EXPECT_EQ(wini.log.lines()[0].rfind("ERROR: The uninstaller of \"Failing\" failed: ", 0), 0u)
        << wini.log.lines()[0];
    // No event is made for a foreign uninstaller.
    EXPECT_FALSE(eventExists(kUninstallerStartEvent));
}

// An uninstaller of this system is told to stay on the console when this run is on it; one
// that never begins costs the start wait alone, even when an earlier run left both events set.
TEST_F(WiniExternalUninstaller, AConsoleRunAddsItsOptionAndAnUninstallerThatNeverBeginsCostsTheStartWaitAlone) {
    // The record is made elsewhere and renamed, as awaitFile wants: nobody waits for the script.
    const std::string record = onC("args.txt");
    ostra_test::writeScript(onC("P/u.sh"), ostra_test::recordArguments(record + ".part", "mv " +
                                                                                              ostra_test::shellQuote(record + ".part") + " " +
                                                                                              ostra_test::shellQuote(record) + "\n"));
    entry("X 1", "\"C:\\P\\u.sh\" -uninstall=\"C:\\P\\install.log\" -uninstallApp=\"X 1\"");
    Wini::setUninstallerWaitSeams(300, 60000);
    struct Case {
        int32_t gui;
        const char* arguments;
    } cases[] = {
        {0, "[-uninstall=C:\\P\\install.log][-uninstallApp=X 1][-gui=0]"},
        {1, "[-uninstall=C:\\P\\install.log][-uninstallApp=X 1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gui);
        for (const char* name : {kUninstallerStartEvent, kUninstallerEndEvent}) {
            host::NamedEvent left;
            ASSERT_TRUE(left.open(name).ok());
            ASSERT_TRUE(left.set().ok());
        }
        ostra_test::DescribedWini wini(c.gui);
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(wini.runExternalUninstaller("X 1", 0, &ui_, "ignored"));
        const int64_t took = millisecondsSince(start);
        EXPECT_GE(took, 300);
        EXPECT_LT(took, 60000);
        EXPECT_EQ(wini.log.lines(), Lines{"WARNING: The uninstaller of \"X 1\" did not begin within 300 ms"});
        EXPECT_EQ(ostra_test::awaitFile(record).value_or("<not run>"), c.arguments);
        std::remove(record.c_str());
        EXPECT_FALSE(eventExists(kUninstallerStartEvent));
        EXPECT_FALSE(eventExists(kUninstallerEndEvent));
    }
}

// The end is waited for once the start came; an end set before that wait is not lost, and an
// uninstaller that never ends costs the end wait.
TEST_F(WiniExternalUninstaller, TheEndIsWaitedForOnceTheStartCame) {
    entry("X 1", childCommand());
    struct Case {
        const char* role;  // the events the child sets, in order: s for start, e for end
        Lines lines;
    } cases[] = {
        {"se", {}},
        {"es", {}},
        {"s", {"WARNING: The uninstaller of \"X 1\" did not end within 500 ms"}},
    };
    // The end wait is long enough that a lost end would show, short enough for the one case
    // that waits it out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        Wini::setUninstallerWaitSeams(60000, c.lines.empty() ? 60000 : 500);
        ostra_test::ScopedEnvironment role(kRoleVariable, c.role);
        ostra_test::DescribedWini wini(1);
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(wini.runExternalUninstaller("X 1", 0, &ui_, nullptr));
        EXPECT_LT(millisecondsSince(start), 60000);
        EXPECT_EQ(wini.log.lines(), c.lines);
        EXPECT_FALSE(eventExists(kUninstallerStartEvent));
        EXPECT_FALSE(eventExists(kUninstallerEndEvent));
    }
}

}  // namespace
