#include "support/Memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/HeapRetention.h"

namespace {

constexpr uintptr_t kAlignment = 128;
// Room for the alignment and the start address stored in front of the aligned block.
constexpr size_t kAlignedOverhead = 256;

std::atomic<int32_t> g_allocationsUntilFailure{0};

// From this size a block is backed by large pages where the system can: such a block (an expanded
// archive, the file records, a file's content) is mostly touched whole, and its first touch page
// by page cost more than the work done in it.
constexpr size_t kLargePageBlock = size_t{4} << 20;

void* advised(void* block, size_t size) {
    if (block != nullptr && size >= kLargePageBlock) host::adviseLargePages(block, size);
    return block;
}

// Counts one allocation against a pending failure; true when this one is to fail.
bool injectFailure() {
    int32_t left = g_allocationsUntilFailure.load(std::memory_order_relaxed);
    while (left > 0) {
        if (g_allocationsUntilFailure.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return left == 1;
        }
    }
    return false;
}

}  // namespace

void* heapAllocate(size_t size) {
    if (injectFailure()) return nullptr;
    return advised(std::malloc(size), size);
}

void* heapReallocate(void* block, size_t size) {
    if (size == 0) {
        // realloc's own answer to size 0 differs between C libraries; ours is fixed.
        std::free(block);
        return nullptr;
    }
    if (injectFailure()) return nullptr;
    return advised(std::realloc(block, size), size);
}

void heapFree(void* block) {
    std::free(block);
}

void* alignedAlloc(size_t size) {
    if (size > SIZE_MAX - kAlignedOverhead) return nullptr;
    char* start = static_cast<char*>(heapAllocate(size + kAlignedOverhead));
    if (start == nullptr) return nullptr;
    // The first multiple of 128 at least 8 bytes in, so the start address fits in front of it.
    uintptr_t remainder = reinterpret_cast<uintptr_t>(start) % kAlignment;
    size_t offset = remainder <= kAlignment - sizeof(void*) ? kAlignment - remainder : 2 * kAlignment - remainder;
    char* aligned = start + offset;
    std::memcpy(aligned - sizeof(void*), &start, sizeof(void*));
    return aligned;
}

void alignedFree(void* block) {
    if (block == nullptr) return;
    void* start = nullptr;
    std::memcpy(&start, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
    heapFree(start);
}

int32_t secureZero(void* buffer, size_t length) {
    if (buffer != nullptr && length != 0) explicit_bzero(buffer, length);
    return 0;
}

size_t saturatingByteSize(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return SIZE_MAX;
    return count * size;
}

void failNthAllocation(int32_t n) {
    g_allocationsUntilFailure.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int32_t allocationsUntilFailure() {
    return g_allocationsUntilFailure.load(std::memory_order_relaxed);
}
