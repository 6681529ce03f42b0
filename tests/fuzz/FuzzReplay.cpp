// The main of a fuzz target built without libFuzzer: passes every file named on the command
// line, and every file of every folder named there, to the target's entry function, so that
// the normal build replays the seed corpora and keeps the targets building. A finding ends the
// program as it ends the fuzzer. With --stack=<bytes> first, every input runs on a thread of
// that stack size, which shows that no input recurses deeply.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/Thread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

constexpr const char* kStackOption = "--stack=";

// Runs the entry function on the bytes, on a thread of the stack size when it is not 0.
bool replay(const std::vector<uint8_t>& bytes, size_t stackSize) {
    if (stackSize == 0) {
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        return true;
    }
    host::Thread thread;
    host::Result started = thread.start([&] { LLVMFuzzerTestOneInput(bytes.data(), bytes.size()); }, stackSize);
    if (!started.ok()) {
        std::fprintf(stderr, "cannot start a thread: %s\n", started.message.c_str());
        return false;
    }
    return thread.join().ok();
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    size_t stackSize = 0;
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], kStackOption, std::strlen(kStackOption)) == 0) {
        stackSize = std::strtoull(argv[1] + std::strlen(kStackOption), nullptr, 10);
        first = 2;
    }
    std::vector<fs::path> inputs;
    for (int i = first; i < argc; ++i) {
        if (fs::is_directory(argv[i])) {
            for (const auto& entry : fs::directory_iterator(argv[i]))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        // Read in one block: the deep-nesting inputs are tens of megabytes.
        std::vector<uint8_t> bytes(static_cast<size_t>(fs::file_size(input)));
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        std::printf("%s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stdout);
        if (!replay(bytes, stackSize)) return 1;
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
