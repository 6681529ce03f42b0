/*
 * Runs the packer as a child process through the shell, inside a directory that lives as long as
 * the workspace object. pack builds on packFile, which writes the description, starts the packer
 * and turns a non-zero status into the text of its error stream; pack then reads both results
 * back. File names inside the directory are fixed, so each call replaces the description of the
 * one before.
 */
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
    // With an error code a failed removal is ignored rather than thrown, which in a destructor
    // would end the program.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

void PackerWorkspace::writeFile(const std::string& name, const std::string& bytes) const {
    writeNativeFile(path_ + "/" + name, bytes);
}

bool PackerWorkspace::pack(const std::string& description, std::string& output, std::string& layout,
                           std::string& message) const {
    if (!packFile(description, path_ + "/payload.bin", message, path_ + "/layout.json")) return false;
    auto written = readNativeFile(path_ + "/payload.bin");
    auto map = readNativeFile(path_ + "/layout.json");
    if (!written || !map) {
        message = "the packer wrote no payload or layout";
        return false;
    }
    // Assigned only after both reads succeeded, so a failed call leaves the caller's output and
    // layout untouched.
    output = *written;
    layout = *map;
    return true;
}

bool PackerWorkspace::packFile(const std::string& description, const std::string& output, std::string& message,
                               const std::string& layout) const {
    writeFile("description.json", description);
    std::string command = shellQuote(OSTRA_PYTHON) + " " + shellQuote(OSTRA_PACKER) + " " +
                          shellQuote(path_ + "/description.json") + " -o " + shellQuote(output) +
                          (layout.empty() ? std::string() : " --layout " + shellQuote(layout)) + " 2> " +
                          shellQuote(path_ + "/packer.txt");
    int status = std::system(command.c_str());
    if (status != 0) {
        message = readNativeFile(path_ + "/packer.txt").value_or("(no message)");
        return false;
    }
    return true;
}

}  // namespace ostra_test
