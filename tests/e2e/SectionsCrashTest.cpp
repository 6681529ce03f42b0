// A killed installation, at every change it makes, and then the removal of what it left: the
// machine is as it was but for what a removal leaves, however far the run had got.
//
// The installation of every section is traced once (OSTRA_HOST_CHANGE_TRACE); then for each
// change point n a fresh copy of the user's machine is installed on with OSTRA_HOST_CRASH_AT=n,
// which kills the installer just before that change, and removed by the road a user would take:
// the uninstall command that the product's entry registered, else the placed action log through
// the installer, else the journal's log that the run left in the temporary directory, else
// nothing. The points run in parallel, one machine each, and are dealt to kPieces tests, each
// tracing the run for itself, so that CTest spreads the sweep over its slots.
// OSTRA_E2E_CRASH_POINTS=a-b runs only the points a to b, to look at one failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChangeTrace.h"
#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

using e2e::ChangePoint;
using e2e::SectionsMachine;

struct PointOutcome {
    std::string road = "nothing";
    int32_t installer = 0;
    int32_t parent = 0;
    int32_t child = 0;
    std::string failure;
};

// The pieces the sweep is dealt to.
constexpr int kPieces = 8;

class SectionsCrash : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::vector<std::string> wrapper;
        std::string reason;
        if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    }

    // The installation killed at the point on a copy of the prepared machine, then the removal
    // of what it left, and the machine compared with the snapshot of before.
    PointOutcome runPoint(const SectionsMachine& prepared, const std::string& before, const ChangePoint& point,
                          const std::vector<std::string>& arguments) {
        PointOutcome outcome;
        SectionsMachine machine;
        machine.copyFrom(prepared);
        const e2e::ProgramRun killed = machine.install(arguments, {"OSTRA_HOST_CRASH_AT=" + std::to_string(point.n)});
        outcome.installer = killed.code;
        if (killed.code != 128 + 9) {
            outcome.failure = "the installer was not killed (exit code " + std::to_string(killed.code) + ")";
            return outcome;
        }
        std::string log;
        std::string command = machine.registeredCommand();
        if (!command.empty()) {
            outcome.road = "registered command";
        } else if (fs::is_regular_file(machine.native(e2e::kSectionsLog))) {
            outcome.road = "placed log";
            log = e2e::kSectionsLog;
        } else {
            std::string journal = machine.journal();
            if (journal.empty()) journal = e2e::journalOfDebugLog(machine.debugLogs());
            if (!journal.empty() && fs::is_regular_file(journal + "/install.log")) {
                outcome.road = "journal's log";
                log = journal + "/install.log";
            }
        }
        if (!log.empty())
            command = "\"" + e2e::strippedConsoleExecutable() + "\" -uninstall=\"" + log + "\" -uninstallApp=\"" +
                      e2e::kSectionsProduct + "\"";
        if (!command.empty()) {
            const SectionsMachine::Removal removal = machine.uninstall(command + " -auto -gui=0 -debug=1");
            outcome.parent = removal.parent;
            outcome.child = removal.child;
            // The child may fail on a log that ends before its header is whole, or on a backup
            // that ends inside the record being saved: what counts is what it leaves.
            if (removal.parent != 0) outcome.failure = "the uninstaller did not hand over: " + removal.out + "\n";
        }
        const std::string after = machine.snapshot("after");
        for (const auto& [id, text] : machine.differences(before, after)) {
            if (e2e::staysAfterRemoval(id)) continue;
            outcome.failure += "first differing path: " + text + machine.debugLogs();
            break;
        }
        return outcome;
    }
};

TEST_P(SectionsCrash, AnInstallationKilledAtAnyChangeIsRemovedWithNothingLeftOfIt) {
    const auto started = std::chrono::steady_clock::now();
    SectionsMachine prepared;
    ASSERT_TRUE(prepared.useInstaller(e2e::sectionsDescription(), e2e::sectionsProductFiles()));
    prepared.prepare();
    const std::string before = prepared.snapshot("before");
    const std::vector<std::string> arguments = {"-auto", "-gui=0"};

    // The trace of a whole run: its change points.
    std::vector<ChangePoint> points;
    {
        SectionsMachine traced;
        traced.copyFrom(prepared);
        const std::string trace = traced.temporaryDirectory() + "/../trace.txt";
        const e2e::ProgramRun run = traced.install(arguments, {"OSTRA_HOST_CHANGE_TRACE=" + trace});
        ASSERT_EQ(run.code, 0) << run.out;
        points = e2e::changePointsOf(ostra_test::readNativeFile(trace).value_or(""));
    }
    ASSERT_GT(points.size(), 50u) << "the run changes the machine in many steps";
    points = e2e::piece(e2e::pointsInRange(points, "OSTRA_E2E_CRASH_POINTS"), GetParam(), kPieces);

    std::vector<PointOutcome> outcomes(points.size());
    std::atomic<size_t> next{0};
    const unsigned workers = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (size_t i = next++; i < points.size(); i = next++)
                outcomes[i] = runPoint(prepared, before, points[i], arguments);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (size_t i = 0; i < points.size(); ++i) {
        const PointOutcome& o = outcomes[i];
        std::cout << points[i].n << "\t" << points[i].call << "\t" << points[i].path << "\t" << o.road << "\t"
                  << o.parent << "\t" << o.child << "\n";
        if (!o.failure.empty())
            ADD_FAILURE() << "killed before change " << points[i].n << " (" << points[i].call << " " << points[i].path
                          << "), removed by the " << o.road << ":\n"
                          << o.failure;
    }
    std::cout << points.size() << " change points of piece " << GetParam() << " in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
              << " s with " << workers << " at once\n";
}

INSTANTIATE_TEST_SUITE_P(Pieces, SectionsCrash, ::testing::Range(0, kPieces));

}  // namespace
