// Feeds the registry's hive reader whole hive files, as a person may have edited them: each input
// becomes the machine hive of a scratch machine and is read through the registry, key by key and
// value by value. A hive that reads is written back by the registry (a value set and deleted
// again) and read anew, which must give the same keys and values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/PathMapping.h"
#include "host/Registry.h"
#include "host/TemporaryFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProbe = "ostra fuzzer probe";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "registry hive fuzzer: %s\n", what);
    std::abort();
}

std::string g_root;

// Every key below the key, and the types and bytes of its values, as one text; false when the
// hive cannot be read.
bool snapshot(const host::RegKey& key, int depth, std::string& out) {
    if (size_t(depth) > host::kRegMaxKeyDepth) fail("a key deeper than the registry allows");
    std::string name;
    host::RegValue value;
    host::Result r;
    for (uint32_t i = 0; (r = key.enumValue(i, name, &value)).ok(); ++i)
        out += "\"" + name + "\" " + std::to_string(value.type) + ":" + value.data + "\n";
    if (r.code != host::kErrorNoMoreItems) return false;
    for (uint32_t i = 0; (r = key.enumSubKey(i, name)).ok(); ++i) {
        host::RegKey sub;
        if (!sub.open(key, name, host::kKeyRead).ok()) return false;
        out += "[" + std::to_string(depth) + " " + name + "]\n";
        if (!snapshot(sub, depth + 1, out)) return false;
    }
    return r.code == host::kErrorNoMoreItems;
}

std::string hivePath() { return g_root + "/registry/HKLM.txt"; }

// Puts the bytes in place of the hive. The file it replaces keeps its inode until the bytes are
// read, so the new file cannot land on it and pass for the hive that the registry has cached.
void placeHive(const std::string& bytes) {
    const std::string kept = g_root + "/registry/kept";
    std::error_code ec;
    fs::remove(kept, ec);
    fs::rename(hivePath(), kept, ec);
    std::ofstream out(hivePath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) fail("cannot write the hive");
}

std::string hiveBytes() {
    std::ifstream in(hivePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeScratch() {
    std::error_code ec;
    fs::remove_all(g_root, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::createPrivateDirectory(host::temporaryDirectory() + "ostra-fuzz-registry-", g_root).ok() ||
        !fs::create_directory(g_root + "/registry"))
        fail("cannot make a scratch machine");
    host::setMachineRoot(g_root);
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    placeHive(std::string(reinterpret_cast<const char*>(data), size));
    const host::RegKey root(host::RegRoot::LocalMachine);
    std::string before;
    if (!snapshot(root, 0, before)) return 0;

    host::RegValue probe;
    if (root.readValue(kProbe, probe).code != host::kErrorFileNotFound) return 0;
    host::RegKey writable(host::RegRoot::LocalMachine);
    if (!writable.setValue(kProbe, host::kRegDword, host::regDwordData(1)).ok()) fail("a read hive cannot be written");
    if (!writable.deleteValue(kProbe).ok()) fail("a written hive cannot be written again");
    // Read from the file, not from what the registry has cached.
    placeHive(hiveBytes());
    std::string after;
    if (!snapshot(root, 0, after)) fail("a hive the registry wrote cannot be read");
    if (after != before) fail("the hive the registry wrote reads otherwise");
    return 0;
}
