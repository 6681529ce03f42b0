#pragma once
// Bytes that compress poorly but are the same on every run: a xorshift sequence from a seed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostra_test {

inline std::string pseudoRandom(size_t n, uint32_t seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        bytes[i] = static_cast<char>(seed >> 11);
    }
    return bytes;
}

}  // namespace ostra_test
