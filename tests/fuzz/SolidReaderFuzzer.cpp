// Feeds a product-file blob to the solid decompressor, and what it expands to (or the blob
// itself, when it is not a solid archive) to the walk over the file headers.
#include <cstdint>

#include "launcher/payload/DecompressHelpers.h"
#include "launcher/payload/SolidDecompressor.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int64_t length = static_cast<int64_t>(size);
    ScopedErrorChain error;
    GrowableArray<FileEntry> entries;
    SolidDecompressor* decompressor = createSolidDecompressor(data, length);
    if (decompressor == nullptr) {
        DecompressHelpers::readCompressHeaders(error.out(), data, length, entries);
        return 0;
    }
    uint8_t* expanded = nullptr;
    int64_t expandedSize = 0;
    decompressor->decompressData(error.out(), data, length, &expanded, &expandedSize);
    delete decompressor;
    if (!error) {
        DecompressHelpers::readCompressHeaders(error.out(), expanded, expandedSize, entries);
        // Every entry a walk accepts lies in the expanded data.
        for (const FileEntry& entry : entries) {
            const uint8_t* end = expanded + entry.position + OverlayFormat::kFileHeaderSize + entry.header.storedSize;
            volatile uint8_t sink = entry.header.storedSize > 0 ? end[-1] : 0;
            (void)sink;
        }
        heapFree(expanded);
    }
    return 0;
}
