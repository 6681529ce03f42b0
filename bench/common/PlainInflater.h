// What the payload benchmarks time the reader against: one library call over a whole zlib
// stream into a buffer of known room, with nothing of the reader around it. zlib is the
// reference the ratios are taken to; libdeflate shows how close the reader comes to the library
// it inflates with.
#pragma once

#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "bench/common/BenchSupport.h"

namespace bench {

enum class Library { Zlib, Libdeflate };

class PlainInflater {
public:
    explicit PlainInflater(Library library) : library_(library) {
        if (library_ == Library::Libdeflate) {
            decompressor_ = libdeflate_alloc_decompressor();
            if (decompressor_ == nullptr) fail("libdeflate_alloc_decompressor failed");
        }
    }
    ~PlainInflater() { libdeflate_free_decompressor(decompressor_); }
    PlainInflater(const PlainInflater&) = delete;
    PlainInflater& operator=(const PlainInflater&) = delete;

    // True when the stream inflated within the room; *produced then holds its length.
    bool inflate(uint8_t* out, size_t room, const uint8_t* in, size_t inLength, size_t* produced) {
        if (library_ == Library::Libdeflate) {
            return libdeflate_zlib_decompress(decompressor_, in, inLength, out, room, produced) == LIBDEFLATE_SUCCESS;
        }
        uLongf length = static_cast<uLongf>(room);
        if (uncompress(out, &length, in, static_cast<uLong>(inLength)) != Z_OK) return false;
        *produced = static_cast<size_t>(length);
        return true;
    }

private:
    Library library_;
    libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace bench
