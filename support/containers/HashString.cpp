#include "support/containers/HashString.h"

#include <cstring>

namespace {

inline uint32_t rotate(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// Composed from bytes so the result does not depend on the machine's byte order; compilers
// turn it into a single load where that is allowed.
inline uint32_t loadLittleEndian(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= c; a ^= rotate(c, 4);  c += b;
    b -= a; b ^= rotate(a, 6);  a += c;
    c -= b; c ^= rotate(b, 8);  b += a;
    a -= c; a ^= rotate(c, 16); c += b;
    b -= a; b ^= rotate(a, 19); a += c;
    c -= b; c ^= rotate(b, 4);  b += a;
}

inline void finalMix(uint32_t& a, uint32_t& b, uint32_t& c) {
    c ^= b; c -= rotate(b, 14);
    a ^= c; a -= rotate(c, 11);
    b ^= a; b -= rotate(a, 25);
    c ^= b; c -= rotate(b, 16);
    a ^= c; a -= rotate(c, 4);
    b ^= a; b -= rotate(a, 14);
    c ^= b; c -= rotate(b, 24);
}

}  // namespace

uint32_t hashLittle(const void* bytes, size_t length, uint32_t initialValue) {
    const unsigned char* k = static_cast<const unsigned char*>(bytes);
    // lookup3 folds the length in as 32 bits.
    uint32_t a = 0xdeadbeefu + static_cast<uint32_t>(length) + initialValue;
    uint32_t b = a;
    uint32_t c = a;

    // The last block, even a full one, goes through the final mix instead of mix.
    while (length > 12) {
        a += loadLittleEndian(k);
        b += loadLittleEndian(k + 4);
        c += loadLittleEndian(k + 8);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    if (length == 0) return c;

    // The reference adds the 1 to 12 remaining bytes one by one, which is the same as adding
    // the words of a zero-padded copy.
    unsigned char tail[12] = {};
    std::memcpy(tail, k, length);
    a += loadLittleEndian(tail);
    b += loadLittleEndian(tail + 4);
    c += loadLittleEndian(tail + 8);
    finalMix(a, b, c);
    return c;
}
