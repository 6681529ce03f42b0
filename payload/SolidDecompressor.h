// Solid archives: a product-file blob stored as one chain of file records (headers and plain
// file bytes) cut into stripes, each an independent zlib stream, behind a small header whose
// descriptors say where every stripe lies before and after compression. The decompressors
// expand such an archive completely into one buffer, which then stands for the blob. The
// archive itself need not be in memory: a reader hands out its bytes as the stripes need them,
// so that only one stripe's stream is held at a time beside the expanded data.
//
// The family keeps the stripe logic apart from the compression method: SolidDecompressor is
// the interface, StripedSolidDecompressor validates the stripes and runs the stripe loop, and
// ZlibSolidDecompressor supplies the zlib format. The objects carry no data of their own but
// the zlib decompressor's fast inflater, which serves every stripe of its archives.
#pragma once

#include <cstdint>

#include "payload/FastInflater.h"

struct ErrorChain;

// The archive's layout. Every number is little-endian; offsets count from the archive's
// first byte.
namespace SolidArchiveFormat {

// "SolidHD" with its terminating NUL.
constexpr char kName[8] = {'S', 'o', 'l', 'i', 'd', 'H', 'D', '\0'};
constexpr int32_t kVersion = 100;
constexpr uint32_t kMagic = 0x20121111;
constexpr int32_t kMaxStripes = 256;

// Header: name (char[8]), version (i32), magic (u32), stripe count (i32).
constexpr int64_t kNameOffset = 0;
constexpr int64_t kVersionOffset = 8;
constexpr int64_t kMagicOffset = 12;
constexpr int64_t kCountOffset = 16;
constexpr int64_t kHeaderSize = 20;

// Descriptor, one per stripe right behind the header: four i64.
constexpr int64_t kDescriptorSize = 32;
constexpr int64_t kUncompressedOffsetField = 0;
constexpr int64_t kUncompressedSizeField = 8;
constexpr int64_t kCompressedOffsetField = 16;
constexpr int64_t kCompressedSizeField = 24;

// A stripe's sizes are each below 2^32: every stripe goes to zlib in one call, whose lengths
// are 32 bits wide.
constexpr int64_t kMaxStripeBytes = 0xFFFFFFFFLL;

}  // namespace SolidArchiveFormat

// One stripe: where its data starts in the expanded archive and how long it is, and where its
// zlib stream starts in the archive and how long that is.
struct StripeDescriptor {
    int64_t uncompressedOffset;
    int64_t uncompressedSize;
    int64_t compressedOffset;
    int64_t compressedSize;
};

// Where a decompressor finds the archive's bytes.
class ArchiveReader {
public:
    virtual ~ArchiveReader();
    // The size bytes at offset (both >= 0): a pointer to them, which may be scratch (room for
    // size bytes) when they have to be read into memory. *got is how many of them there were;
    // fewer than size (the archive ends, or a read fails) make the result unusable.
    virtual const uint8_t* read(int64_t offset, int64_t size, uint8_t* scratch, int64_t* got) = 0;
    // Whether read needs scratch, or hands out bytes where they already lie.
    virtual bool needsScratch() const = 0;
    // Whether several threads may call read at once, each with its own scratch.
    virtual bool readsConcurrently() const { return false; }
};

// An archive that lies in memory whole: read hands out pointers into it and copies nothing.
class MemoryArchiveReader : public ArchiveReader {
public:
    MemoryArchiveReader(const uint8_t* archive, int64_t size) : archive_(archive), size_(size) {}
    const uint8_t* read(int64_t offset, int64_t size, uint8_t* scratch, int64_t* got) override;
    bool needsScratch() const override { return false; }
    bool readsConcurrently() const override { return true; }

private:
    const uint8_t* archive_;
    int64_t size_;
};

class SolidDecompressor {
public:
    virtual ~SolidDecompressor();

