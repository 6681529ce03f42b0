#include "common/Packer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"

namespace fs = std::filesystem;

namespace ostra_test {

PackerWorkspace::PackerWorkspace() : path_(makeTemporaryDirectory("ostra-pack-")) {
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
    std::string command = shellQuote(OSTRA_PYTHON) + " " + shellQuote(OSTRA_PACKER) + " " +
                          shellQuote(path_ + "/description.json") + " -o " + shellQuote(path_ + "/payload.bin") +
                          " --layout " + shellQuote(path_ + "/layout.json") + " 2> " +
                          shellQuote(path_ + "/packer.txt");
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
