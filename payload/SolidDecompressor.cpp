#include "payload/SolidDecompressor.h"

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#include "payload/LittleEndian.h"
#include "payload/ZlibLimits.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/tutils/threads/ThreadManager.h"

namespace {

// What the expansion threads' blocks for the streams they read may hold together.
constexpr int64_t kThreadStreamsBound = int64_t{32} << 20;

namespace Solid = SolidArchiveFormat;

const char* const kDecompressDataLocation = "ZlibSolidDecompressor::decompressData";
const char* const kStripedLocation = "StripedSolidDecompressor::stripedDecompressData";

constexpr int32_t kErrorShortHeader = -11;
constexpr int32_t kErrorInvalidHeader = -21;
constexpr int32_t kErrorOffsetInHeader = -22;
constexpr int32_t kErrorNegativeOffset = -23;
constexpr int32_t kErrorOverlap = -24;
constexpr int32_t kErrorSizeMismatch = -25;
constexpr int32_t kErrorAllocation = -26;
constexpr int32_t kErrorSeek = -27;
constexpr int32_t kErrorRead = -28;
constexpr int32_t kErrorUncompress = -29;
constexpr int32_t kErrorStripeRange = -30;
constexpr int32_t kErrorStripeRatio = -31;
// The archive reader's own codes, quoted inside the seek and read messages.
constexpr int32_t kReaderSeekFailed = -12;
constexpr int32_t kReaderShortRead = -11;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// The executable carries this text for the tools that inspect it; nothing in the program reads
// the variable, whose store keeps the text from being dropped as unused.
const char* volatile g_solidSizeCapability = nullptr;

// [a, a + n) and [b, b + m); the sums cannot overflow once the stripe ranges are checked.
bool rangesOverlap(int64_t a, int64_t n, int64_t b, int64_t m) {
    return (b <= a && a < b + m) || (b < a + n && a + n <= b + m) || (a <= b && b < a + n) ||
           (a < b + m && b + m <= a + n);
}

bool sizeInRange(int64_t size) {
    return size >= 0 && size <= Solid::kMaxStripeBytes;
}

// A stripe whose size does not fit zlib's lengths, or whose range end does not fit 64 bits, is
// refused before any other check sums its fields.
bool stripeFieldsInRange(const StripeDescriptor& s) {
    return sizeInRange(s.uncompressedSize) && sizeInRange(s.compressedSize) &&
           s.uncompressedOffset <= kInt64Max - s.uncompressedSize && s.compressedOffset <= kInt64Max - s.compressedSize;
}

StripeDescriptor decodeDescriptor(const uint8_t* bytes) {
    StripeDescriptor s;
    s.uncompressedOffset = decodeI64(bytes + Solid::kUncompressedOffsetField);
    s.uncompressedSize = decodeI64(bytes + Solid::kUncompressedSizeField);
    s.compressedOffset = decodeI64(bytes + Solid::kCompressedOffsetField);
    s.compressedSize = decodeI64(bytes + Solid::kCompressedSizeField);
    return s;
}

// The checks of the descriptors alone: ranges, offsets, overlaps. True when they pass.
bool validateStripes(ErrorChain** error, const StripeDescriptor* stripes, int32_t count, int64_t headerTotal) {
    for (int32_t i = 0; i < count; ++i) {
        const StripeDescriptor& s = stripes[i];
        if (!stripeFieldsInRange(s)) {
            makeError(error, kStripedLocation, kErrorStripeRange,
                      "Stripe offset/size out of range (corrupted header - %d: uncompressed %lld + %lld, "
                      "compressed %lld + %lld)",
                      i, static_cast<long long>(s.uncompressedOffset), static_cast<long long>(s.uncompressedSize),
                      static_cast<long long>(s.compressedOffset), static_cast<long long>(s.compressedSize));
            return false;
        }
        // Checked before anything is summed or allocated: otherwise a few bytes of archive
        // could ask for 256 stripes of 4 GiB each.
        if (s.uncompressedSize > maxInflatedSize(s.compressedSize)) {
            makeError(error, kStripedLocation, kErrorStripeRatio,
                      "Stripe announces more data than its stream can hold (corrupted header - %d: %lld from %lld "
                      "bytes)",
                      i, static_cast<long long>(s.uncompressedSize), static_cast<long long>(s.compressedSize));
            return false;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const StripeDescriptor& s = stripes[i];
        if (s.compressedOffset < headerTotal) {
            makeError(error, kStripedLocation, kErrorOffsetInHeader,
                      "Compressed offset is less than total header size (corrupted header - %d)", i);
            return false;
        }
        if (s.uncompressedOffset < 0) {
            makeError(error, kStripedLocation, kErrorNegativeOffset,
                      "Uncompressed offset is negative (corrupted header - %d)", i);
            return false;
        }
        for (int32_t j = i + 1; j < count; ++j) {
            const StripeDescriptor& t = stripes[j];
            if (rangesOverlap(s.compressedOffset, s.compressedSize, t.compressedOffset, t.compressedSize) ||
                rangesOverlap(s.uncompressedOffset, s.uncompressedSize, t.uncompressedOffset, t.uncompressedSize)) {
                makeError(error, kStripedLocation, kErrorOverlap,
                          "Overlapping offset/size ranges (corrupted header - %d %d)", i, j);
                return false;
            }
        }
    }
    return true;
}

void reportShortRead(ErrorChain** error, int32_t k, const StripeDescriptor& s, int64_t read) {
    makeError(error, kStripedLocation, kErrorRead,
              "Decompressor (chunk %d): Reading compressed data failed (Error: %d) : (off: %lld, size: %lld, "
              "read: %lld)",
              k, kReaderShortRead, static_cast<long long>(s.compressedOffset),
              static_cast<long long>(s.compressedSize), static_cast<long long>(read));
}

// Every stripe's stream must lie inside the archive. The stripes are visited the way a reader
// walks them, each reached from the end of the one before (the first from the header total),
// so the figures in the messages are those of that walk.
bool locateStreams(ErrorChain** error, const StripeDescriptor* stripes, int32_t count, int64_t headerTotal,
                   int64_t archiveSize) {
    int64_t position = headerTotal;
    for (int32_t k = 0; k < count; ++k) {
        const StripeDescriptor& s = stripes[k];
        int64_t distance = s.compressedOffset - position;
        if (s.compressedOffset < 0 || s.compressedOffset > archiveSize) {
            makeError(error, kStripedLocation, kErrorSeek,
                      "Decompressor (chunk %d): Seeking compressed offset failed (Error: %d) : (off: %lld)", k,
                      kReaderSeekFailed, static_cast<long long>(distance));
            return false;
        }
        int64_t available = archiveSize - s.compressedOffset;
        int64_t read = s.compressedSize < available ? s.compressedSize : available;
        if (read < s.compressedSize) {
            reportShortRead(error, k, s, read);
            return false;
        }
        position = s.compressedOffset + read;
    }
    return true;
}

}  // namespace

ArchiveReader::~ArchiveReader() = default;

const uint8_t* MemoryArchiveReader::read(int64_t offset, int64_t size, uint8_t*, int64_t* got) {
    int64_t available = offset < size_ ? size_ - offset : 0;
    *got = size < available ? size : available;
    return archive_ != nullptr && offset <= size_ ? archive_ + offset : nullptr;
}

SolidDecompressor::~SolidDecompressor() = default;

void SolidDecompressor::setExpansionThreads(int32_t) {}

void StripedSolidDecompressor::setExpansionThreads(int32_t threads) {
    expansionThreads_ = threads < 1 ? 1 : threads > Solid::kMaxStripes ? Solid::kMaxStripes : threads;
}

bool StripedSolidDecompressor::uncompressOn(FastInflater&, uint8_t*, uint32_t*, const uint8_t*, uint32_t, int32_t*) {
    return false;
}

// What became of one stripe on an expansion thread: whether a thread took it, and what its read
// and its inflation gave.
struct StripedSolidDecompressor::StripeOutcome {
    bool done = false;
    bool readFailed = false;
    int64_t read = 0;
    int32_t result = 0;
    uint32_t produced = 0;
};

// The expansion threads' work: the stripes in their order, each taken by the first thread free,
// every thread with its own scratch and fast inflater.
class StripedSolidDecompressor::StripeShare : public TUtils::ParallelProcedure {
public:
    StripeShare(StripedSolidDecompressor& owner, const StripeDescriptor* stripes, int32_t count, ArchiveReader& reader,
                uint8_t* output, int64_t largestStream, StripeOutcome* outcomes)
        : owner_(owner), stripes_(stripes), count_(count), reader_(reader), output_(output),
          largestStream_(largestStream), outcomes_(outcomes) {}

