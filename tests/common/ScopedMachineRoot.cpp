#include "common/ScopedMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "host/Environment.h"
#include "host/PathMapping.h"

namespace fs = std::filesystem;

namespace ostra_test {

namespace {

// The test program's temporary folder: one of its own (a program it starts keeps it), set as
// TMPDIR before any test runs, so that the host takes it for its own temporary folder and the
// native paths of the tests' scratch folders in it for its own; removed when the program ends.
class ProgramTemporaryFolder {
public:
    ProgramTemporaryFolder() {
        if (const std::optional<std::string> inherited = host::getEnv(kTestTemporaryFolderVariable);
            inherited && !inherited->empty())
            return;
        std::random_device rd;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("ostra-tests-" + std::to_string(rd()));
            std::error_code ec;
            if (fs::create_directory(candidate, ec)) path_ = candidate.string();
        }
        if (path_.empty()) return;
        // Others may enter it, as the copies of a test that run as another user do, but nobody
        // else may write into it, whatever the umask.
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec, ec);
        // The host's table for the programs the host starts; the C library's environment, before
        // any thread runs, for those a test starts through std::system.
        (void)host::setEnv("TMPDIR", path_);
        (void)host::setEnv(kTestTemporaryFolderVariable, path_);
        ::setenv("TMPDIR", path_.c_str(), 1);
        ::setenv(kTestTemporaryFolderVariable, path_.c_str(), 1);
    }
    ~ProgramTemporaryFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const ProgramTemporaryFolder programTemporaryFolder;

// Where the scratch folders go: the program's temporary folder (its parent's, for a program a
// test started), whatever a test sets TMPDIR to meanwhile.
fs::path temporaryBase() {
    if (!programTemporaryFolder.path().empty()) return programTemporaryFolder.path();
    const std::optional<std::string> inherited = host::getEnv(kTestTemporaryFolderVariable);
    return inherited && !inherited->empty() ? fs::path(*inherited) : fs::temp_directory_path();
}

}  // namespace

std::string makeTemporaryDirectory(const std::string& prefix) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = temporaryBase() / (prefix + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) return candidate.string();
    }
    return std::string();
}

ScopedMachineRoot::ScopedMachineRoot() : path_(makeTemporaryDirectory("ostra-test-root-")) {
    if (path_.empty()) {
        ADD_FAILURE() << "cannot create a temporary machine root";
        return;
    }
    previous_ = host::setMachineRoot(path_);
}

ScopedMachineRoot::~ScopedMachineRoot() {
    if (!path_.empty()) host::setMachineRoot(previous_);
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

void writeNativeFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::optional<std::string> readNativeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read at its size in one go: a stream grown by doubling copies a setup of 50 MB many times.
    // A file of the system's (/proc) may have no end to seek to, or a size of 0.
    const std::streamoff size = in.seekg(0, std::ios::end) ? std::streamoff(in.tellg()) : std::streamoff(-1);
    in.clear();
    if (size >= 0 && in.seekg(0)) {
        std::string bytes(static_cast<size_t>(size), '\0');
        if (in.read(bytes.data(), size) && in.peek() == std::char_traits<char>::eof()) return bytes;
        if (in.bad()) return std::nullopt;
    }
    // Not a file of a fixed size (or one that changed meanwhile): whatever reading gives.
    in.clear();
    in.seekg(0);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace ostra_test
