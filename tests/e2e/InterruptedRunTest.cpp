// What a user meets after an installation that did not end: the setup run again undoes what the
// killed run left (the journal in the product's folder of the machine) and installs as if nothing
// had happened, and the registered uninstall then leaves the machine as it was; an upgrade killed
// while it removed version 1 or installed version 2 gets version 1 back first; two runs of one
// product at once: one installs, the other gives way.
//
// The sweeps trace a run once (OSTRA_HOST_CHANGE_TRACE) and kill a copy of the machine before each
// change point (OSTRA_HOST_CRASH_AT), several points at once; each sweep is dealt to pieces, each
// tracing the run for itself, so that CTest spreads it over its slots. OSTRA_E2E_UNDO_POINTS=a-b
// runs only the points a to b.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChangeTrace.h"
#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

using e2e::ChangePoint;
using e2e::SectionsMachine;

// The product's journal folder, an engine path.
constexpr char kJournal[] = "C:\\Program Files\\Common Files\\OstraGroup\\journals\\Ostra_20E2E_201.0";
constexpr char kUndoing[] = "An earlier installation of Ostra E2E 1.0 was interrupted; its changes are being undone.";
constexpr char kAnotherRun[] = "Another installation of Ostra E2E 1.0 is running.";
// The killed runs write no debug log, whose lines would be change points too.
const std::vector<std::string> kUnattended = {"-auto", "-gui=0"};
const std::vector<std::string> kLogged = {"-auto", "-gui=0", "-debug=1"};

// The change points of a whole run on the machine made a copy of the prepared one; the machine
// stays as the run left it.
std::vector<ChangePoint> traceOn(SectionsMachine& traced, const SectionsMachine& prepared) {
    traced.copyFrom(prepared);
    const std::string file = traced.temporaryDirectory() + "/../trace.txt";
    const e2e::ProgramRun run = traced.install(kUnattended, {"OSTRA_HOST_CHANGE_TRACE=" + file});
    EXPECT_EQ(run.code, 0) << run.out;
    return e2e::changePointsOf(ostra_test::readNativeFile(file).value_or(""));
}

std::vector<ChangePoint> trace(const SectionsMachine& prepared) {
    SectionsMachine traced;
    return traceOn(traced, prepared);
}

// The points from the first whose path holds the text on (all when the text is empty), within the
// range of OSTRA_E2E_UNDO_POINTS.
std::vector<ChangePoint> chosen(std::vector<ChangePoint> points, const std::string& from = "") {
    if (!from.empty()) {
        auto first = std::find_if(points.begin(), points.end(),
                                  [&](const ChangePoint& p) { return p.path.find(from) != std::string::npos; });
        points.erase(points.begin(), first);
    }
    return e2e::pointsInRange(std::move(points), "OSTRA_E2E_UNDO_POINTS");
}

// The work for each point, a few at once; the failures reported per point.
void sweep(const std::vector<ChangePoint>& points, const std::function<std::string(const ChangePoint&)>& work,
           const char* what = "killed before change") {
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> failures(points.size());
    std::atomic<size_t> next{0};
    const unsigned workers = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    std::mutex shown;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (size_t i = next++; i < points.size(); i = next++) {
                failures[i] = work(points[i]);
                std::lock_guard<std::mutex> lock(shown);
                std::cout << what << " " << points[i].n << (failures[i].empty() ? " passed" : " failed") << std::endl;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < points.size(); ++i) {
        if (!failures[i].empty())
            ADD_FAILURE() << what << " " << points[i].n << " (" << points[i].call << " " << points[i].path
                          << "):\n"
                          << failures[i];
    }
    std::cout << points.size() << " " << what << " in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s with " << workers << " at once\n";
}

// What differs between the snapshots but for what stays by design; "" when nothing does.
std::string differing(SectionsMachine& machine, const std::string& before, const std::string& after) {
    std::string found;
    for (const std::string& text : machine.unexpectedDifferences(before, after)) found += text;
    return found;
}

