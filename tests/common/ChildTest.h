// Tests that start their own test program again to play a second process (an uninstaller that
// reads what an installer left, a second writer). The started copy runs one disabled test, so
// that the part never runs alone, and an environment variable tells it which role to play.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ShellQuote.h"
#include "host/Module.h"
#include "host/PathMapping.h"

namespace ostra_test {

// The shell command that runs the test "Suite.DISABLED_Name" of this program with the variable
// set to role, in the machine root in force.
inline std::string childTestCommand(const std::string& test, const std::string& variable, const std::string& role) {
    std::string exe;
    EXPECT_TRUE(host::modulePath(exe).ok());
    // Started by the shell, the copy gets the C library's environment: the machine root goes
    // along by name, as the host passes it to the programs it starts itself.
    return variable + "=" + shellQuote(role) + " " + host::kMachineRootVariable + "=" + shellQuote(host::machineRoot()) +
           " " + shellQuote(exe) +
           " --gtest_also_run_disabled_tests --gtest_filter=" + shellQuote(test);
}

// The same as an argument vector, for a start through the host (startProcess), which hands the
// copy the host's environment: the role goes along when the test sets it there.
inline std::vector<std::string> childTestArguments(const std::string& test) {
    std::string exe;
    EXPECT_TRUE(host::modulePath(exe).ok());
    return {exe, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test};
}

}  // namespace ostra_test
