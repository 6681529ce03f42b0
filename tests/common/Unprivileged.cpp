#include "common/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "host/Environment.h"
#include "host/Module.h"

namespace fs = std::filesystem;

namespace ostra_test {

namespace {

constexpr const char* kUnprivilegedVariable = "OSTRA_TEST_UNPRIVILEGED";
// The user and group nobody, which owns nothing.
constexpr const char* kNobody = "65534";

}  // namespace

bool ignoresPermissions() {
    std::string dir = makeTemporaryDirectory("ostra-permissions-");
    if (dir.empty()) return false;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec, ec);
    bool written = static_cast<bool>(std::ofstream(dir + "/probe"));
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(dir, ec);
    return written;
}

bool runningUnprivileged() { return host::getEnv(kUnprivilegedVariable).has_value(); }

UnprivilegedRun runCurrentTestUnprivileged(std::string& output) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string exe;
    if (!host::modulePath(exe).ok()) {
        output = "this program's path is not known";
        return UnprivilegedRun::Unavailable;
    }
    // A directory of its own for the copy, which nobody may fill; root removes it afterwards.
    std::string shared = makeTemporaryDirectory("ostra-unprivileged-");
    if (shared.empty()) {
        output = "no temporary directory";
        return UnprivilegedRun::Unavailable;
    }
    std::error_code ec;
    fs::permissions(shared, fs::perms::all, ec);
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const std::string printed = shared + "/output.txt";
    // The copy makes a test folder of its own in that directory: it may not write in this one's.
    std::string command = std::string(kUnprivilegedVariable) + "=1 " + kTestTemporaryFolderVariable +
                          "= TMPDIR=" + shellQuote(shared) +
                          " setpriv --reuid=" + kNobody + " --regid=" + kNobody + " --clear-groups -- " +
                          shellQuote(exe) + " --gtest_filter=" + shellQuote(name) + " > " + shellQuote(printed) +
                          " 2>&1";
    int status = std::system(command.c_str());
    output = readNativeFile(printed).value_or("");
    fs::remove_all(shared, ec);
    // The test's own start line tells a copy that ran from a setpriv that could not drop the rights.
    if (output.find("[ RUN      ] " + name) == std::string::npos) return UnprivilegedRun::Unavailable;
    return status == 0 ? UnprivilegedRun::Passed : UnprivilegedRun::Failed;
}

}  // namespace ostra_test
