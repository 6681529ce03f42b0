// Expansion of a solid archive of about 200 MB of mixed product data, timed beside plain loops
// of zlib's uncompress and of libdeflate over the same stripes in the same run; the ratio is
// taken to the zlib loop. The archive is made here in
// the packer's layout: a chain of 616-byte file headers and plain file bytes, cut into
// near-equal stripes of about 4 MiB, each compressed at level 6, the streams back to back
// behind the descriptor table.
//
//     solid_decompressor_bench [expanded megabytes = 200] [rounds = 7]
#include <zlib.h>


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PayloadChain.h"
#include "bench/common/PlainInflater.h"
#include "bench/common/ProductData.h"
#include "host/HeapRetention.h"
#include "payload/LittleEndian.h"
#include "payload/SolidDecompressor.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

namespace Format = SolidArchiveFormat;

using bench::Clock;
using Random = bench::XorShift;

constexpr size_t kStripeBytes = size_t{4} << 20;
constexpr int kLevel = 6;

std::vector<uint8_t> makeChain(size_t target) {
    std::vector<uint8_t> chain;
    chain.reserve(target + (size_t{8} << 20));
    Random random{0x2545F4914F6CDD1DULL};
    for (int index = 0; chain.size() < target; ++index) {
        size_t size = std::min<size_t>(4096 + random.below(4u << 20), target - chain.size());
        bench::appendFileHeader(chain, "data\\file" + std::to_string(index) + ".bin", size, size);
        bench::appendMixed(chain, size, random);
    }
    bench::appendEndHeader(chain);
    return chain;
}

struct Archive {
    std::vector<uint8_t> bytes;
    std::vector<StripeDescriptor> stripes;
};

Archive makeArchive(const std::vector<uint8_t>& chain) {
    size_t count = std::min<size_t>(Format::kMaxStripes, (chain.size() + kStripeBytes - 1) / kStripeBytes);
    std::vector<std::vector<uint8_t>> streams(count);
    std::vector<StripeDescriptor> stripes(count);
    size_t base = chain.size() / count;
    size_t longer = chain.size() % count;
    int64_t offset = 0;
    for (size_t k = 0; k < count; ++k) {
        stripes[k].uncompressedOffset = offset;
        stripes[k].uncompressedSize = static_cast<int64_t>(base + (k < longer ? 1 : 0));
        offset += stripes[k].uncompressedSize;
    }
    unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (size_t k = w; k < count; k += workers) {
                uLongf length = compressBound(static_cast<uLong>(stripes[k].uncompressedSize));
                streams[k].resize(length);
                if (compress2(streams[k].data(), &length, &chain[stripes[k].uncompressedOffset],
                              static_cast<uLong>(stripes[k].uncompressedSize), kLevel) != Z_OK) {
                    bench::fail("compress2 failed");
                }
                streams[k].resize(length);
            }
        });
    }
    for (std::thread& t : threads) t.join();

    Archive archive;
    int64_t position = Format::kHeaderSize + Format::kDescriptorSize * static_cast<int64_t>(count);
    archive.bytes.resize(static_cast<size_t>(position), 0);
    std::memcpy(&archive.bytes[Format::kNameOffset], Format::kName, sizeof(Format::kName));
    encodeU32(&archive.bytes[Format::kVersionOffset], static_cast<uint32_t>(Format::kVersion));
    encodeU32(&archive.bytes[Format::kMagicOffset], Format::kMagic);
    encodeU32(&archive.bytes[Format::kCountOffset], static_cast<uint32_t>(count));
    for (size_t k = 0; k < count; ++k) {
        stripes[k].compressedOffset = position;
        stripes[k].compressedSize = static_cast<int64_t>(streams[k].size());
        position += stripes[k].compressedSize;
        size_t at = static_cast<size_t>(Format::kHeaderSize + Format::kDescriptorSize * static_cast<int64_t>(k));
        uint8_t* descriptor = &archive.bytes[at];
        encodeU64(descriptor + Format::kUncompressedOffsetField, static_cast<uint64_t>(stripes[k].uncompressedOffset));
        encodeU64(descriptor + Format::kUncompressedSizeField, static_cast<uint64_t>(stripes[k].uncompressedSize));
        encodeU64(descriptor + Format::kCompressedOffsetField, static_cast<uint64_t>(stripes[k].compressedOffset));
        encodeU64(descriptor + Format::kCompressedSizeField, static_cast<uint64_t>(stripes[k].compressedSize));
    }
    for (const std::vector<uint8_t>& stream : streams)
        archive.bytes.insert(archive.bytes.end(), stream.begin(), stream.end());
    archive.stripes = std::move(stripes);
    return archive;
}

