// A throwaway machine root for one test: made under the system's temporary directory, set as
// the host's machine root (and so passed on to the programs the host starts), and removed with
// everything in it afterwards, when the root before it is set again.
#pragma once

#include <optional>
#include <string>

namespace ostra_test {

class ScopedMachineRoot {
public:
    ScopedMachineRoot();
    ~ScopedMachineRoot();
    ScopedMachineRoot(const ScopedMachineRoot&) = delete;
    ScopedMachineRoot& operator=(const ScopedMachineRoot&) = delete;

    // The native path of the root (no trailing slash).
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// A new directory under the test program's temporary folder, named prefix + a random number;
// empty when none could be made. The folder is one the program makes in the system's temporary
// directory and sets as TMPDIR before any test runs, so that the host takes it, and the native
// paths of the scratch folders in it, for its own; it goes when the program ends. A program
// that a test starts inherits it through the variable below, unless it runs as another user.
std::string makeTemporaryDirectory(const std::string& prefix);
constexpr const char* kTestTemporaryFolderVariable = "OSTRA_TEST_TEMPORARY_FOLDER";
// Writes a native file with the given bytes, making its directories; fails the test on error.
void writeNativeFile(const std::string& path, const std::string& bytes);
// The whole contents of a native file, or nothing when it cannot be read.
std::optional<std::string> readNativeFile(const std::string& path);

}  // namespace ostra_test
