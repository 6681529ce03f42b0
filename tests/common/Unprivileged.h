// Running a test as an ordinary user when the tests run as root: root ignores permissions, so a
// test of what a denied access does would otherwise have nothing to see. The test starts a copy
// of this program that drops root's rights (setpriv, to the user nobody) and runs only that test.
#pragma once

#include <string>

namespace ostra_test {

// Whether this process may write where the permissions forbid it (root, or a capability that
// bypasses the checks), tried in a directory made for the purpose.
bool ignoresPermissions();

// Whether this process is the copy that runCurrentTestUnprivileged started.
bool runningUnprivileged();

enum class UnprivilegedRun {
    Passed,
    Failed,       // the copy ran the test and it failed; output holds what it printed
    Unavailable,  // no copy could run as an unprivileged user here; output says why
};

// Runs the current test in a copy of this program as the user nobody, with a temporary directory
// that user may write to, and waits for it.
UnprivilegedRun runCurrentTestUnprivileged(std::string& output);

}  // namespace ostra_test
