// Numbers of the payload formats. They are little-endian and stand at any offset, so they are
// put together byte by byte: never read through a cast of the bytes to a wider type, which
// would depend on the machine's byte order and alignment.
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
