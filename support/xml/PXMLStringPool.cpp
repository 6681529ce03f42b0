/*
 * Hands out memory from blocks that live as long as the pool. The inline allocate serves what fits
 * in the current block and comes here otherwise; oversized requests go through adopt, which keeps
 * the current block last in the list. The copy methods build terminated strings on top of allocate
 * and pass its null on.
 */
#include "support/xml/PXMLStringPool.h"

#include <cstring>

#include "support/Memory.h"

PXMLStringPool::PXMLStringPool(int32_t blockSize) : blockSize_(blockSize > 0 ? blockSize : kBlockSize) {}

PXMLStringPool::~PXMLStringPool() {
    for (char* block : blocks_) heapFree(block);
    blocks_.release();
}

bool PXMLStringPool::adopt(char* block) {
    if (!blocks_.append(block)) return false;
    // Placed before the current block, which stays last.
    int32_t last = blocks_.count() - 1;
    // With blocks A, B and B current, adopting X gives A, X, B. Without a current block no swap is
    // needed, as the first one is appended later.
    if (last > 0 && current_ != nullptr) {
        blocks_[last] = blocks_[last - 1];
        blocks_[last - 1] = block;
    }
    return true;
}

void* PXMLStringPool::allocateInNewBlock(size_t size) {
    if (size == 0) return nullptr;
    size_t blockSize = size_t(blockSize_);
    if (size > blockSize) {
        // A block of its own, so that later small requests still go to the current block.
        // The heap aligns it for any kind.
        char* block = static_cast<char*>(heapAllocate(size));
        if (block == nullptr) return nullptr;
        if (!adopt(block)) {
            heapFree(block);
            return nullptr;
        }
        return block;
    }
    char* block = static_cast<char*>(heapAllocate(blockSize));
    if (block == nullptr) return nullptr;
    if (!blocks_.append(block)) {
        heapFree(block);
        return nullptr;
    }
    current_ = block;
    // The old block's remainder is abandoned: with 200 of 256 bytes used, a request for 60 starts
    // a new block and leaves 56 unused.
    used_ = int32_t(size);
    return block;
}

char* PXMLStringPool::copy(const char* text, size_t length) {
    char* out = static_cast<char*>(allocate(length + 1));
    if (out == nullptr) return nullptr;
    if (length > 0) std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

char* PXMLStringPool::copy(const char* text) {
    return copy(text != nullptr ? text : "", text != nullptr ? std::strlen(text) : 0);
}
