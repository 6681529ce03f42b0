#include "payload/DecompressHelpers.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "host/Thread.h"
#include "payload/FastInflater.h"
#include "payload/LittleEndian.h"
#include "payload/SolidDecompressor.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PStream.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

namespace Format = OverlayFormat;

const char* const kDecompressBlobLocation = "DecompressHelpers::decompressBlob";
const char* const kReadHeadersLocation = "DecompressHelpers::readCompressHeaders";
const char* const kZlibLocation = "DecompressHelpers::zlibDecompress";

constexpr int64_t kMaxZlibSource = 0xFFFFFFFFLL;
// A solid archive's stripes are inflated on as many threads as the process has processors, up to
// this many: each holds a stripe's stream (some MiB) beside the expanded archive, and a few
// already expand it faster than the files can be written.
constexpr int32_t kMostExpansionThreads = 4;

int32_t expansionThreads() {
    const int32_t processors = host::allowedProcessorCount();
    return processors < kMostExpansionThreads ? processors : kMostExpansionThreads;
}

static_assert(sizeof(uLongf) >= sizeof(int64_t),
              "zlib's lengths must be 64 bits wide, or files of 4 GiB and more could not be inflated");

// Room for count more entries, but never more than size bytes of chain can hold: the count
// comes from the overlay header and is only a hint.
void reserveEntries(GrowableArray<FileEntry>& entries, int32_t count, int64_t size) {
    int64_t fit = size / Format::kFileHeaderSize;
    int64_t wanted = count < fit ? count : fit;
    int64_t total = entries.count() + wanted;
    if (wanted <= 0 || total > std::numeric_limits<int32_t>::max() || total <= entries.capacity()) return;
    int32_t keep = entries.count();
    // A reservation that cannot be made is no error: the appends grow the array as needed.
    if (entries.setCount(static_cast<int32_t>(total), true)) (void)entries.setCount(keep);
}

// Entries appended by a walk that failed point into a blob that is about to be freed.
void dropEntriesFrom(GrowableArray<FileEntry>& entries, int32_t count) {
    (void)entries.setCount(count);
}

// Walks the chain of size bytes from its start up to the end header. headerAt(position) gives
// the header bytes at that position (which lie in the chain whole), or null with the error set.
template <typename HeaderAt>
void walkChain(ErrorChain** error, int64_t size, HeaderAt headerAt, GrowableArray<FileEntry>& entries) {
    int32_t before = entries.count();
    int64_t position = 0;
    for (;;) {
        // position never passes size: every step below stays inside the blob.
        if (size - position < Format::kFileHeaderSize) {
            makeError(error, kReadHeadersLocation, -4, "Buffer overflow (size: %lld, offset: %lld)!",
                      static_cast<long long>(size), static_cast<long long>(position));
            break;
        }
        const uint8_t* at = headerAt(position);
        if (at == nullptr) break;
        uint32_t tag = decodeU32(at + Format::kTagField);
        if (tag == Format::kEndTag) return;
        if (tag != Format::kFileTag) {
            makeError(error, kReadHeadersLocation, -2, "Encountered invalid compressed file version!");
            break;
        }
        FileEntry entry;
        entry.position = position;
        entry.header = CompressedFileHeader::decode(at);
        const CompressedFileHeader& h = entry.header;
        if (!h.textsTerminated()) {
            makeError(error, kReadHeadersLocation, -2, "Unterminated name in compressed file header (offset: %lld)!",
                      static_cast<long long>(position));
            break;
        }
        int64_t room = size - position - Format::kFileHeaderSize;
        if (h.storedSize < 0 || h.storedSize > room || h.uncompressedSize < 0) {
            makeError(error, kReadHeadersLocation, -4,
                      "Invalid file sizes in compressed file header (offset: %lld, stored: %lld, uncompressed: %lld, "
                      "blob size: %lld)!",
                      static_cast<long long>(position), static_cast<long long>(h.storedSize),
                      static_cast<long long>(h.uncompressedSize), static_cast<long long>(size));
            break;
        }
        if (entries.count() == std::numeric_limits<int32_t>::max() || !entries.append(entry)) {
            makeError(error, kReadHeadersLocation, -5,
                      "Failed to allocate memory for the compressed file entries (count: %d, message: %s)",
                      entries.count(), std::strerror(ENOMEM));
            break;
        }
        position += Format::kFileHeaderSize + h.storedSize;
    }
    dropEntriesFrom(entries, before);
}

// The bytes of a blob in a stream, read a window at a time: the headers of a run of small files
// come with one read, and one of a large file costs no more than the window.
class StreamWindow {
public:
    static constexpr int64_t kCapacity = 8192;

