// Removals that fail, as a user meets them with the packed installer: an action log cut inside
// its variables is refused and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "SectionsMachine.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

using e2e::SectionsMachine;

// What differs from the snapshot but for what a removal leaves by design.
std::vector<std::string> unexpected(SectionsMachine& machine, const std::string& before, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& [id, text] : machine.differences(before, machine.snapshot(name)))
        if (!e2e::staysAfterRemoval(id)) found.push_back(text);
    return found;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FailedRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> wrapper;
        std::string reason;
        if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
        ASSERT_TRUE(machine_.useInstaller(e2e::sectionsDescription(), e2e::sectionsProductFiles()));
        machine_.prepare();
        before_ = machine_.snapshot("before");
        const e2e::ProgramRun installed = machine_.install({"-auto", "-gui=0"});
        ASSERT_EQ(installed.code, 0) << installed.out << machine_.debugLogs();
        command_ = machine_.registeredCommand();
        ASSERT_NE(command_, "");
    }

    SectionsMachine machine_;
    std::string before_;
    std::string command_;
};

TEST_F(FailedRemoval, AnActionLogCutInsideItsVariablesIsRefusedAndChangesNothing) {
    const std::string log = machine_.contents(e2e::kSectionsLog);
    // The variables block: its count line, then its variable lines up to the first record.
    const size_t count = log.find("NUMVARS\t");
    ASSERT_NE(count, std::string::npos);
    const size_t firstVariable = log.find('\n', count) + 1;
    size_t end = firstVariable;
    while (log.compare(end, 4, "VAR\t") == 0) end = log.find('\n', end) + 1;
    ASSERT_GT(end, firstVariable + 1) << log.substr(0, 400);
    struct Case {
        const char* what;
        std::string kept;
    } cases[] = {
        {"the last variable line without its line end", log.substr(0, end - 2)},
        {"fewer variable lines than announced", log.substr(0, log.find('\n', firstVariable) + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SectionsMachine machine;
        machine.copyFrom(machine_);
        ostra_test::writeNativeFile(machine.native(e2e::kSectionsLog), c.kept);
        const std::string installed = machine.snapshot("installed");
        const SectionsMachine::Removal removal = machine.uninstall(command_ + " -auto -gui=0 -debug=1");
        const std::string output = removal.out + machine.debugLogs();
        EXPECT_EQ(removal.parent, 0) << output;
        EXPECT_NE(removal.child, 0) << output;
        // The log the child reads is its own copy of the product's.
        EXPECT_TRUE(contains(output, " is cut off inside its variables block; nothing was changed.")) << output;
        EXPECT_EQ(unexpected(machine, installed, "after"), std::vector<std::string>()) << output;
    }
}

}  // namespace