// What the decompressor does, minus its checks: one buffer of the final size and a library
// call per stripe.
double plainLoop(bench::Library library, const Archive& archive, int64_t total, std::vector<uint8_t>* copy) {
    Clock::time_point start = Clock::now();
    bench::PlainInflater inflater(library);
    uint8_t* output = static_cast<uint8_t*>(heapAllocate(static_cast<size_t>(total)));
    for (const StripeDescriptor& s : archive.stripes) {
        size_t length = 0;
        if (!inflater.inflate(output + s.uncompressedOffset, static_cast<size_t>(s.uncompressedSize),
                              archive.bytes.data() + s.compressedOffset, static_cast<size_t>(s.compressedSize),
                              &length) ||
            length != static_cast<size_t>(s.uncompressedSize)) {
            bench::fail("plain inflation failed");
        }
    }
    double elapsed = bench::secondsSince(start);
    if (copy != nullptr) copy->assign(output, output + total);
    heapFree(output);
    return elapsed;
}

double solid(const Archive& archive, std::vector<uint8_t>* copy) {
    Clock::time_point start = Clock::now();
    SolidDecompressor* decompressor =
        createSolidDecompressor(archive.bytes.data(), static_cast<int64_t>(archive.bytes.size()));
    if (decompressor == nullptr) bench::fail("the archive is not taken for solid");
    ScopedErrorChain error;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
    decompressor->decompressData(error.out(), archive.bytes.data(), static_cast<int64_t>(archive.bytes.size()), &buffer,
                                 &size);
    delete decompressor;
    if (error) bench::fail("decompressData failed: %s", error.get()->message);
    double elapsed = bench::secondsSince(start);
    if (copy != nullptr) copy->assign(buffer, buffer + size);
    heapFree(buffer);
    return elapsed;
}

// Rounds of the decompressor beside both plain loops, and the ratio to the zlib loop.
void compare(const char* heading, const Archive& archive, int64_t total, int rounds) {
    using bench::Library;
    std::vector<double> solidTimes, plainTimes, libdeflateTimes;
    for (int round = 0; round < rounds; ++round) {
        // Alternating the order keeps a drift of the machine from favouring one side.
        if (round % 2 == 0) {
            solidTimes.push_back(solid(archive, nullptr));
            plainTimes.push_back(plainLoop(Library::Zlib, archive, total, nullptr));
        } else {
            plainTimes.push_back(plainLoop(Library::Zlib, archive, total, nullptr));
            solidTimes.push_back(solid(archive, nullptr));
        }
        libdeflateTimes.push_back(plainLoop(Library::Libdeflate, archive, total, nullptr));
    }
    double mb = static_cast<double>(total) / 1e6;
    std::printf("%s:\n", heading);
    bench::printRates(44, "  plain zlib uncompress loop:", mb, plainTimes);
    bench::printRates(44, "  plain libdeflate loop:", mb, libdeflateTimes);
    bench::printRates(44, "  createSolidDecompressor + decompressData:", mb, solidTimes);
    bench::printRatio("solid / plain zlib", plainTimes, solidTimes,
                      "   (" + std::to_string(rounds) + " rounds, MB = 10^6 bytes)");
}

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (megabytes == 0 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [expanded megabytes] [rounds]\n", argv[0]);
        return 2;
    }

    Clock::time_point start = Clock::now();
    std::vector<uint8_t> chain = makeChain(megabytes * 1000000);
    Archive archive = makeArchive(chain);
    int64_t total = static_cast<int64_t>(chain.size());
    double mb = static_cast<double>(total) / 1e6;
    std::printf("archive: %.1f MB expanded, %zu stripes, %.1f MB stored (%.2f : 1), made in %.1f s\n", mb,
                archive.stripes.size(), static_cast<double>(archive.bytes.size()) / 1e6,
                static_cast<double>(total) / static_cast<double>(archive.bytes.size()), bench::secondsSince(start));

    // Both give the chain back, byte for byte, before anything is timed.
    std::vector<uint8_t> check;
    solid(archive, &check);
    if (check != chain) bench::fail("the solid expansion differs from the chain");
    for (bench::Library library : {bench::Library::Zlib, bench::Library::Libdeflate}) {
        plainLoop(library, archive, total, &check);
        if (check != chain) bench::fail("a plain expansion differs from the chain");
    }
    check = std::vector<uint8_t>();

    // First as an installation meets it, every output buffer in memory the process never had;
    // then with the heap keeping what it frees, so that each buffer comes from memory that is
    // already mapped and the rounds time the inflation alone. On a virtual machine the first
    // touch of fresh memory can cost more than the inflation, and the same for both sides.
    compare("fresh memory (each output newly mapped, as in a first expansion)", archive, total, rounds);
    if (!host::retainFreedHeapMemory()) bench::fail("the heap cannot be told to keep freed memory");
    compare("mapped memory (each output from memory the heap holds)", archive, total, rounds);
    return 0;
}
