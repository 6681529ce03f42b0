/*
 * Reads a stored payload blob into memory, lists the files in it, and inflates single zlib
 * streams. decompressBlob checks the stored size against the stream, reads the bytes, expands them
 * when createSolidDecompressor returns a decompressor, and lets readCompressHeaders walk the
 * result. Entries hold offsets into the blob, so both are handed over together: after a failure
 * the caller's blob, size and flag are as before and the entries appended meanwhile are gone.
 * zlibDecompress stands apart and works on one source buffer, trying an optional faster inflater
 * first.
 */
#include "launcher/payload/DecompressHelpers.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "launcher/payload/FastInflater.h"
#include "launcher/payload/LittleEndian.h"
#include "launcher/payload/SolidDecompressor.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PStream.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

namespace Format = OverlayFormat;

const char* const kDecompressBlobLocation = "DecompressHelpers::decompressBlob";
const char* const kReadHeadersLocation = "DecompressHelpers::readCompressHeaders";
const char* const kZlibLocation = "DecompressHelpers::zlibDecompress";

// The longest compressed input accepted, 4 GiB less one byte. The inflated length has no such
// limit here.
constexpr int64_t kMaxZlibSource = 0xFFFFFFFFLL;

static_assert(sizeof(uLongf) >= sizeof(int64_t),
              "zlib's lengths must be 64 bits wide, or files of 4 GiB and more could not be inflated");

// Room for count more entries, but never more than size bytes of chain can hold: the count
// comes from the overlay header and is only a hint.
void reserveEntries(GrowableArray<FileEntry>& entries, int32_t count, int64_t size) {
    // Each entry takes at least one header in the chain, which bounds a count that is far too
    // high: were a header 100 bytes, a chain of 1000 bytes would reserve 10 entries even for a
    // count of a million.
    int64_t fit = size / Format::kFileHeaderSize;
    int64_t wanted = count < fit ? count : fit;
    // Added in 64 bits, so that the sum cannot wrap before it is compared with the int32_t limit.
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

}  // namespace

