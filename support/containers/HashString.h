// The one hash function of the system's hash tables.
#pragma once

#include <cstddef>
#include <cstdint>

// Bob Jenkins' lookup3 hashlittle over length bytes, started from initialValue. The bytes are
// read one by one (never as whole words beyond the end), so a key may end anywhere, also at the
// end of its allocation; the values are those of the reference on little-endian machines.
uint32_t hashLittle(const void* bytes, size_t length, uint32_t initialValue);

// The tables' hash: hashLittle with initial value 0. The empty key hashes to 0xdeadbeef.
inline uint32_t hashString(const void* bytes, size_t length) {
    return hashLittle(bytes, length, 0);
}
