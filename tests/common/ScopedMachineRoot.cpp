#include "common/ScopedMachineRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "host/PathMapping.h"

namespace fs = std::filesystem;

namespace ostra_test {

std::string makeTemporaryDirectory(const std::string& prefix) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(rd()));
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
