// Payload-sized transfers through the streams, and the cost of a log line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/CopyStream.h"
#include "support/streams/PBufStream.h"
#include "support/streams/PFileStream.h"

namespace {

using bench::scratchPath;

// Memory into a file: what writing an inflated payload file costs beyond the disk.
void copyMemoryToFile(benchmark::State& state) {
    std::vector<char> data(size_t(64) << 20, 'p');
    const std::string path = scratchPath("copy");
    for (auto _ : state) {
        PBufStream source;
        source.Attach(data.data(), int32_t(data.size()));
        PFileStream destination;
        ScopedErrorChain error;
        destination.Create(error.out(), path.c_str(), 0);
        int64_t read = 0;
        int64_t written = 0;
        copyStream(error.out(), &destination, &source, int64_t(data.size()), &read, &written,
                   int32_t(state.range(0)));
        if (error || written != int64_t(data.size())) state.SkipWithError("copy failed");
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(copyMemoryToFile)->Arg(0)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

// A counted, stamped line into a log file.
void logLine(benchmark::State& state) {
    const std::string path = scratchPath("log");
    PFileConsole console;
    ScopedErrorChain error;
    console.Open(error.out(), path.c_str(), 0);
    for (auto _ : state) console.Printf("Setting dialog \"%s\" (%d, %d)", "Welcome", 1, -1);
    console.Close(error.out());
    std::filesystem::remove(path);
}
BENCHMARK(logLine);

// A console without a file: the price of logging while the debug log is off.
void logLineWithoutFile(benchmark::State& state) {
    PFileConsole console;
    console.flags = int32_t(state.range(0));
    for (auto _ : state) console.Printf("Setting dialog \"%s\" (%d, %d)", "Welcome", 1, -1);
}
BENCHMARK(logLineWithoutFile)->Arg(PConsole::kDefaultFlags)->Arg(PConsole::kLineCounter);

}  // namespace

BENCHMARK_MAIN();
