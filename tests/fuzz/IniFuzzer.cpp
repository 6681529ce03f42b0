// Feeds the INI reader whole files: every section is listed, every key of each section, and
// every value looked up. A file that reads is given a key in a section of its own, and every
// value of the other sections must read as before.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/TemporaryFiles.h"
#include "support/tutils/files/IniFile.h"

namespace {

constexpr const char* kProbeSection = "ostra fuzzer probe";
constexpr int32_t kListSize = 1 << 20;
// Every lookup reads the whole file again, so a file of thousands of lines would take minutes:
// the walk stops after this many sections, and this many keys of each.
constexpr size_t kMaxNames = 64;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ini fuzzer: %s\n", what);
    std::abort();
}

std::string g_path;
std::vector<char> g_buffer(kListSize);

// The names of a listing: each followed by a zero, the list ended by one more.
std::vector<std::string> listed(int32_t length) {
    std::vector<std::string> names;
    for (int32_t at = 0; at < length;) {
        std::string name(g_buffer.data() + at);
        at += int32_t(name.size()) + 1;
        names.push_back(std::move(name));
        if (names.size() == kMaxNames) break;
    }
    return names;
}

// Every section, its keys and their values, as one text.
std::string everything() {
    std::string out;
    for (const std::string& section :
         listed(readIniString(g_path.c_str(), nullptr, nullptr, nullptr, g_buffer.data(), kListSize))) {
        out += "[" + section + "]\n";
        for (const std::string& key :
             listed(readIniString(g_path.c_str(), section.c_str(), nullptr, nullptr, g_buffer.data(), kListSize))) {
            int32_t n =
                readIniString(g_path.c_str(), section.c_str(), key.c_str(), "(none)", g_buffer.data(), kListSize);
            out += key + "=" + std::string(g_buffer.data(), size_t(n > 0 ? n - 1 : 0)) + "\n";
        }
    }
    return out;
}

void removeScratch() { std::remove(g_path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!host::createTemporaryFile(host::temporaryDirectory() + "ostra-fuzz-", ".ini", g_path).ok())
        fail("cannot create a scratch file");
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kListSize / 4) return 0;
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) fail("cannot write the scratch file");
    }
    const std::string before = everything();
    // A section of the probe's name, in any case, would take the new key.
    std::string folded = before;
    for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (folded.find("[" + std::string(kProbeSection) + "]") != std::string::npos) return 0;
    // A file that cannot be read (one with a zero byte) is refused, and is not looked at further.
    if (!writeIniValue(g_path.c_str(), kProbeSection, "key", "value", nullptr)) return 0;
    std::string after = everything();
    // The new section comes last, where a listing cut at kMaxNames sections does not reach.
    const std::string added = "[" + std::string(kProbeSection) + "]\nkey=value\n";
    if (after.size() >= added.size() && after.compare(after.size() - added.size(), added.size(), added) == 0)
        after.resize(after.size() - added.size());
    if (after != before) fail("a rewrite changed another value");
    char value[16];
    if (readIniString(g_path.c_str(), kProbeSection, "key", nullptr, value, sizeof value) != 6 ||
        std::string(value) != "value")
        fail("the new key does not read back");
    return 0;
}
