#include "common/Packer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace ostra_test {

namespace {

// For the shell that std::system starts: the workspace's paths hold no quote, but the build's
// paths come from outside.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

PackerWorkspace::PackerWorkspace() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("ostra-pack-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) path_ = candidate.string();
    }
    if (path_.empty()) ADD_FAILURE() << "cannot create a packer workspace";
}

PackerWorkspace::~PackerWorkspace() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
}

void PackerWorkspace::writeFile(const std::string& name, const std::string& bytes) const {
    writeNativeFile(path_ + "/" + name, bytes);
}

bool PackerWorkspace::pack(const std::string& description, std::string& output, std::string& layout,
                           std::string& message) const {
    writeFile("description.json", description);
    std::string command = quoted(OSTRA_PYTHON) + " " + quoted(OSTRA_PACKER) + " " +
                          quoted(path_ + "/description.json") + " -o " + quoted(path_ + "/payload.bin") + " --layout " +
                          quoted(path_ + "/layout.json") + " 2> " + quoted(path_ + "/packer.txt");
    int status = std::system(command.c_str());
    if (status != 0) {
        message = readNativeFile(path_ + "/packer.txt").value_or("(no message)");
        return false;
    }
    auto written = readNativeFile(path_ + "/payload.bin");
    auto map = readNativeFile(path_ + "/layout.json");
    if (!written || !map) {
        message = "the packer wrote no payload or layout";
        return false;
    }
    output = *written;
    layout = *map;
    return true;
}

}  // namespace ostra_test
