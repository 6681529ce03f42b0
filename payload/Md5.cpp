/*
 * Computes MD5 digests of data that arrives in pieces of any size. The constructor sets the
 * starting state, update digests full 64-byte blocks as they become complete and keeps the
 * remainder in pending_, and finish pads that remainder, digests it and writes out the state
 * words. The byte count in length_ drives all of this: its value modulo 64 tells how many bytes of
 * pending_ are waiting, so the two must change together. The one-shot function at the end runs the
 * same path on a single buffer.
 */
#include "payload/Md5.h"

#include <cstring>

#include "payload/LittleEndian.h"
#include "support/Memory.h"

#if !defined(__BYTE_ORDER__) || (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__ && __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__)
#error "The digest reads a block's words in the machine's byte order and needs to know it"
#endif

namespace {

// n must stay between 1 and 31, since a shift by 32 is undefined for a 32-bit value; the rounds
// below use 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The four rounds. G is written as a sum of two disjoint terms and I's complement is folded
// into the expression so that each step's independent parts can start before the previous
// step's result is known: MD5 is one long dependency chain, and that is all a compiler can
// shorten.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// The arguments appear more than once in the expansion, so they must be plain variables or
// constants without side effects. Only a is changed; the next step takes it in another role.
#define MD5_STEP(f, a, b, c, d, word, constant, shift)              \
    do {                                                             \
        (a) += f((b), (c), (d)) + (word) + (constant);               \
        (a) = rotateLeft((a), (shift)) + (b);                        \
    } while (0)

// No bit can be set in both c & ~d and b & d, so adding the two gives the same value as OR and
// they can go into a one at a time.
#define MD5_STEP_G(a, b, c, d, word, constant, shift)                 \
    do {                                                             \
        (a) += (word) + (constant) + ((c) & ~(d));                   \
        (a) += (b) & (d);                                            \
        (a) = rotateLeft((a), (shift)) + (b);                        \
    } while (0)

// Digests count whole blocks. A block's sixteen little-endian words are copied out at once (a
// big-endian machine then swaps each): a build with sanitizers checks that copy once, where it
// checked each of sixteen words put together from four bytes, which made the check of a whole
// download take about 1.6 times as long as without sanitizers.
void processBlocks(uint32_t state[4], const uint8_t* data, size_t count) {
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    for (; count > 0; --count, data += Md5::kBlockSize) {
        uint32_t x[16];
        // The copy also lifts any alignment demand on data, which may point anywhere into a
        // caller's buffer.
        std::memcpy(x, data, sizeof x);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        for (uint32_t& word : x) word = __builtin_bswap32(word);
#endif
        // The values from before this block are kept because they are added back after the 64
        // steps.
        uint32_t aa = a, bb = b, cc = c, dd = d;

        // The first round takes the words in order. The variables shift by one place a step, so a,
        // d, c and b are updated in turn and are back in their places after four steps.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        // Step i of this round, counted from 0, takes word (1 + 5i) mod 16: 1, 6, 11, 0 and so on.
        MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // Here the word is (5 + 3i) mod 16: 5, 8, 11, 14, 1.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // Here the word is 7i mod 16: 0, 7, 14, 5.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        // These sums wrap modulo 2^32, as MD5 requires, and become the input of the next block.
        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_H
#undef MD5_I
#undef MD5_STEP
#undef MD5_STEP_G

}  // namespace

Md5::Md5() {
    start();
}

Md5::~Md5() {
    secureZero(this, sizeof(*this));
}

// pending_ needs no clearing: with length_ at 0, none of its bytes count as waiting.
void Md5::start() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    length_ = 0;
}

// With 10 bytes waiting, a call with 70 bytes uses 54 to complete the pending block, finds no
// further whole block in the other 16 and keeps those; length_ is then 80, and 80 % 64 is again
// 16.
void Md5::update(const void* data, size_t size) {
    if (data == nullptr || size == 0) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Must be read before length_ grows, as it describes what earlier calls left in pending_.
    size_t used = static_cast<size_t>(length_ % kBlockSize);
    length_ += size;
    if (used > 0) {
        size_t fill = kBlockSize - used;
        // An exact fit goes on to be digested, so pending_ is never left full between calls;
        // finish relies on that for its first padding byte.
        if (size < fill) {
            std::memcpy(pending_ + used, bytes, size);
            return;
        }
        std::memcpy(pending_ + used, bytes, fill);
        processBlocks(state_, pending_, 1);
        bytes += fill;
        size -= fill;
    }
    size_t blocks = size / kBlockSize;
    if (blocks > 0) processBlocks(state_, bytes, blocks);
    size_t rest = size - blocks * kBlockSize;
    // By now any earlier pending bytes have been digested, so the remainder can start at the front
    // of pending_.
    if (rest > 0) std::memcpy(pending_, bytes + blocks * kBlockSize, rest);
}

void Md5::finish(uint8_t digest[kMd5DigestSize]) {
    // The padding: a 1 bit, zeros up to 56 bytes into a block, then the length in bits.
    uint64_t bits = length_ * 8;
    // At most 63, so the 0x80 byte always has room.
    size_t used = static_cast<size_t>(length_ % kBlockSize);
    pending_[used++] = 0x80;
    // The last 8 bytes of the final block belong to the length. After 55 bytes of data used is 56
    // and the length still fits; after 56 it is 57, so this block is filled with zeros and the
    // length goes into a second one.
    if (used > kBlockSize - 8) {
        std::memset(pending_ + used, 0, kBlockSize - used);
        processBlocks(state_, pending_, 1);
        used = 0;
    }
    std::memset(pending_ + used, 0, kBlockSize - 8 - used);
    encodeU64(pending_ + kBlockSize - 8, bits);
    processBlocks(state_, pending_, 1);
    for (int i = 0; i < 4; ++i) encodeU32(digest + 4 * i, state_[i]);
    // Wiping leaves the state words at zero, which is not MD5's starting state, so start must
    // follow before the object can be used again.
    secureZero(this, sizeof(*this));
    start();
}

// A null buffer is skipped by update, so it yields the digest of empty input whatever the length.
void md5Digest(const void* buffer, int32_t length, uint8_t digest[kMd5DigestSize]) {
    Md5 md5;
    if (length > 0) md5.update(buffer, static_cast<size_t>(length));
    md5.finish(digest);
}