    void run(std::atomic<int32_t>*, std::atomic<int32_t>*, int32_t, int32_t) override {
        HeapBlock<uint8_t> scratch;
        if (reader_.needsScratch()) {
            scratch.reset(static_cast<uint8_t*>(heapAllocate(static_cast<size_t>(largestStream_ > 0 ? largestStream_ : 1))));
            // Without a block of its own this thread takes nothing: what is left is inflated once
            // the threads are done.
            if (scratch == nullptr) return;
        }
        FastInflater own;
        for (int32_t k = next_.fetch_add(1); k < count_; k = next_.fetch_add(1)) {
            const StripeDescriptor& s = stripes_[k];
            StripeOutcome& o = outcomes_[k];
            const uint8_t* source = reader_.read(s.compressedOffset, s.compressedSize, scratch.get(), &o.read);
            if (source == nullptr || o.read < s.compressedSize) {
                o.readFailed = true;
            } else {
                o.produced = static_cast<uint32_t>(s.uncompressedSize);
                if (!owner_.uncompressOn(own, output_ + s.uncompressedOffset, &o.produced, source,
                                         static_cast<uint32_t>(s.compressedSize), &o.result)) {
                    return;
                }
            }
            o.done = true;
        }
    }
    const char* getName() override { return "Solid expansion"; }

private:
    StripedSolidDecompressor& owner_;
    const StripeDescriptor* stripes_;
    int32_t count_;
    ArchiveReader& reader_;
    uint8_t* output_;
    int64_t largestStream_;
    StripeOutcome* outcomes_;
    std::atomic<int32_t> next_{0};
};

void StripedSolidDecompressor::expandOnThreads(const StripeDescriptor* stripes, int32_t count, ArchiveReader& reader,
                                               uint8_t* output, int64_t largestStream, StripeOutcome* outcomes) {
    int32_t n = expansionThreads_ < count ? expansionThreads_ : count;
    // A reader that copies each thread's streams into a block of the thread's own holds one
    // stream a thread beside the caller's: as many threads as keep those blocks within a bound.
    if (reader.needsScratch() && largestStream > 0 && largestStream * n > kThreadStreamsBound) {
        n = static_cast<int32_t>(kThreadStreamsBound / largestStream);
    }
    if (n < 2) return;
    TUtils::ThreadManager* threads = TUtils::createThreadManager();
    if (threads == nullptr) return;
    StripeShare share(*this, stripes, count, reader, output, largestStream, outcomes);
    try {
        (void)threads->runProcedures(n, &share, nullptr, false);
    } catch (...) {
        // No thread or no memory for one: the stripes no thread took are inflated one after the
        // other.
    }
    threads->terminateAll(true);
    TUtils::destroyThreadManager(threads);
}

const char* StripedSolidDecompressor::errorText(int32_t) {
    return nullptr;
}

void StripedSolidDecompressor::stripedDecompressData(ErrorChain** error, const StripeDescriptor* stripes, int32_t count,
                                                     int64_t headerTotal, ArchiveReader& reader, int64_t archiveSize,
                                                     uint8_t** buffer, int64_t* size) {
    ErrorChain::release(error);
    if (!validateStripes(error, stripes, count, headerTotal)) return;

    // The sizes are below 2^32 each and there are at most 256 stripes: neither sum overflows.
    int64_t total = 0;
    int64_t accounted = 0;
    for (int32_t i = 0; i < count; ++i) {
        int64_t end = stripes[i].uncompressedOffset + stripes[i].uncompressedSize;
        if (end > total) total = end;
        accounted += stripes[i].uncompressedSize;
    }
    *size = total;
    // Without overlaps, equal sums mean the stripes cover 0..total without a gap.
    if (accounted != total) {
        makeError(error, kStripedLocation, kErrorSizeMismatch,
                  "Accounted size (%lld) differs from uncompressed size (%lld) as reporterd (corrupted header)",
                  static_cast<long long>(accounted), static_cast<long long>(total));
        return;
    }
    if (!locateStreams(error, stripes, count, headerTotal, archiveSize)) return;

    // Each stream is inflated into its place in the output: one allocation of the final size.
    // A reader in memory hands out the streams where they lie; any other reads each into one
    // scratch block in turn, so that no more than one stripe's stream is held at a time.
    int64_t largestStream = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (stripes[k].compressedSize > largestStream) largestStream = stripes[k].compressedSize;
    }
    HeapBlock<uint8_t> output(static_cast<uint8_t*>(heapAllocate(total > 0 ? static_cast<size_t>(total) : 1)));
    HeapBlock<uint8_t> scratch;
    if (output != nullptr && reader.needsScratch()) {
        scratch.reset(static_cast<uint8_t*>(heapAllocate(largestStream > 0 ? static_cast<size_t>(largestStream) : 1)));
    }
    if (output == nullptr || (reader.needsScratch() && scratch == nullptr)) {
        makeError(error, kStripedLocation, kErrorAllocation,
                  "Failed to allocate memory for the uncompressed cabinet (size: %lld, message: %s)",
                  static_cast<long long>(total), std::strerror(ENOMEM));
        return;
    }
    // On several threads, each stripe into its own place; what they leave is done below in order.
    StripeOutcome outcomes[Solid::kMaxStripes];
    if (expansionThreads_ > 1 && count > 1 && reader.readsConcurrently()) {
        expandOnThreads(stripes, count, reader, output.get(), largestStream, outcomes);
    }
    for (int32_t k = 0; k < count; ++k) {
        const StripeDescriptor& s = stripes[k];
        StripeOutcome& o = outcomes[k];
        if (!o.done) {
            const uint8_t* source = reader.read(s.compressedOffset, s.compressedSize, scratch.get(), &o.read);
            o.readFailed = source == nullptr || o.read < s.compressedSize;
            if (!o.readFailed) {
                o.produced = static_cast<uint32_t>(s.uncompressedSize);
                o.result = uncompress(output.get() + s.uncompressedOffset, &o.produced, source,
                                      static_cast<uint32_t>(s.compressedSize));
            }
        }
        if (o.readFailed) {
            reportShortRead(error, k, s, o.read);
            return;
        }
        const int32_t result = o.result;
        const uint32_t produced = o.produced;
        if (result != 0 || produced != static_cast<uint64_t>(s.uncompressedSize)) {
            const char* text = errorText(result);
            makeError(error, kStripedLocation, kErrorUncompress,
                      "Decompressor (chunk %d) : Uncompressing data failed (size: %lld B; err: %d, msg: %s)", k,
                      static_cast<long long>(s.compressedSize), result, text != nullptr ? text : "<unknown>");
            return;
        }
    }
    *buffer = output.release();
}

