// How much data a zlib stream can stand for, so that a size announced beside a stream can be
// weighed before a buffer of that size is allocated.
//
// Deflate spends at least two bits on a match (one for the length code, one for the distance
// code) and a match covers at most 258 bytes, so no stream of n bytes inflates to more than
// 1032 n bytes. An announced size beyond that cannot be the stream's and is refused at once
// instead of allocating it; no valid archive comes near the bound.
#pragma once

#include <cstdint>
#include <limits>

constexpr int64_t kMaxInflateRatio = 1032;

// The most that compressed bytes can inflate to (saturated, 0 for a negative count).
inline int64_t maxInflatedSize(int64_t compressed) {
    if (compressed <= 0) return 0;
    if (compressed > std::numeric_limits<int64_t>::max() / kMaxInflateRatio) return std::numeric_limits<int64_t>::max();
    return compressed * kMaxInflateRatio;
}
