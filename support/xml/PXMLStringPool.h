// Bump storage for the texts of an XML document: requests are cut from blocks that are freed
// only all together, when the pool is destroyed. Attribute lists keep their texts in one with
// 256-byte blocks; a document keeps its names, texts and attribute lists in one with large
// blocks, so that parsing costs a few allocations per document instead of several per tag.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/containers/GrowableArray.h"

class PXMLStringPool {
public:
    static constexpr int32_t kBlockSize = 256;

    // blockSize below 1 counts as kBlockSize.
    explicit PXMLStringPool(int32_t blockSize = kBlockSize);
    ~PXMLStringPool();
    PXMLStringPool(const PXMLStringPool&) = delete;
    PXMLStringPool& operator=(const PXMLStringPool&) = delete;

    // size bytes aligned to alignment (a power of two up to alignof(max_align_t)); null when
    // the heap is exhausted or size is 0. A request that fits in what the current block has
    // left is cut from it; one that fits in a block is cut from a new current block; a larger
    // one gets a block of exactly its size that is kept among the earlier ones, so the current
    // block stays current.
    void* allocate(size_t size, size_t alignment = 1) {
        size_t start = (size_t(used_) + alignment - 1) & ~(alignment - 1);
        if (current_ != nullptr && size > 0 && start <= size_t(blockSize_) && size <= size_t(blockSize_) - start) {
            used_ = int32_t(start + size);
            return current_ + start;
        }
        return allocateInNewBlock(size);
    }

    // Takes over a block of the heap, to be freed with the pool's own; the current block
    // stays current. False, with the block left to the caller, when the heap is exhausted.
    bool adopt(char* block);

    // A NUL-terminated copy of the first length bytes; null when the heap is exhausted.
    char* copy(const char* text, size_t length);
    // The same for a whole NUL-terminated text (null reads as empty).
    char* copy(const char* text);

    // Bytes taken from the current block.
    int32_t used() const { return used_; }
    int32_t blockCount() const { return blocks_.count(); }

private:
    void* allocateInNewBlock(size_t size);

    char* current_ = nullptr;
    int32_t used_ = 0;
    int32_t blockSize_;
    // The current block is the last one.
    GrowableArray<char*> blocks_{8};
};