void ZlibSolidDecompressor::decompressData(ErrorChain** error, const uint8_t* archive, int64_t archiveSize,
                                           uint8_t** buffer, int64_t* size) {
    ErrorChain::release(error);
    if (archive == nullptr) {
        makeError(error, kDecompressDataLocation, kErrorShortHeader, "Could not read the zlib compression header!");
        return;
    }
    MemoryArchiveReader reader(archive, archiveSize);
    decompressFrom(error, reader, archiveSize, buffer, size);
}

void ZlibSolidDecompressor::decompressFrom(ErrorChain** error, ArchiveReader& reader, int64_t archiveSize,
                                           uint8_t** buffer, int64_t* size) {
    ErrorChain::release(error);
    uint8_t head[Solid::kHeaderSize];
    int64_t got = 0;
    const uint8_t* header =
        archiveSize >= Solid::kHeaderSize ? reader.read(0, Solid::kHeaderSize, head, &got) : nullptr;
    if (header == nullptr || got < Solid::kHeaderSize) {
        makeError(error, kDecompressDataLocation, kErrorShortHeader, "Could not read the zlib compression header!");
        return;
    }
    // The name and the version are the factory's to check; this reader stands on the rest.
    uint32_t magic = decodeU32(header + Solid::kMagicOffset);
    int32_t count = decodeI32(header + Solid::kCountOffset);
    if (magic != Solid::kMagic || count < 1 || count > Solid::kMaxStripes) {
        makeError(error, kDecompressDataLocation, kErrorInvalidHeader, "Invalid zlib compression header!");
        return;
    }
    int64_t headerTotal = Solid::kHeaderSize + Solid::kDescriptorSize * count;
    uint8_t table[Solid::kDescriptorSize * Solid::kMaxStripes];
    const int64_t tableSize = headerTotal - Solid::kHeaderSize;
    const uint8_t* descriptors =
        archiveSize >= headerTotal ? reader.read(Solid::kHeaderSize, tableSize, table, &got) : nullptr;
    if (descriptors == nullptr || got < tableSize) {
        makeError(error, kDecompressDataLocation, kErrorShortHeader, "Could not read the thread number info!");
        return;
    }
    StripeDescriptor stripes[Solid::kMaxStripes];
    for (int32_t i = 0; i < count; ++i) stripes[i] = decodeDescriptor(descriptors + Solid::kDescriptorSize * i);
    stripedDecompressData(error, stripes, count, headerTotal, reader, archiveSize, buffer, size);
}