    StreamWindow(PStream& stream, int64_t origin, int64_t size) : stream_(stream), origin_(origin), size_(size) {}

    // False with the error when the window's block cannot be had.
    bool allocate(ErrorChain** error) {
        const int64_t capacity = size_ < kCapacity ? size_ : kCapacity;
        bytes_ = allocateHeapBlock<uint8_t>(static_cast<size_t>(capacity));
        if (bytes_ == nullptr) {
            makeError(error, kDecompressBlobLocation, -5,
                      "Failed to allocate memory for the compressed binary blob (size: %lld, message: %s)",
                      static_cast<long long>(capacity), std::strerror(ENOMEM));
            return false;
        }
        capacity_ = capacity;
        return true;
    }

    // The length bytes at position (inside the blob, length at most the capacity), or null
    // with the stream's error wrapped.
    const uint8_t* at(ErrorChain** error, int64_t position, int64_t length) {
        if (position >= start_ && position + length <= start_ + filled_) return bytes_.get() + (position - start_);
        const int64_t left = size_ - position;
        const int64_t want = left < capacity_ ? left : capacity_;
        ScopedErrorChain streamError;
        DecompressHelpers::readAt(streamError.out(), stream_, origin_ + position, want, bytes_.get());
        if (streamError) {
            filled_ = 0;
            wrapError(error, streamError.out(), kDecompressBlobLocation, -3, "Error in stream reading: %d",
                      getErrorCode(streamError.get()));
            return nullptr;
        }
        start_ = position;
        filled_ = want;
        return bytes_.get();
    }

private:
    PStream& stream_;
    int64_t origin_;
    int64_t size_;
    HeapBlock<uint8_t> bytes_;
    int64_t capacity_ = 0;
    int64_t start_ = 0;
    int64_t filled_ = 0;
};

// A solid archive in the stream: each stripe's stream is read into the decompressor's scratch.
class StreamArchiveReader : public ArchiveReader {
public:
    StreamArchiveReader(PStream& stream, int64_t origin) : stream_(stream), origin_(origin) {}

    const uint8_t* read(int64_t offset, int64_t size, uint8_t* scratch, int64_t* got) override {
        *got = 0;
        if (size <= 0) return scratch;
        ScopedErrorChain streamError;
        DecompressHelpers::readAt(streamError.out(), stream_, origin_ + offset, size, scratch);
        if (streamError) return nullptr;
        *got = size;
        return scratch;
    }
    bool needsScratch() const override { return true; }
    bool readsConcurrently() const override { return stream_.readsAtPositions(); }

private:
    PStream& stream_;
    int64_t origin_;
};

}  // namespace

namespace DecompressHelpers {

int64_t bytesLeft(const PStream& stream) {
    int64_t size = stream.GetSize();
    int64_t position = stream.Tell();
    if (size < 0 || position < 0) return -1;
    return size > position ? size - position : 0;
}

void readAt(ErrorChain** error, PStream& stream, int64_t position, int64_t size, uint8_t* buffer) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    InstallerFileUtils::readStreamAt(error, &stream, position, size, buffer);
}

void decompressBlob(ErrorChain** error, PStream& stream, int64_t storedSize, int32_t count, uint8_t** blob,
                    int64_t* blobSize, int32_t* solid, GrowableArray<FileEntry>& entries) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (storedSize <= 0 || count <= 0) {
        makeError(error, kDecompressBlobLocation, 2,
                  "Invalid size specification for data blob reading (cs: %lld, cnt: %d)!",
                  static_cast<long long>(storedSize), count);
        return;
    }
    int64_t available = bytesLeft(stream);
    if (available >= 0 && storedSize > available) {
        makeError(error, kDecompressBlobLocation, -3,
                  "Data blob runs past the end of the input (size: %lld, available: %lld)!",
                  static_cast<long long>(storedSize), static_cast<long long>(available));
        return;
    }
    const int64_t origin = stream.Tell();
    StreamWindow window(stream, origin, storedSize);
    if (!window.allocate(error)) return;
    const int64_t solidHeader = SolidArchiveFormat::kHeaderSize;
    const int64_t headSize = storedSize < solidHeader ? storedSize : solidHeader;
    const uint8_t* head = window.at(error, 0, headSize);
    if (head == nullptr) return;

    int32_t before = entries.count();
    if (std::unique_ptr<SolidDecompressor> decompressor{createSolidDecompressor(head, headSize)}) {
        StreamArchiveReader reader(stream, origin);
        decompressor->setExpansionThreads(expansionThreads());
        uint8_t* archive = nullptr;
        int64_t archiveSize = 0;
        decompressor->decompressFrom(error, reader, storedSize, &archive, &archiveSize);
        HeapBlock<uint8_t> expanded(archive);
        if (*error != nullptr) return;
        reserveEntries(entries, count, archiveSize);
        readCompressHeaders(error, expanded.get(), archiveSize, entries);
        if (*error != nullptr) {
            dropEntriesFrom(entries, before);
            return;
        }
        heapFree(*blob);
        *blob = expanded.release();
        *blobSize = archiveSize;
        *solid = 1;
        return;
    }

    // The files stay in the stream; only their headers are read now.
    reserveEntries(entries, count, storedSize);
    ErrorChain::release(error);
    walkChain(
        error, storedSize,
        [&](int64_t position) { return window.at(error, position, Format::kFileHeaderSize); }, entries);
    if (*error != nullptr) return;
    heapFree(*blob);
    *blob = nullptr;
    *blobSize = storedSize;
    *solid = 0;
}