// The run killed at the point, then the setup run again: it says that it undoes the killed run
// when that left its journal, and ends with 0 and no journal.
std::string killAndRunAgain(SectionsMachine& machine, const ChangePoint& point) {
    const e2e::ProgramRun killed = machine.install(kUnattended, {"OSTRA_HOST_CRASH_AT=" + std::to_string(point.n)});
    if (killed.code != 128 + 9) return "the installer was not killed (exit code " + std::to_string(killed.code) + ")\n";
    const bool journalLeft = fs::exists(machine.native(kJournal));
    const e2e::ProgramRun again = machine.install(kLogged);
    std::string failure;
    if (again.code != 0) failure += "the setup run again ended with " + std::to_string(again.code) + ":\n" + again.out;
    if (journalLeft != (again.out.find(kUndoing) != std::string::npos))
        failure += std::string("the run again ") + (journalLeft ? "did not say" : "said") + " that it undoes:\n" + again.out;
    if (fs::exists(machine.native(kJournal))) failure += "the journal is still there\n";
    return failure;
}

// The registered uninstall, and the machine compared with the snapshot.
std::string uninstallToSnapshot(SectionsMachine& machine, const std::string& before) {
    const std::string command = machine.registeredCommand();
    if (command.empty()) return "no uninstall entry\n";
    const SectionsMachine::Removal removal = machine.uninstall(command + " -auto -gui=0 -debug=1");
    std::string failure;
    if (removal.parent != 0 || removal.child != 0)
        failure += "the uninstall ended with " + std::to_string(removal.parent) + "/" + std::to_string(removal.child) +
                   ":\n" + removal.out;
    const std::string left = differing(machine, before, machine.snapshot("after"));
    if (!left.empty()) failure += "left after the uninstall:\n" + left + machine.debugLogs();
    return failure;
}

class InterruptedRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> wrapper;
        std::string reason;
        if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    }
};

// The sweeps, each dealt to its pieces.
class InterruptedInstallation : public InterruptedRun, public ::testing::WithParamInterface<int> {};
class InterruptedUpgrade : public InterruptedRun, public ::testing::WithParamInterface<int> {};
constexpr int kInstallationPieces = 8;
constexpr int kUpgradePieces = 16;

TEST_P(InterruptedInstallation, AnInstallationKilledAtAnyChangeIsUndoneByTheSetupRunAgain) {
    SectionsMachine prepared;
    ASSERT_TRUE(prepared.useInstaller(e2e::smallSectionsDescription(), e2e::smallSectionsProductFiles()));
    prepared.prepare();
    const std::string before = prepared.snapshot("before");
    const std::vector<ChangePoint> traced = trace(prepared);
    ASSERT_GT(traced.size(), 50u) << "the run changes the machine in many steps";
    const std::vector<ChangePoint> points = e2e::piece(chosen(traced), GetParam(), kInstallationPieces);
    sweep(points, [&](const ChangePoint& point) {
        SectionsMachine machine;
        machine.copyFrom(prepared);
        std::string failure = killAndRunAgain(machine, point);
        if (failure.empty()) failure = uninstallToSnapshot(machine, before);
        return failure;
    });
}

// Version 1's own files, links and folders, its action log, backup and description with them, and
// its uninstall entry: what the undo of a killed upgrade puts back. The changes of its other
// sections (the shared library it replaced among them) are the removal's to undo and no undo's to
// make again.
bool isVersionOnesOwn(const std::string& id) {
    return id.rfind("drive_c/Program Files/Ostra E2E", 0) == 0 ||
           id.rfind("drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ostra E2E", 0) == 0 ||
           id.find("CurrentVersion\\\\Uninstall\\\\Ostra E2E 1.0") != std::string::npos;
}

// What an upgrade makes of the product's own and the user's files.
bool isUpgradesFile(const std::string& id) { return isVersionOnesOwn(id) || id.rfind("drive_c/Shared", 0) == 0; }