int32_t ZlibSolidDecompressor::uncompress(uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                                          uint32_t sourceLength) {
    return inflateStripe(fast_, destination, destinationLength, source, sourceLength);
}

bool ZlibSolidDecompressor::uncompressOn(FastInflater& own, uint8_t* destination, uint32_t* destinationLength,
                                         const uint8_t* source, uint32_t sourceLength, int32_t* result) {
    // A subclass's own uncompress is what it means by a stripe's inflation.
    if (typeid(*this) != typeid(ZlibSolidDecompressor)) return false;
    *result = inflateStripe(own, destination, destinationLength, source, sourceLength);
    return true;
}

int32_t ZlibSolidDecompressor::inflateStripe(FastInflater& fast, uint8_t* destination, uint32_t* destinationLength,
                                             const uint8_t* source, uint32_t sourceLength) {
    int64_t produced = 0;
    if (fast.inflate(destination, *destinationLength, source, sourceLength, &produced)) {
        *destinationLength = static_cast<uint32_t>(produced);
        return Z_OK;
    }
    uLongf length = *destinationLength;
    int result = ::uncompress(destination, &length, source, sourceLength);
    *destinationLength = static_cast<uint32_t>(length);
    return result;
}

const char* ZlibSolidDecompressor::errorText(int32_t code) {
    switch (code) {
        case Z_BUF_ERROR:
            return "output buffer is not big enough";
        case Z_MEM_ERROR:
            return "insufficient memory";
        case Z_DATA_ERROR:
            return "corrupted compressed data";
        default:
            return "unknown error";
    }
}

SolidDecompressor* createSolidDecompressor(const uint8_t* archive, int64_t archiveSize) {
    g_solidSizeCapability = "SupportsSolid64bitSizeZlib";
    if (archive == nullptr || archiveSize < Solid::kHeaderSize) return nullptr;
    if (std::memcmp(archive + Solid::kNameOffset, Solid::kName, sizeof(Solid::kName)) != 0) return nullptr;
    if (decodeI32(archive + Solid::kVersionOffset) != Solid::kVersion) return nullptr;
    if (decodeU32(archive + Solid::kMagicOffset) != Solid::kMagic) return nullptr;
    int32_t count = decodeI32(archive + Solid::kCountOffset);
    if (count < 1 || count > Solid::kMaxStripes) return nullptr;
    return new (std::nothrow) ZlibSolidDecompressor();
}
