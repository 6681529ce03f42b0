// An action log whose last record is cut at every byte, as a crash of the disk or of a copy
// leaves it, removed by the uninstall command: every whole record is undone, the cut one is
// reported and never acted on, so nothing that merely shares the start of its name is touched;
// the removal did not get through, so the entry and what its command needs stay. The cuts are
// dealt to kPieces tests, each installing for itself, so that CTest spreads the sweep over its
// slots.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

using e2e::linesOf;
using e2e::SectionsMachine;

struct CutOutcome {
    SectionsMachine::Removal removal;
    std::vector<std::string> differences;  // the ids, but for what stays
    bool roadKept = false;                 // the entry and what its command needs are all there
    std::string output;                    // the removal's output and debug logs
};

// What a removal that did not get through keeps for the uninstall command to be run again: the
// uninstall entry, the product's folder with the uninstaller, the action log, the backup and the
// description in it.
bool keptForTheNextRun(const std::string& id) {
    const std::string entry =
        "HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Ostra E2E 1.0";
    if (id == entry || id.rfind(entry + " @", 0) == 0) return true;
    const std::string folder = "drive_c/Program Files/Ostra E2E";
    for (const char* name : {"", "/uninstall.exe", "/install.log", "/install.bak", "/uninstall.xml"})
        if (id == folder + name) return true;
    return false;
}

// Piece p takes the cuts k = p, p + kPieces, p + 2 kPieces...
constexpr size_t kPieces = 4;

class SectionsCutLog : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        std::vector<std::string> wrapper;
        std::string reason;
        if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    }

    // Installs the description on a prepared machine; then, for every cut of the last record of
    // its action log (k bytes of it kept, its line end included in the cuts), a copy of the
    // installed machine is removed by the uninstall command. The outcomes by k, and the last
    // record in lastRecord. Only the outcomes of this test's piece are filled in.
    std::vector<CutOutcome> removeEveryCut(const std::string& description, const std::string& files,
                                           std::string& lastRecord) {
        SectionsMachine installed;
        EXPECT_TRUE(installed.useInstaller(description, files));
        installed.prepare();
        before_ = installed.snapshot("before");
        const e2e::ProgramRun run = installed.install({"-auto", "-gui=0"});
        EXPECT_EQ(run.code, 0) << run.out;
        const std::string log = installed.contents(e2e::kSectionsLog);
        const size_t start = log.rfind('\n', log.size() - 2) + 1;
        lastRecord = log.substr(start, log.size() - start - 2);

        std::vector<CutOutcome> outcomes(log.size() - start);
        const size_t first = GetParam();
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < std::max(2u, std::min(4u, std::thread::hardware_concurrency())); ++w) {
            threads.emplace_back([&] {
                for (size_t k = first + kPieces * next++; k < outcomes.size(); k = first + kPieces * next++) {
                    SectionsMachine machine;
                    machine.copyFrom(installed);
                    ostra_test::writeNativeFile(machine.native(e2e::kSectionsLog), log.substr(0, start + k));
                    CutOutcome& o = outcomes[k];
                    // Quiet off: the summary names the record that was not replayed.
                    o.removal = machine.uninstall(machine.registeredCommand() + " -auto -quiet=0 -gui=0 -debug=1");
                    o.output = o.removal.out + machine.debugLogs();
                    o.roadKept = machine.registeredCommand() != "" && fs::exists(machine.native(e2e::kSectionsLog));
                    for (const auto& [id, text] : machine.differences(before_, machine.snapshot("after")))
                        if (!e2e::staysAfterRemoval(id) && !(o.roadKept && keptForTheNextRun(id)))
                            o.differences.push_back(id);
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        return outcomes;
    }

    std::string before_;
};

TEST_P(SectionsCutLog, ACutLastRegistryRecordIsReportedAndEveryOtherChangeUndone) {
    std::string last;
    const std::vector<CutOutcome> outcomes =
        removeEveryCut(e2e::sectionsDescription(), e2e::sectionsProductFiles(), last);
    ASSERT_EQ(last, "REGVAL\tHKEY_LOCAL_MACHINE\tSOFTWARE\\Shared\tPath2");
    for (size_t k = GetParam(); k < outcomes.size(); k += kPieces) {
        SCOPED_TRACE("k = " + std::to_string(k));
        const CutOutcome& o = outcomes[k];
        EXPECT_EQ(o.removal.parent, 0) << o.output;
        // The value that the cut record names stays; the key's default value and "Path", which
        // a cut name could have named, are intact (the snapshot holds them as before).
        EXPECT_EQ(o.differences, std::vector<std::string>{"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Shared @\"Path2\""})
            << o.output;
        EXPECT_EQ(o.roadKept, k != 0) << o.output;
        if (k == 0) {
            EXPECT_EQ(o.removal.child, 0) << o.output;
            EXPECT_EQ(o.output.find("FAILED to replay "), std::string::npos) << o.output;
        } else {
            EXPECT_NE(o.removal.child, 0) << o.output;
            EXPECT_NE(o.output.find("FAILED to replay " + last.substr(0, std::min(k, last.size()))), std::string::npos)
                << o.output;
        }
    }
}

TEST_P(SectionsCutLog, ACutLastFileRecordDeletesNoFileWhoseNameItBegins) {
    std::string last;
    const std::vector<CutOutcome> outcomes =
        removeEveryCut(e2e::filesOnlyDescription(), e2e::filesOnlyProductFiles(), last);
    ASSERT_EQ(last, "FILE\tCREATE\tC:\\Shared\\a.dll");
    for (size_t k = GetParam(); k < outcomes.size(); k += kPieces) {
        SCOPED_TRACE("k = " + std::to_string(k));
        const CutOutcome& o = outcomes[k];
        // C:\Shared\a, the user's, is as it was; a.dll is left where its record is cut away.
        EXPECT_EQ(o.differences, std::vector<std::string>{"drive_c/Shared/a.dll"}) << o.output;
        EXPECT_EQ(o.removal.child == 0, k == 0) << o.output;
        EXPECT_EQ(o.roadKept, k != 0) << o.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, SectionsCutLog, ::testing::Range<size_t>(0, kPieces));

}  // namespace
