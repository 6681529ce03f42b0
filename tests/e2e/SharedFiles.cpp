#include "SharedFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

constexpr uintmax_t kHashedWhole = 1u << 20;

uint64_t fnv1a(const char* bytes, size_t size, uint64_t hash = 14695981039346656037ull) {
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// A folder of this process's own, for the scratch files of the commands, and for the shared
// files themselves when there is no build directory to share them in.
const std::string& scratchFolder() {
    static ostra_test::PackerWorkspace workspace;
    return workspace.path();
}

// The text of the JSON string that starts at text[at] (its opening quote), with at moved past
// its closing quote; only the escapes a path can need are taken apart.
std::string jsonString(const std::string& text, size_t& at) {
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] != '\\' || at + 1 >= text.size()) {
            value += text[at];
            continue;
        }
        const char c = text[++at];
        value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    ++at;
    return value;
}

// The files that the packer reads for a description: the value of every "file", "executable"
// and "payload_file" key, wherever it stands.
std::vector<std::string> namedFiles(const std::string& json) {
    std::vector<std::string> files;
    size_t at = 0;
    while ((at = json.find('"', at)) != std::string::npos) {
        const std::string key = jsonString(json, at);
        if (key != "file" && key != "executable" && key != "payload_file") continue;
        size_t next = json.find_first_not_of(" \t\r\n", at);
        if (next == std::string::npos || json[next] != ':') continue;
        next = json.find_first_not_of(" \t\r\n", next + 1);
        if (next == std::string::npos || json[next] != '"') continue;
        at = next;
        files.push_back(jsonString(json, at));
    }
    return files;
}

}  // namespace

std::string textHash(const std::string& text) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(text.data(), text.size())));
    return hex;
}

std::string fileIdentity(const std::string& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return "missing";
    const auto changed = fs::last_write_time(path, error);
    if (error) return "missing";
    std::string identity = std::to_string(size) + " bytes, changed at " +
                           std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              changed.time_since_epoch())
                                              .count());
    if (size <= kHashedWhole) identity += ", " + textHash(ostra_test::readNativeFile(path).value_or("unreadable"));
    return identity;
}

const std::string& sharedFolder() {
    static const std::string folder = [] {
        const char* binary = std::getenv("OSTRA_TEST_BINARY_DIR");
        if (binary == nullptr || *binary == '\0') return scratchFolder();
        const fs::path shared = fs::path(binary) / "e2e-shared";
        const std::string made = std::string(OSTRA_INSTALLER_EXE) + "\t" + fileIdentity(OSTRA_INSTALLER_EXE) + "\n" +
                                 OSTRA_CONSOLE_INSTALLER_EXE + "\t" + fileIdentity(OSTRA_CONSOLE_INSTALLER_EXE) + "\n" +
                                 OSTRA_PACKER + "\t" + fileIdentity(OSTRA_PACKER) + "\n" + OSTRA_PYTHON + "\t" +
                                 fileIdentity(OSTRA_PYTHON) + "\n";
        const fs::path own = shared / textHash(made);
        std::error_code error;
        if (fs::create_directories(own, error)) {
            // The first process of this build: what earlier builds made is never used again.
            for (const auto& entry : fs::directory_iterator(shared, error))
                if (entry.path() != own) fs::remove_all(entry.path(), error);
        }
        if (!fs::is_directory(own, error)) {
            ADD_FAILURE() << "cannot make " << own.string() << "; each process makes its own files";
            return scratchFolder();
        }
        return own.string();
    }();
    return folder;
}

bool sharedFile(const std::string& name, const std::string& command, std::string& path, std::string& message) {
    path = sharedFolder() + "/" + name;
    if (fs::exists(path)) return true;
    static std::atomic<int> serial{0};
    const std::string output = scratchFolder() + "/command-" + std::to_string(++serial) + ".txt";
    // flock(1) holds the lock while the command runs and lets it go however the command ends; a
    // process that waited finds the file made and makes it no more.
    const std::string line = "flock " + ostra_test::shellQuote(path + ".lock") + " sh -c " +
                             ostra_test::shellQuote("[ -e \"$1\" ] || { " + command + "; }") + " sh " +
                             ostra_test::shellQuote(path) + " > " + ostra_test::shellQuote(output) + " 2>&1";
    const int status = std::system(line.c_str());
    if (status != 0 || !fs::exists(path)) {
        message = "cannot make " + path + " (status " + std::to_string(status) +
                  "): " + ostra_test::readNativeFile(output).value_or("(no output)");
        return false;
    }
    return true;
}

std::string sharedText(const std::string& name, const std::string& text) {
    const std::string path = sharedFolder() + "/" + name + "-" + textHash(text);
    if (fs::exists(path)) return path;
    static std::atomic<int> serial{0};
    const std::string part = path + ".part-" + std::to_string(std::random_device()()) + "-" + std::to_string(++serial);
    ostra_test::writeNativeFile(part, text);
    std::error_code error;
    fs::rename(part, path, error);
    if (!error) return path;
    ADD_FAILURE() << "cannot write " << path << ": " << error.message();
    fs::remove(part, error);
    return std::string();
}

bool sharedPack(const std::string& json, std::string& path, std::string& message) {
    std::string made = json + "\n";
    for (const std::string& file : namedFiles(json)) {
        if (!fs::path(file).is_absolute()) {
            message = "a shared setup names its files by absolute paths, not " + file;
            return false;
        }
        made += file + "\t" + fileIdentity(file) + "\n";
    }
    const std::string name = "setup-" + textHash(made);
    static std::atomic<int> serial{0};
    const std::string description = scratchFolder() + "/description-" + std::to_string(++serial) + ".json";
    ostra_test::writeNativeFile(description, json);
    // The packer writes its output under a temporary name and renames it when whole.
    return sharedFile(name,
                      ostra_test::shellQuote(OSTRA_PYTHON) + " " + ostra_test::shellQuote(OSTRA_PACKER) + " " +
                          ostra_test::shellQuote(description) + " -o \"$1\"",
                      path, message);
}

}  // namespace e2e
