#include "host/HeapRetention.h"

#include <malloc.h>

#include <climits>

namespace host {

bool retainFreedHeapMemory() { return mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1; }

}  // namespace host
