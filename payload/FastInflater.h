// The fast road of inflation. Wherever the payload reader inflates, it knows the size of the
// result beforehand (a stripe's uncompressed size, a file's recorded size and its slack), so a
// zlib stream (header, DEFLATE data, Adler-32) can be inflated by libdeflate in one call over
// whole buffers, about twice as fast as zlib's inflate.
//
// The fast road only ever answers "done": any other outcome (damaged data, a checksum mismatch,
// too little room, no decompressor) sends the caller down the zlib road with the same input, so
// that every failure, with its code, is zlib's, and zlib stays the reference for what a stream
// means.
#pragma once

#include <cstdint>

struct libdeflate_decompressor;

// One object per reader: libdeflate's decompressor is reusable but not thread-safe. It is made
// on first use; an object is never shared across threads.
class FastInflater {
public:
    FastInflater() = default;
    ~FastInflater();
    FastInflater(const FastInflater&) = delete;
    FastInflater& operator=(const FastInflater&) = delete;

    // Inflates the zlib stream of sourceLength bytes into destination, which has room for room
    // bytes. True when the stream ended, checksum and all, within the room: *produced then holds
    // the bytes written. False for anything else, and the destination's bytes are then undefined:
    // the caller inflates the same input with zlib.
    bool inflate(uint8_t* destination, int64_t room, const uint8_t* source, int64_t sourceLength, int64_t* produced);

    // For the tests and fuzzers that compare the two roads: while disabled, every fast inflation
    // in the process declines, so that the readers answer from zlib alone. Enabled at start.
    static void setEnabled(bool enabled);
    static bool enabled();

    // For the fuzzers: called on the inflating thread with every stream the fast road finished,
    // its room and what it made of it; null (the start) calls nothing.
    using Observer = void (*)(const uint8_t* source, int64_t sourceLength, int64_t room, const uint8_t* result,
                              int64_t produced);
    static void setObserver(Observer observer);

private:
    libdeflate_decompressor* decompressor_ = nullptr;
};