    // Expands the whole archive of archiveSize bytes into a new heap block (freed with
    // heapFree) that the caller owns, stored in *buffer with its size in *size. On failure the
    // error goes to *error and *buffer is left as it was; *size may already hold the expanded
    // size the descriptors announce. A null error pointer drops the report; buffer and size
    // must not be null.
    virtual void decompressData(ErrorChain** error, const uint8_t* archive, int64_t archiveSize, uint8_t** buffer,
                                int64_t* size) = 0;
    // The same for an archive of archiveSize bytes that the reader hands out piece by piece,
    // with the same checks and errors.
    virtual void decompressFrom(ErrorChain** error, ArchiveReader& reader, int64_t archiveSize, uint8_t** buffer,
                                int64_t* size) = 0;
    // Lets the later expansions inflate their stripes on up to threads threads at once (1, the
    // start, inflates them one after the other on the calling thread). Only a speed: the answers,
    // errors and the expanded bytes are the same. A decompressor that cannot does nothing.
    virtual void setExpansionThreads(int32_t threads);
};

class StripedSolidDecompressor : public SolidDecompressor {
public:
    // Inflates one stripe: zlib's contract and result codes (0 success). destinationLength holds
    // the room on entry and the bytes produced on return.
    virtual int32_t uncompress(uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                               uint32_t sourceLength) = 0;
    // The text of a result of uncompress for messages, or null when there is none.
    virtual const char* errorText(int32_t code);

    // Checks the count descriptors and expands the stripes of the archive into one new heap
    // block. headerTotal is where the descriptor table ends, the smallest valid compressed
    // offset. The descriptors must tile 0..total of the expanded data without overlap or gap,
    // their zlib streams must not overlap and must lie inside the archive, every size and
    // range end must be representable, and no stripe may announce more than its stream can
    // inflate to; all of that is checked before anything is allocated or inflated. A reader
    // that needs scratch gets one block as large as the largest stripe's stream, used by each
    // stripe in turn.
    //
    // With expansion threads and a reader that reads concurrently, the stripes are inflated on
    // several threads by uncompressOn; the first failing stripe in their order is the one reported,
    // as one after the other, and a stripe no thread could take is inflated here by uncompress.
    void stripedDecompressData(ErrorChain** error, const StripeDescriptor* stripes, int32_t count, int64_t headerTotal,
                               ArchiveReader& reader, int64_t archiveSize, uint8_t** buffer, int64_t* size);
    void setExpansionThreads(int32_t threads) override;

protected:
    // uncompress with the calling thread's own fast inflater, safe on several threads at once;
    // false when the method has no such form (the stripes are then inflated one after the other).
    virtual bool uncompressOn(FastInflater& own, uint8_t* destination, uint32_t* destinationLength,
                              const uint8_t* source, uint32_t sourceLength, int32_t* result);

private:
    // Inflates what it can of the stripes on the expansion threads into output; done[k] tells
    // which, with their readers' counts and results.
    struct StripeOutcome;
    class StripeShare;
    void expandOnThreads(const StripeDescriptor* stripes, int32_t count, ArchiveReader& reader, uint8_t* output,
                         int64_t largestStream, StripeOutcome* outcomes);

    int32_t expansionThreads_ = 1;
};

class ZlibSolidDecompressor : public StripedSolidDecompressor {
public:
    void decompressData(ErrorChain** error, const uint8_t* archive, int64_t archiveSize, uint8_t** buffer,
                        int64_t* size) override;
    void decompressFrom(ErrorChain** error, ArchiveReader& reader, int64_t archiveSize, uint8_t** buffer,
                        int64_t* size) override;
    // libdeflate over the whole stripe; when it does not succeed, zlib's uncompress of the same
    // stripe, whose result and length are returned. Either way the answer is zlib's.
    int32_t uncompress(uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                       uint32_t sourceLength) override;
    // -5 "output buffer is not big enough", -4 "insufficient memory", -3 "corrupted compressed
    // data", anything else "unknown error".
    const char* errorText(int32_t code) override;

protected:
    // The same as uncompress, with the thread's own fast inflater. A subclass that gives uncompress
    // an answer of its own is inflated one stripe after the other.
    bool uncompressOn(FastInflater& own, uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                      uint32_t sourceLength, int32_t* result) override;

private:
    static int32_t inflateStripe(FastInflater& fast, uint8_t* destination, uint32_t* destinationLength,
                                 const uint8_t* source, uint32_t sourceLength);

    FastInflater fast_;
};

// A new decompressor owned by the caller (delete) when the bytes begin with a solid header:
// the name, version 100, the magic and a stripe count of 1 to 256. Null for anything else,
// a blob shorter than the header among it: such a blob is a plain chain of file records.
SolidDecompressor* createSolidDecompressor(const uint8_t* archive, int64_t archiveSize);
