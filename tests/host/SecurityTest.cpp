#include "host/Security.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/ScopedMachineRoot.h"
#include "common/Unprivileged.h"

namespace {

// The effective user id as the system reports it: the second number of the "Uid:" line.
std::string effectiveUserId() {
    std::istringstream status(ostra_test::readNativeFile("/proc/self/status").value_or(""));
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 4, "Uid:") != 0) continue;
        std::istringstream ids(line.substr(4));
        std::string real, effective;
        ids >> real >> effective;
        return effective;
    }
    return "<unknown>";
}

TEST(HostSecurity, TheAdministratorIsTheEffectiveUserZero) {
    EXPECT_EQ(host::isAdministrator(), effectiveUserId() == "0");
    if (ostra_test::runningUnprivileged() || !host::isAdministrator()) return;
    // And as an ordinary user the same program is not.
    std::string output;
    ostra_test::UnprivilegedRun run = ostra_test::runCurrentTestUnprivileged(output);
    if (run == ostra_test::UnprivilegedRun::Unavailable) GTEST_SKIP() << output;
    EXPECT_EQ(run, ostra_test::UnprivilegedRun::Passed) << output;
}

TEST(HostSecurity, TheDebugPrivilegeAndTheErrorModeChangeNothingAndSucceed) {
    EXPECT_TRUE(host::setDebugPrivilege(true).ok());
    EXPECT_TRUE(host::setDebugPrivilege(false).ok());
    const uint32_t previous = host::setErrorMode(0x8003);
    EXPECT_EQ(host::setErrorMode(previous), 0x8003u);
}

}  // namespace
