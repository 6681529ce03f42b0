// Taking 10,000 small files out of a per-file product blob by alias, as an installation does,
// timed beside plain loops of zlib's uncompress and of libdeflate over the same streams in the
// same run; the ratio is taken to the zlib loop.
// The payload is made here in the overlay layout: the 72-byte header, no installer files, and
// a chain of 616-byte file headers each followed by its zlib stream (level 6).
//
//     overlay_reader_bench [files = 10000] [rounds = 9]
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PayloadChain.h"
#include "bench/common/PlainInflater.h"
#include "payload/DecompressManager.h"
#include "payload/LittleEndian.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

namespace Format = OverlayFormat;

using bench::Clock;
using Random = bench::XorShift;

// Small files of an installation: scripts and documents, configuration, small binaries.
std::string makeFile(Random& random) {
    static const char* const kWords[] = {"install", "the",     "file",     "of",      "directory", "value", "and",
                                         "product", "version", "registry", "user",    "system",    "path",  "for",
                                         "error",   "service", "update",   "license", "option",    "data"};
    // The size runs from 256 up to 7423 bytes, given that below(n) stays under n, as its use as an
    // index into kWords requires. The reused buffer in main is sized for this range, so a larger
    // limit here needs a larger buffer there.
    size_t size = 256 + random.below(7 * 1024);
    std::string file;
    file.reserve(size);
    // About one file in four stands in for a binary: bytes drawn from the eight values 0x40 to
    // 0x47 alternate with the top byte of a random number, so half of the content barely
    // compresses. The rest are word lists, which compress well.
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
    // Both loops append whole pairs or words and can overshoot. A binary of 257 bytes, for
    // example, grows to 258 and loses its last byte here.
    file.resize(size);
    return file;
}

// The first three vectors run in parallel: index i is the same file as alias, plain content and
// zlib stream. The last one is the complete blob as it is written to disk.
struct Payload {
    std::vector<std::string> aliases;
    std::vector<std::string> files;
    std::vector<std::vector<uint8_t>> streams;
    std::vector<uint8_t> bytes;
};

Payload makePayload(int count) {
    Payload p;
    // The fixed seed makes the same files for a given count, so results of separate runs can be
    // compared.
    Random random{0x9E3779B97F4A7C15ULL};
    std::vector<uint8_t> chain;
    for (int i = 0; i < count; ++i) {
        p.aliases.push_back("program\\module" + std::to_string(i / 100) + "\\file" + std::to_string(i) + ".dat");
        p.files.push_back(makeFile(random));
        const std::string& file = p.files.back();
        // The length goes in as the worst-case capacity and comes back as the number of bytes
        // written. The stream is cut to it before the header records its size.
        uLongf length = compressBound(static_cast<uLong>(file.size()));
        std::vector<uint8_t> stream(length);
        if (compress2(stream.data(), &length, reinterpret_cast<const Bytef*>(file.data()),
                      static_cast<uLong>(file.size()), 6) != Z_OK) {
            bench::fail("compress2 failed");
        }
        stream.resize(length);
        bench::appendFileHeader(chain, p.aliases.back(), file.size(), stream.size());
        chain.insert(chain.end(), stream.begin(), stream.end());
        // The stream is moved only after its bytes were copied into the chain, as the move empties
        // it.
        p.streams.push_back(std::move(stream));
    }
    bench::appendEndHeader(chain);

    p.bytes.assign(Format::kHeaderSize, 0);
    for (int i = 0; i < 3; ++i) encodeU32(&p.bytes[Format::kControlField + 4 * i], Format::kControlValues[i]);
    // The product size covers the headers, the streams and the end header, so it can be taken only
    // once the chain is closed.
    encodeU64(&p.bytes[Format::kProductSizeField], chain.size());
    encodeU32(&p.bytes[Format::kProductCountField], static_cast<uint32_t>(count));
    encodeU32(&p.bytes[Format::kFlagsField], Format::kSizesPresentFlag);
    p.bytes.insert(p.bytes.end(), chain.begin(), chain.end());
    return p;
}

