// Whether the heap gives freed memory back to the system, and how the system backs a large block.
// By default large blocks are mapped on their own and returned when freed, so each new large
// block is memory the process never had: a first touch of it costs page faults, which can
// outweigh the work done in it. Timings that mean to measure the work alone keep freed memory
// instead.
#pragma once

#include <cstddef>

namespace host {

// From now on the heap keeps every freed block for later requests, large ones included; false
// when the heap cannot be told so.
bool retainFreedHeapMemory();

// Asks the system to back the whole large pages (2 MiB) inside the block with large pages, so that
// the first touch of each costs one fault instead of 512. Only advice: the system may decline,
// and the block's contents and use stay as they are. A block smaller than a large page is left
// alone.
void adviseLargePages(void* block, size_t size);

}  // namespace host
