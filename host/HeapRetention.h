// Whether the heap gives freed memory back to the system. By default large blocks are mapped on
// their own and returned when freed, so each new large block is memory the process never had:
// a first touch of it costs page faults, which can outweigh the work done in it. Timings that
// mean to measure the work alone keep freed memory instead.
#pragma once

namespace host {

// From now on the heap keeps every freed block for later requests, large ones included; false
// when the heap cannot be told so.
bool retainFreedHeapMemory();

}  // namespace host