// A null error means that no call reported a failure but the bytes did not match.
void fail(const char* what, const ErrorChain* error) {
    bench::fail("%s: %s", what, error != nullptr ? error->message : "wrong content");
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
        // The sizes are compared first, so that memcmp runs only when the buffer is as long as the
        // expected content.
        if (check && (size != static_cast<int64_t>(p.files[i].size()) ||
                      std::memcmp(buffer, p.files[i].data(), p.files[i].size()) != 0)) {
            fail("decompressFile", nullptr);
        }
        heapFree(buffer);
    }
    return bench::secondsSince(start);
}

// The same streams through one library call each with nothing else: a buffer of the recorded
// size per file, or one buffer for all of them.
double plainLoop(bench::Library library, const Payload& p, uint8_t* reused) {
    // The clock starts before the inflater is made, so its set-up counts towards the loop's time.
    Clock::time_point start = Clock::now();
    bench::PlainInflater inflater(library);
    for (size_t i = 0; i < p.streams.size(); ++i) {
        size_t length = p.files[i].size();
        // A reused buffer is overwritten by each file in turn and must hold the largest one.
        // Without it, each file gets its own allocation, released below, to match what the manager
        // loop pays.
        uint8_t* out = reused != nullptr ? reused : static_cast<uint8_t*>(heapAllocate(length + 1));
        if (!inflater.inflate(out, length, p.streams[i].data(), p.streams[i].size(), &length)) {
            fail("plain inflation", nullptr);
        }
        if (reused == nullptr) heapFree(out);
    }
    return bench::secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 and ends in the usage message.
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

    std::string path = bench::scratchPath("overlay");
    {
        // The scope closes the stream, and so flushes it, before init opens the same path.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
        if (!out) bench::fail("cannot write %s", path.c_str());
    }

    Clock::time_point loadStart = Clock::now();
    DecompressManager m;
    ScopedErrorChain error;
    m.init(error.out(), path.c_str(), 0, DecompressManager::kRequestProductFiles);
    double load = bench::secondsSince(loadStart);
    // Removing the file ahead of the error test leaves nothing behind when init fails.
    std::filesystem::remove(path);
    if (error) fail("init", error.get());
    std::printf("payload: %d files, %.1f MB of content in %.1f MB of blob; loaded (read + %d headers) in %.1f ms\n",
                count, mb, static_cast<double>(m.productFiles().blobSize) / 1e6, m.productFiles().entries.count(),
                load * 1e3);

    // This pass compares every file's content and its time is dropped, so the timed rounds can
    // skip the comparison.
    manager(m, p, true);
    // The 8193 bytes exceed the largest file makeFile produces, 7423 bytes.
    std::vector<uint8_t> reused(8 * 1024 + 1);
    using bench::Library;
    std::vector<double> managerTimes, plainTimes, libdeflateTimes, reusedTimes, reusedLibdeflateTimes;
    for (int round = 0; round < rounds; ++round) {
        // Alternating the order keeps a drift of the machine from favouring one side.
        if (round % 2 == 0) {
            managerTimes.push_back(manager(m, p, false));
            plainTimes.push_back(plainLoop(Library::Zlib, p, nullptr));
        } else {
            plainTimes.push_back(plainLoop(Library::Zlib, p, nullptr));
            managerTimes.push_back(manager(m, p, false));
        }
        // These three keep a fixed place after the alternating pair, because the ratio printed at
        // the end uses only that pair.
        libdeflateTimes.push_back(plainLoop(Library::Libdeflate, p, nullptr));
        reusedTimes.push_back(plainLoop(Library::Zlib, p, reused.data()));
        reusedLibdeflateTimes.push_back(plainLoop(Library::Libdeflate, p, reused.data()));
    }
    bench::printRates(50, "plain zlib uncompress loop (buffer per file):", mb, plainTimes);
    bench::printRates(50, "plain libdeflate loop (buffer per file):", mb, libdeflateTimes);
    bench::printRates(50, "DecompressManager::decompressFile by alias:", mb, managerTimes);
    bench::printRates(50, "plain zlib loop, one reused buffer:", mb, reusedTimes);
    bench::printRates(50, "plain libdeflate loop, one reused buffer:", mb, reusedLibdeflateTimes);
    bench::printRatio("decompressFile / plain zlib", plainTimes, managerTimes,
                      "   (" + std::to_string(rounds) + " rounds, MB = 10^6 bytes)");
    return 0;
}