namespace DecompressHelpers {

// Returns -1 when the stream cannot tell its size or position, which is not the same as 0:
// decompressBlob then skips its range check. A position beyond the end counts as nothing left.
int64_t bytesLeft(const PStream& stream) {
    int64_t size = stream.GetSize();
    int64_t position = stream.Tell();
    if (size < 0 || position < 0) return -1;
    return size > position ? size - position : 0;
}

void decompressBlob(ErrorChain** error, PStream& stream, int64_t storedSize, int32_t count, uint8_t** blob,
                    int64_t* blobSize, int32_t* solid, GrowableArray<FileEntry>& entries) {
    // The steps below read *error to learn whether the expansion or the walk failed, so error is
    // first replaced by what standInFor returns.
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
    // Comes before the allocation, so that a damaged size cannot ask for more memory than the
    // input could fill.
    if (available >= 0 && storedSize > available) {
        makeError(error, kDecompressBlobLocation, -3,
                  "Data blob runs past the end of the input (size: %lld, available: %lld)!",
                  static_cast<long long>(storedSize), static_cast<long long>(available));
        return;
    }
    // Where size_t has 32 bits, the cast below would cut a size of 4 GiB or more and give a buffer
    // too small for the read.
    if (static_cast<uint64_t>(storedSize) > std::numeric_limits<size_t>::max()) {
        makeError(error, kDecompressBlobLocation, -5,
                  "Failed to allocate memory for the compressed binary blob (size: %lld, message: %s)",
                  static_cast<long long>(storedSize), std::strerror(ENOMEM));
        return;
    }
    HeapBlock<uint8_t> bytes = allocateHeapBlock<uint8_t>(static_cast<size_t>(storedSize));
    if (bytes == nullptr) {
        makeError(error, kDecompressBlobLocation, -5,
                  "Failed to allocate memory for the compressed binary blob (size: %lld, message: %s)",
                  static_cast<long long>(storedSize), std::strerror(ENOMEM));
        return;
    }
    ScopedErrorChain streamError;
    InstallerFileUtils::readStream(streamError.out(), &stream, storedSize, bytes.get());
    if (streamError) {
        wrapError(error, streamError.out(), kDecompressBlobLocation, -3, "Error in stream reading: %d",
                  getErrorCode(streamError.get()));
        return;
    }

    int64_t size = storedSize;
    int32_t expanded = 0;
    if (SolidDecompressor* decompressor = createSolidDecompressor(bytes.get(), size)) {
        uint8_t* archive = nullptr;
        int64_t archiveSize = 0;
        decompressor->decompressData(error, bytes.get(), size, &archive, &archiveSize);
        // The decompressor was created over the stored bytes, so it goes before reset frees them.
        // The reset in turn comes before the error test, so that an archive left by a failed
        // expansion is freed as well.
        delete decompressor;
        bytes.reset(archive);
        if (*error != nullptr) return;
        size = archiveSize;
        expanded = 1;
    }

    int32_t before = entries.count();
    reserveEntries(entries, count, size);
    readCompressHeaders(error, bytes.get(), size, entries);
    if (*error != nullptr) {
        dropEntriesFrom(entries, before);
        return;
    }
    // The caller's previous blob is freed only here, where no later step can fail. *blob must
    // therefore be initialised on entry.
    heapFree(*blob);
    *blob = bytes.release();
    *blobSize = size;
    *solid = expanded;
}

void readCompressHeaders(ErrorChain** error, const uint8_t* data, int64_t size, GrowableArray<FileEntry>& entries) {
    ErrorChain::release(error);
    if (data == nullptr) {
        makeError(error, kReadHeadersLocation, -1, "No supplied data buffer!");
        return;
    }
    // The array may already hold entries from before the call; a failed walk takes off only those
    // added after this count.
    int32_t before = entries.count();
    int64_t position = 0;
    for (;;) {
        // position never passes size: every step below stays inside the blob.
        if (size - position < Format::kFileHeaderSize) {
            makeError(error, kReadHeadersLocation, -4, "Buffer overflow (size: %lld, offset: %lld)!",
                      static_cast<long long>(size), static_cast<long long>(position));
            break;
        }
        const uint8_t* at = data + position;
        uint32_t tag = decodeU32(at + Format::kTagField);
        // The only successful way out. Every break leads to the removal of the appended entries
        // below.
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
        // Compared with the room left instead of being added to position, so a huge storedSize
        // cannot overflow. With size 1000, position 300 and a header of 100, room is 600: 601 is
        // refused, while 600 moves position to 1000, where the next turn fails for want of an end
        // tag.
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
        // Advances by at least a header even when storedSize is 0, so the walk cannot stand still.
        position += Format::kFileHeaderSize + h.storedSize;
    }
    dropEntriesFrom(entries, before);
}

// *destinationLength is the destination's capacity on entry and the number of bytes produced on
// success; a failure leaves it unchanged.
void zlibDecompress(ErrorChain** error, uint8_t* destination, int64_t* destinationLength, const uint8_t* source,
                    int64_t sourceLength, FastInflater* fast) {
    ErrorChain::release(error);
    if (source == nullptr || sourceLength <= 0 || sourceLength > kMaxZlibSource || destination == nullptr ||
        destinationLength == nullptr || *destinationLength < 0) {
        makeError(error, kZlibLocation, -1, "Invalid input parameters for zlib decompression!");
        return;
    }
    int64_t produced = 0;
    // A false from the fast inflater is no error: zlib then decodes the same source again from its
    // start, writing from the start of destination.
    if (fast != nullptr && fast->inflate(destination, *destinationLength, source, sourceLength, &produced)) {
        *destinationLength = produced;
        return;
    }
    uLongf length = static_cast<uLongf>(*destinationLength);
    int result = ::uncompress(destination, &length, source, static_cast<uLong>(sourceLength));
    if (result != Z_OK) {
        // Zlib's own code becomes the error's code, for example Z_DATA_ERROR (-3) for damaged
        // input.
        makeError(error, kZlibLocation, result, "Encountered error in zlib decompression!");
        return;
    }
    *destinationLength = static_cast<int64_t>(length);
}

}  // namespace DecompressHelpers