// Version 1.1 killed at every change from the removal of version 1 on: the journal's road by hand
// puts version 1 back byte for byte and mode for mode; the setup of version 1.1 run again then
// upgrades as if nothing had happened, and its registered uninstall leaves the machine as it was
// before version 1. The road by hand is taken wherever the killed run's journal log names its
// description and backup (its first two lines), also before its first record and inside its
// variables, where the undo is the whole road; a log cut before that names no product to undo,
// and the setup run again is the road there.
TEST_P(InterruptedUpgrade, AnUpgradeKilledAtAnyChangeGetsVersionOneBack) {
    SectionsMachine prepared;
    ASSERT_TRUE(prepared.useInstaller(e2e::smallSectionsDescription(), e2e::smallSectionsProductFiles()));
    prepared.prepare();
    const std::string before = prepared.snapshot("before");
    const e2e::ProgramRun first = prepared.install(kUnattended);
    ASSERT_EQ(first.code, 0) << first.out;
    const std::string versionOne = prepared.snapshot("version-1");

    SectionsMachine upgrade;
    upgrade.copyFrom(prepared, false);
    ASSERT_TRUE(upgrade.useInstaller(e2e::smallUpgradeDescription(),
                                     e2e::smallSectionsProductFiles("Ostra E2E 1.1\\r\\nRead me first.\\r\\n")));
    // The traced run is the upgrade undisturbed; from the first file its removal sets aside on.
    SectionsMachine upgraded;
    const std::vector<ChangePoint> traced = chosen(traceOn(upgraded, upgrade), "previous-files.bak");
    ASSERT_FALSE(traced.empty());
    const std::string versionTwo = upgraded.snapshot("version-1.1");
    const std::vector<ChangePoint> points = e2e::piece(traced, GetParam(), kUpgradePieces);
    sweep(points, [&](const ChangePoint& point) {
        SectionsMachine machine;
        machine.copyFrom(upgrade);
        const e2e::ProgramRun killed =
            machine.install(kUnattended, {"OSTRA_HOST_CRASH_AT=" + std::to_string(point.n)});
        if (killed.code != 128 + 9) return "the installer was not killed (exit code " + std::to_string(killed.code) + ")\n";
        std::string failure;
        const std::string journalLog = machine.native(kJournal) + "/install.log";
        const std::string logText = ostra_test::readNativeFile(journalLog).value_or("");
        if (std::count(logText.begin(), logText.end(), '\n') >= 2) {
            const SectionsMachine::Removal removal =
                machine.uninstall("\"" + e2e::strippedConsoleExecutable() + "\" -uninstall=\"" + journalLog +
                                  "\" -uninstallApp=\"" + e2e::kSectionsProduct + "\" -auto -gui=0 -debug=1");
            if (removal.parent != 0 || removal.child != 0)
                failure += "the journal's road ended with " + std::to_string(removal.parent) + "/" +
                           std::to_string(removal.child) + ":\n" + removal.out;
            for (const auto& [id, text] : machine.differences(versionOne, machine.snapshot("undone")))
                if (isVersionOnesOwn(id)) failure += "not version 1: " + text;
            if (fs::exists(machine.native(kJournal))) failure += "the journal is still there\n";
        }
        const e2e::ProgramRun again = machine.install(kLogged);
        if (again.code != 0) failure += "the setup run again ended with " + std::to_string(again.code) + ":\n" + again.out;
        if (fs::exists(machine.native(kJournal))) failure += "the journal is still there after the setup\n";
        for (const auto& [id, text] : machine.differences(versionTwo, machine.snapshot("again")))
            if (isUpgradesFile(id)) failure += "not as the upgrade makes it: " + text;
        if (failure.empty()) failure = uninstallToSnapshot(machine, before);
        if (!failure.empty()) failure += machine.debugLogs();
        return failure;
    });
}

INSTANTIATE_TEST_SUITE_P(Pieces, InterruptedInstallation, ::testing::Range(0, kInstallationPieces));
INSTANTIATE_TEST_SUITE_P(Pieces, InterruptedUpgrade, ::testing::Range(0, kUpgradePieces));

// The journal's road by hand on a run killed before it registered: the uninstall ends with 0, the
// machine is as it was and the journal is gone.
TEST_F(InterruptedRun, TheJournalOfARunThatNeverRegisteredIsUndoneByHandWithSuccess) {
    SectionsMachine machine;
    ASSERT_TRUE(machine.useInstaller(e2e::smallSectionsDescription(), e2e::smallSectionsProductFiles()));
    machine.prepare();
    const std::string before = machine.snapshot("before");
    const std::vector<ChangePoint> points = trace(machine);
    // Once the shared library has replaced the user's.
    const auto at = std::find_if(points.begin(), points.end(), [](const ChangePoint& p) {
        return p.path.find("Shared\\common.dll") != std::string::npos && p.call == "commit";
    });
    ASSERT_NE(at, points.end());
    const e2e::ProgramRun killed = machine.install(kUnattended, {"OSTRA_HOST_CRASH_AT=" + std::to_string(at->n + 1)});
    ASSERT_EQ(killed.code, 128 + 9) << killed.out;
    ASSERT_EQ(machine.registeredCommand(), "");
    const std::string journalLog = machine.native(kJournal) + "/install.log";
    ASSERT_TRUE(fs::is_regular_file(journalLog));

    const SectionsMachine::Removal removal =
        machine.uninstall("\"" + e2e::strippedConsoleExecutable() + "\" -uninstall=\"" + journalLog + "\" -uninstallApp=\"" +
                          e2e::kSectionsProduct + "\" -auto -gui=0 -debug=1");
    EXPECT_EQ(removal.parent, 0) << removal.out;
    EXPECT_EQ(removal.child, 0) << removal.out << machine.debugLogs();
    EXPECT_FALSE(fs::exists(machine.native(kJournal)));
    EXPECT_EQ(differing(machine, before, machine.snapshot("after")), "") << machine.debugLogs();
}

