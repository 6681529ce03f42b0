// Numbers of the payload formats. They are little-endian and stand at any offset, so they are
// put together and taken apart byte by byte: never read or written through a cast of the bytes
// to a wider type, which would depend on the machine's byte order and alignment.
#pragma once

#include <cstdint>

inline uint32_t decodeU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline int32_t decodeI32(const uint8_t* bytes) {
    return static_cast<int32_t>(decodeU32(bytes));
}

inline uint64_t decodeU64(const uint8_t* bytes) {
    return static_cast<uint64_t>(decodeU32(bytes)) | static_cast<uint64_t>(decodeU32(bytes + 4)) << 32;
}

inline int64_t decodeI64(const uint8_t* bytes) {
    return static_cast<int64_t>(decodeU64(bytes));
}

inline void encodeU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void encodeU64(uint8_t* bytes, uint64_t value) {
    encodeU32(bytes, static_cast<uint32_t>(value));
    encodeU32(bytes + 4, static_cast<uint32_t>(value >> 32));
}
