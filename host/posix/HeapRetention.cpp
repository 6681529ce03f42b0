#include "host/HeapRetention.h"

#include <malloc.h>
#include <sys/mman.h>

#include <climits>
#include <cstdint>

namespace host {

namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

}  // namespace

bool retainFreedHeapMemory() { return mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1; }

void adviseLargePages(void* block, size_t size) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    if (block == nullptr || size < kLargePage || start > UINTPTR_MAX - size) return;
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + size) & ~(kLargePage - 1);
    // A fault can cost far more than the filling of its page (some 15 us each on a virtual
    // machine), so a block of many megabytes touched page by page spends most of its time there.
    if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace host