// A program that the held run starts among its last steps: it says that it runs, then waits until
// it may end, each round in its own folder (OSTRA_E2E_HOLD).
// The program that holds the first run, placed on the machine before its snapshot: a program
// that the description runs is the machine's.
constexpr char kHoldProgram[] = "C:\\Tools\\hold.sh";
void placeHoldProgram(SectionsMachine& machine) {
    const std::string script = machine.native(kHoldProgram);
    ostra_test::writeNativeFile(script,
                                "#!/bin/sh\n: > \"$OSTRA_E2E_HOLD/held\"\n"
                                "while [ ! -e \"$OSTRA_E2E_HOLD/go\" ]; do sleep 0.02; done\n");
    fs::permissions(script, fs::perms::owner_all);
}

// Two installations of the product started together, 20 times: the one that holds the product
// cannot end before the other has (its last step waits for that), so the other always finds it
// running and gives way with its message and code; the uninstall then leaves the machine as it was.
TEST_F(InterruptedRun, OfTwoInstallationsStartedTogetherOneInstallsAndTheOtherGivesWay) {
    std::string description = e2e::smallSectionsDescription();
    const std::string additional = "<AdditionalInstall>\n";
    description.insert(description.find(additional) + additional.size(),
                       "    <RunProgram Wait=\"1\">" + std::string(kHoldProgram) + "</RunProgram>\n");
    SectionsMachine prepared;
    ASSERT_TRUE(prepared.useInstaller(description, e2e::smallSectionsProductFiles()));
    prepared.prepare();
    placeHoldProgram(prepared);
    const std::string before = prepared.snapshot("before");

    constexpr int kRounds = 20;
    std::vector<ChangePoint> rounds(kRounds);
    for (int i = 0; i < kRounds; ++i) rounds[i].n = i + 1;
    sweep(rounds, [&](const ChangePoint&) {
        SectionsMachine machine;
        machine.copyFrom(prepared);
        const std::string hold = machine.temporaryDirectory() + "/../hold";
        fs::create_directories(hold);
        const std::vector<std::string> environment = {"OSTRA_E2E_HOLD=" + hold, "OSTRA_HOST_LOCK_WAIT_MS=200"};
        std::mutex mutex;
        std::condition_variable ended;
        int endedCount = 0;
        e2e::ProgramRun runs[2];
        std::thread threads[2];
        for (int i = 0; i < 2; ++i) {
            threads[i] = std::thread([&, i] {
                e2e::ProgramRun run = machine.install({"-auto", "-gui=0"}, environment);
                std::lock_guard<std::mutex> lock(mutex);
                runs[i] = run;
                ++endedCount;
                ended.notify_all();
            });
        }
        // The first to end is the one that gave way; then the other may finish.
        {
            std::unique_lock<std::mutex> lock(mutex);
            ended.wait(lock, [&] { return endedCount > 0; });
        }
        ostra_test::writeNativeFile(hold + "/go", "");
        for (std::thread& thread : threads) thread.join();
        std::string failure;
        const int gaveWay = runs[0].code == 0 ? 1 : 0;
        if (runs[1 - gaveWay].code != 0 || runs[gaveWay].code != -6)
            failure += "exit codes " + std::to_string(runs[0].code) + " and " + std::to_string(runs[1].code) + "\n";
        if (runs[gaveWay].out.find(kAnotherRun) == std::string::npos)
            failure += "the run that gave way said:\n" + runs[gaveWay].out;
        if (failure.empty()) failure = uninstallToSnapshot(machine, before);
        return failure;
    }, "round");
}

}  // namespace
