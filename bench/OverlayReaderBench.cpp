// Taking 10,000 small files out of a per-file product blob by alias, as an installation does,
// timed beside a plain loop of zlib uncompress calls over the same streams in the same run.
// The payload is made here in the overlay layout: the 72-byte header, no installer files, and
// a chain of 616-byte file headers each followed by its zlib stream (level 6).
//
//     overlay_reader_bench [files = 10000] [rounds = 9]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "launcher/payload/DecompressManager.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

namespace Format = OverlayFormat;

void put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Random {
    uint64_t state;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

// Small files of an installation: scripts and documents, configuration, small binaries.
std::string makeFile(Random& random) {
    static const char* const kWords[] = {"install", "the",     "file",     "of",      "directory", "value", "and",
                                         "product", "version", "registry", "user",    "system",    "path",  "for",
                                         "error",   "service", "update",   "license", "option",    "data"};
    size_t size = 256 + random.below(7 * 1024);
    std::string file;
    file.reserve(size);
    if (random.below(4) == 0) {
        while (file.size() < size) {
            file += static_cast<char>(0x40 + random.below(8));
            file += static_cast<char>(random.next() >> 56);
        }
    } else {
        while (file.size() < size) {
            file += kWords[random.below(sizeof(kWords) / sizeof(kWords[0]))];
            file += random.below(10) == 0 ? '\n' : ' ';
        }
    }
    file.resize(size);
    return file;
}

struct Payload {
    std::vector<std::string> aliases;
    std::vector<std::string> files;
    std::vector<std::vector<uint8_t>> streams;
    std::vector<uint8_t> bytes;
};

Payload makePayload(int count) {
    Payload p;
    Random random{0x9E3779B97F4A7C15ULL};
    std::vector<uint8_t> chain;
    for (int i = 0; i < count; ++i) {
        p.aliases.push_back("program\\module" + std::to_string(i / 100) + "\\file" + std::to_string(i) + ".dat");
        p.files.push_back(makeFile(random));
        const std::string& file = p.files.back();
        uLongf length = compressBound(static_cast<uLong>(file.size()));
        std::vector<uint8_t> stream(length);
        if (compress2(stream.data(), &length, reinterpret_cast<const Bytef*>(file.data()),
                      static_cast<uLong>(file.size()), 6) != Z_OK) {
            std::fprintf(stderr, "compress2 failed\n");
            std::exit(1);
        }
        stream.resize(length);
        size_t header = chain.size();
        chain.resize(header + Format::kFileHeaderSize, 0);
        put(chain, header + Format::kTagField, Format::kFileTag, 4);
        put(chain, header + Format::kUncompressedSizeField, file.size(), 8);
        put(chain, header + Format::kStoredSizeField, stream.size(), 8);
        std::memcpy(&chain[header + Format::kSourceNameField], p.aliases.back().data(), p.aliases.back().size());
        std::memcpy(&chain[header + Format::kAliasField], p.aliases.back().data(), p.aliases.back().size());
        chain.insert(chain.end(), stream.begin(), stream.end());
        p.streams.push_back(std::move(stream));
    }
    size_t end = chain.size();
    chain.resize(end + Format::kFileHeaderSize, 0);
    put(chain, end, Format::kEndTag, 4);

    p.bytes.assign(Format::kHeaderSize, 0);
    for (int i = 0; i < 3; ++i) put(p.bytes, Format::kControlField + 4 * i, Format::kControlValues[i], 4);
    put(p.bytes, Format::kProductSizeField, chain.size(), 8);
    put(p.bytes, Format::kProductCountField, static_cast<uint64_t>(count), 4);
    put(p.bytes, Format::kFlagsField, Format::kSizesPresentFlag, 4);
    p.bytes.insert(p.bytes.end(), chain.begin(), chain.end());
    return p;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void fail(const char* what, const ErrorChain* error) {
    std::fprintf(stderr, "%s: %s\n", what, error != nullptr ? error->message : "wrong content");
    std::exit(1);
}

// What an installation does with each file: ask for it by alias, get a new buffer, let it go.
double manager(DecompressManager& m, const Payload& p, bool check) {
    Clock::time_point start = Clock::now();
    ScopedErrorChain error;
    for (size_t i = 0; i < p.aliases.size(); ++i) {
        uint8_t* buffer = nullptr;
        int64_t size = 0;
        m.decompressFile(error.out(), p.aliases[i].c_str(), &size, &buffer, nullptr);
        if (error) fail("decompressFile", error.get());
        if (check && (size != static_cast<int64_t>(p.files[i].size()) ||
                      std::memcmp(buffer, p.files[i].data(), p.files[i].size()) != 0)) {
            fail("decompressFile", nullptr);
        }
        heapFree(buffer);
    }
    return seconds(start);
}

// The same streams through uncompress with nothing else: a buffer of the recorded size per
// file, or one buffer for all of them.
double plainZlib(const Payload& p, uint8_t* reused) {
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < p.streams.size(); ++i) {
        uLongf length = static_cast<uLongf>(p.files[i].size());
        uint8_t* out = reused != nullptr ? reused : static_cast<uint8_t*>(heapAllocate(length + 1));
        if (uncompress(out, &length, p.streams[i].data(), static_cast<uLong>(p.streams[i].size())) != Z_OK) {
            fail("uncompress", nullptr);
        }
        if (reused == nullptr) heapFree(out);
    }
    return seconds(start);
}

double best(std::vector<double> times) {
    return *std::min_element(times.begin(), times.end());
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    if (count < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [files] [rounds]\n", argv[0]);
        return 2;
    }
    Payload p = makePayload(count);
    size_t total = 0;
    for (const std::string& f : p.files) total += f.size();
    double mb = static_cast<double>(total) / 1e6;

    std::random_device rd;
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("ostra-overlay-bench-" + std::to_string(rd()));
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    Clock::time_point loadStart = Clock::now();
    DecompressManager m;
    ScopedErrorChain error;
    m.init(error.out(), path.c_str(), 0, DecompressManager::kRequestProductFiles);
    double load = seconds(loadStart);
    std::filesystem::remove(path);
    if (error) fail("init", error.get());
    std::printf("payload: %d files, %.1f MB of content in %.1f MB of blob; loaded (read + %d headers) in %.1f ms\n",
                count, mb, static_cast<double>(m.productFiles().blobSize) / 1e6, m.productFiles().entries.count(),
                load * 1e3);

    manager(m, p, true);
    std::vector<uint8_t> reused(8 * 1024 + 1);
    std::vector<double> managerTimes, plainTimes, reusedTimes;
    for (int round = 0; round < rounds; ++round) {
        // Alternating the order keeps a drift of the machine from favouring one side.
        if (round % 2 == 0) {
            managerTimes.push_back(manager(m, p, false));
            plainTimes.push_back(plainZlib(p, nullptr));
        } else {
            plainTimes.push_back(plainZlib(p, nullptr));
            managerTimes.push_back(manager(m, p, false));
        }
        reusedTimes.push_back(plainZlib(p, reused.data()));
    }
    std::printf("%-46s best %7.1f MB/s   median %7.1f MB/s\n", "plain zlib uncompress loop (buffer per file):",
                mb / best(plainTimes), mb / median(plainTimes));
    std::printf("%-46s best %7.1f MB/s   median %7.1f MB/s\n", "DecompressManager::decompressFile by alias:",
                mb / best(managerTimes), mb / median(managerTimes));
    std::printf("%-46s best %7.1f MB/s   median %7.1f MB/s\n", "plain loop, one reused buffer:",
                mb / best(reusedTimes), mb / median(reusedTimes));
    std::printf("ratio decompressFile / plain zlib: best %.3f   median %.3f   (%d rounds, MB = 10^6 bytes)\n",
                best(plainTimes) / best(managerTimes), median(plainTimes) / median(managerTimes), rounds);
    return 0;
}
