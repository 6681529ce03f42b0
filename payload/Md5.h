// MD5 message digests (RFC 1321). The installer uses them to check its own file against the
// digest that packaging wrote behind it, and to compare an existing destination file with the
// digest stored for its payload entry; neither use needs collision resistance.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kMd5DigestSize = 16;

// An incremental digest: any number of update calls, then one finish. Whole 64-byte blocks are
// digested straight from the caller's data; only a block split between two calls is copied.
class Md5 {
public:
    static constexpr size_t kBlockSize = 64;

    Md5();
    // The working state is wiped, as after finish.
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(const void* data, size_t size);
    // Writes the 16-byte digest and wipes the working state; the object then starts a new
    // digest.
    void finish(uint8_t digest[kMd5DigestSize]);

private:
    void start();

    uint32_t state_[4];
    uint64_t length_;  // bytes taken in so far
    uint8_t pending_[kBlockSize];
};

// The digest of a buffer of length bytes (a negative length digests nothing). The working state
// is wiped afterwards. It cannot fail.
void md5Digest(const void* buffer, int32_t length, uint8_t digest[kMd5DigestSize]);
