// Feeds a product-file blob to the solid decompressor, and what it expands to (or the blob
// itself, when it is not a solid archive) to the walk over the file headers. The same bytes are
// also inflated as one zlib stream, as a per-file entry is. Both go down both inflation roads,
// which must agree.
#include <cstdint>

#include "BothRoads.h"
#include "payload/DecompressHelpers.h"
#include "payload/FastInflater.h"
#include "payload/SolidDecompressor.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

void expandArchive(const uint8_t* data, int64_t length, fuzz::Transcript& transcript) {
    ScopedErrorChain error;
    GrowableArray<FileEntry> entries;
    SolidDecompressor* decompressor = createSolidDecompressor(data, length);
    if (decompressor == nullptr) {
        DecompressHelpers::readCompressHeaders(error.out(), data, length, entries);
        transcript.error(error.get());
        return;
    }
    uint8_t* expanded = nullptr;
    int64_t expandedSize = 0;
    decompressor->decompressData(error.out(), data, length, &expanded, &expandedSize);
    delete decompressor;
    transcript.error(error.get());
    transcript.number(expandedSize);
    if (error) return;
    transcript.bytes(expanded, expandedSize);
    DecompressHelpers::readCompressHeaders(error.out(), expanded, expandedSize, entries);
    transcript.error(error.get());
    // Every entry a walk accepts lies in the expanded data.
    for (const FileEntry& entry : entries) {
        const uint8_t* end = expanded + entry.position + OverlayFormat::kFileHeaderSize + entry.header.storedSize;
        volatile uint8_t sink = entry.header.storedSize > 0 ? end[-1] : 0;
        (void)sink;
    }
    heapFree(expanded);
}

// The bytes as a per-file entry's stream, into rooms below, at and above what they hold.
void inflateStream(const uint8_t* data, int64_t length, fuzz::Transcript& transcript) {
    if (length == 0) return;
    FastInflater fast;
    const int64_t rooms[] = {0, 1, length, 4 * length + 1024};
    for (int64_t room : rooms) {
        uint8_t* out = static_cast<uint8_t*>(heapAllocate(static_cast<size_t>(room) + 1));
        if (out == nullptr) return;
        int64_t produced = room;
        ScopedErrorChain error;
        DecompressHelpers::zlibDecompress(error.out(), out, &produced, data, length, &fast);
        transcript.error(error.get());
        if (!error) transcript.bytes(out, produced);
        heapFree(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t length = static_cast<int64_t>(size);
    fuzz::onBothRoads([&](fuzz::Transcript& transcript) {
        expandArchive(data, length, transcript);
        inflateStream(data, length, transcript);
    });
    return 0;
}
