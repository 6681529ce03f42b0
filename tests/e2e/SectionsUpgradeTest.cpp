// An upgrade that fails: version 1 of the product of every section installed unattended, then
// version 2, which removes it (its files backed up), fails at a step and reverts: version 1's
// files, links and folders are back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallerRun.h"
#include "SectionsMachine.h"

namespace {

using e2e::SectionsMachine;

// Version 1's own files, links and folders: its folder and its shortcuts' folder, but for its
// action log, backup and description, which a revert does not bring back. The changes of its
// other sections (the INI and text files, the shared library replaced) are the removal's to undo
// and no revert's to make again.
bool isVersionOnesFile(const std::string& id) {
    if (id.rfind("drive_c/Program Files/Ostra E2E", 0) != 0 &&
        id.rfind("drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ostra E2E", 0) != 0)
        return false;
    for (const char* placed : {"/install.log", "/install.bak", "/uninstall.xml"}) {
        const std::string end = placed;
        if (id.size() >= end.size() && id.compare(id.size() - end.size(), end.size(), end) == 0) return false;
    }
    return true;
}

TEST(SectionsUpgrade, AFailedUpgradeRevertsToVersionOneByteForByte) {
    std::vector<std::string> wrapper;
    std::string reason;
    if (!e2e::InstallerRun::administratorWrapper(wrapper, reason)) GTEST_SKIP() << reason;
    SectionsMachine machine;
    ASSERT_TRUE(machine.useInstaller(e2e::sectionsDescription(), e2e::sectionsProductFiles()));
    machine.prepare();
    const e2e::ProgramRun first = machine.install({"-auto", "-gui=0"});
    ASSERT_EQ(first.code, 0) << first.out;
    const std::string versionOne = machine.snapshot("version-1");

    SectionsMachine upgrade;
    upgrade.copyFrom(machine, false);
    ASSERT_TRUE(upgrade.useInstaller(e2e::upgradeDescription(), e2e::upgradeProductFiles()));
    const e2e::ProgramRun second = upgrade.install({"-auto", "-gui=0", "-debug=1"});
    EXPECT_NE(second.code, 0) << "a reverted upgrade still ends in error: " << second.out;
    const std::string logs = upgrade.debugLogs();
    EXPECT_NE(logs.find("Reverting installation!"), std::string::npos) << logs;

    std::vector<std::string> differing;
    for (const auto& [id, text] : upgrade.differences(versionOne, upgrade.snapshot("reverted")))
        if (isVersionOnesFile(id)) differing.push_back(text);
    EXPECT_EQ(differing, std::vector<std::string>()) << logs;
}

}  // namespace
