#include "support/Memory.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int32_t> g_allocationsUntilFailure{0};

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
    return std::malloc(size);
}

void* heapReallocate(void* block, size_t size) {
    if (size == 0) {
        // realloc's own answer to size 0 differs between C libraries; ours is fixed.
        std::free(block);
        return nullptr;
    }
    if (injectFailure()) return nullptr;
    return std::realloc(block, size);
}

void heapFree(void* block) {
    std::free(block);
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
