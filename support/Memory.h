// The system's heap. Every allocation of the support library goes through these functions:
// they return null when memory is exhausted and never throw, and the support types report no
// error of their own for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// malloc: a block of size bytes with undefined contents, or null.
void* heapAllocate(size_t size);
// realloc: the block resized to size bytes, its contents kept up to the smaller size; null when
// that fails, and the block is then left as it was. A null block allocates; size 0 frees the
// block and gives null.
void* heapReallocate(void* block, size_t size);
// free: a null block is ignored.
void heapFree(void* block);

// A block of size bytes whose address is a multiple of 128 (for the thread manager), or null
// when the heap is exhausted or size + 256 does not fit. Freed only with alignedFree.
void* alignedAlloc(size_t size);
// Frees a block of alignedAlloc; null is ignored.
void alignedFree(void* block);

// Sets every byte of the buffer to 0 and returns 0, in a way the compiler may not drop as a dead
// store: for wiping digest state and buffers after use. A null buffer is ignored.
int32_t secureZero(void* buffer, size_t length);

// count * size, or SIZE_MAX when that overflows, so an impossible request fails as exhausted memory.
size_t saturatingByteSize(size_t count, size_t size);

// The deleter of an owning pointer to a heap block.
struct HeapFree {
    void operator()(void* block) const { heapFree(block); }
};

// A heap block owned by a function while it works on it: freed on every way out, and handed on
// with release() once all went well (into an out-parameter such as the uint8_t** of the payload
// readers, which stay as they are at the interfaces).
template <class T>
using HeapBlock = std::unique_ptr<T[], HeapFree>;

// A block of count elements (contents undefined), or an empty block when the heap is exhausted
// or count * sizeof(T) overflows.
template <class T>
HeapBlock<T> allocateHeapBlock(size_t count) {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "a heap block holds plain data: nothing is constructed or destroyed in it");
    return HeapBlock<T>(static_cast<T*>(heapAllocate(saturatingByteSize(count, sizeof(T)))));
}

// Test hook: the n-th allocation or reallocation from now fails as if the heap were exhausted
// (1: the next one); 0 or below cancels a pending failure. Frees are not counted. Counted across
// all threads.
void failNthAllocation(int32_t n);
// How many allocations are left until the pending failure (1: the next one fails); 0 when none
// is pending, so a test can tell whether an operation allocated at all.
int32_t allocationsUntilFailure();

// Arms failNthAllocation for one scope and cancels whatever is still pending at its end.
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(int32_t n) { failNthAllocation(n); }
    ~ScopedAllocationFailure() { failNthAllocation(0); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};