void readCompressHeaders(ErrorChain** error, const uint8_t* data, int64_t size, GrowableArray<FileEntry>& entries) {
    ErrorChain::release(error);
    if (data == nullptr) {
        makeError(error, kReadHeadersLocation, -1, "No supplied data buffer!");
        return;
    }
    walkChain(
        error, size, [data](int64_t position) { return data + position; }, entries);
}

void zlibDecompress(ErrorChain** error, uint8_t* destination, int64_t* destinationLength, const uint8_t* source,
                    int64_t sourceLength, FastInflater* fast) {
    ErrorChain::release(error);
    if (source == nullptr || sourceLength <= 0 || sourceLength > kMaxZlibSource || destination == nullptr ||
        destinationLength == nullptr || *destinationLength < 0) {
        makeError(error, kZlibLocation, -1, "Invalid input parameters for zlib decompression!");
        return;
    }
    int64_t produced = 0;
    if (fast != nullptr && fast->inflate(destination, *destinationLength, source, sourceLength, &produced)) {
        *destinationLength = produced;
        return;
    }
    uLongf length = static_cast<uLongf>(*destinationLength);
    int result = ::uncompress(destination, &length, source, static_cast<uLong>(sourceLength));
    if (result != Z_OK) {
        makeError(error, kZlibLocation, result, "Encountered error in zlib decompression!");
        return;
    }
    *destinationLength = static_cast<int64_t>(length);
}

void zlibDecompressFrom(ErrorChain** error, ErrorChain** readError, uint8_t* destination, int64_t* destinationLength,
                        PStream& stream, int64_t position, int64_t sourceLength, uint8_t* piece, int64_t pieceSize) {
    ScopedErrorChain unwanted;
    ScopedErrorChain unwantedRead;
    error = unwanted.standInFor(error);
    readError = unwantedRead.standInFor(readError);
    ErrorChain::release(error);
    ErrorChain::release(readError);
    if (sourceLength <= 0 || sourceLength > kMaxZlibSource || destination == nullptr || destinationLength == nullptr ||
        *destinationLength <= 0 || piece == nullptr || pieceSize <= 0) {
        makeError(error, kZlibLocation, -1, "Invalid input parameters for zlib decompression!");
        return;
    }
    z_stream z{};
    int result = inflateInit(&z);
    if (result != Z_OK) {
        makeError(error, kZlibLocation, result, "Encountered error in zlib decompression!");
        return;
    }
    // The loop of zlib's uncompress, its input handed over a piece at a time: inflate resumes
    // where a piece ended, so the stream means the same and fails at the same byte.
    constexpr uint64_t kMax = std::numeric_limits<uInt>::max();
    uint64_t left = static_cast<uint64_t>(*destinationLength);
    int64_t unread = sourceLength;
    int64_t at = position;
    z.next_out = destination;
    z.avail_out = 0;
    do {
        if (z.avail_out == 0) {
            z.avail_out = static_cast<uInt>(left > kMax ? kMax : left);
            left -= z.avail_out;
        }
        if (z.avail_in == 0 && unread > 0) {
            const int64_t size = unread < pieceSize ? unread : pieceSize;
            readAt(readError, stream, at, size, piece);
            if (*readError != nullptr) {
                (void)inflateEnd(&z);
                return;
            }
            z.next_in = piece;
            z.avail_in = static_cast<uInt>(size);
            unread -= size;
            at += size;
        }
        result = inflate(&z, Z_NO_FLUSH);
    } while (result == Z_OK);
    const int64_t produced = static_cast<int64_t>(z.total_out);
    (void)inflateEnd(&z);
    if (result == Z_STREAM_END) {
        *destinationLength = produced;
        return;
    }
    if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && left + z.avail_out != 0)) result = Z_DATA_ERROR;
    makeError(error, kZlibLocation, result, "Encountered error in zlib decompression!");
}

}  // namespace DecompressHelpers
