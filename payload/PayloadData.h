// The bytes of one payload file taken out of the overlay, as the engine hands them to its
// callers (the install description, the splash image): a heap block and its length.
//
// The record owns nothing by itself: whoever holds it frees the buffer with heapFree when done.
// A filler frees the buffer the record held before it stores a new one.
#pragma once

#include <cstdint>

struct PayloadData {
    int64_t size = 0;
    uint8_t* buffer = nullptr;
};
