// A whole file into memory, as the loader of the install description and the payload reader
// take it, beside the plain system reads of the same file into one buffer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "host/File.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

constexpr size_t kFileSize = size_t(256) << 20;

const std::string& scratchFile() {
    static const std::string path = [] {
        std::string file = bench::scratchPath("readfile");
        std::vector<char> data(kFileSize, 'p');
        std::ofstream(file, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        return file;
    }();
    return path;
}

void readFileBuf(benchmark::State& state) {
    const std::string& path = scratchFile();
    for (auto _ : state) {
        char* buffer = nullptr;
        int64_t size = 0;
        ScopedErrorChain error;
        InstallerFileUtils::readFileBuf(error.out(), path.c_str(), &size, &buffer);
        if (error || size != int64_t(kFileSize)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
        heapFree(buffer);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFileSize));
}
BENCHMARK(readFileBuf)->Unit(benchmark::kMillisecond);

// The floor: one allocation and the host's read of the whole file into it.
void plainRead(benchmark::State& state) {
    const std::string& path = scratchFile();
    for (auto _ : state) {
        host::File file;
        char* buffer = static_cast<char*>(heapAllocate(kFileSize + 1));
        size_t done = 0;
        if (!file.open(path, host::kAccessRead, host::Disposition::OpenExisting).ok() ||
            !file.read(buffer, kFileSize, done).ok() || done != kFileSize)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
        heapFree(buffer);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFileSize));
}
BENCHMARK(plainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(scratchFile());
    return 0;
}
