// Where the payload begins in the executable's own file: packaging appends the overlay and
// writes its file offset over the first four bytes of a field of the executable's data.
#pragma once

#include <cstdint>

// Size of the field, and how many of its bytes packaging overwrites.
constexpr int32_t kPayloadOffsetFieldSize = 20;

// False while the field still begins with its marker, that is, when the executable was never
// packed and carries no payload.
bool hasPatchedPayloadOffset();

// The overlay's offset in the executable's file, the field's first four bytes as an unsigned
// 32-bit little-endian number; meaningful only when hasPatchedPayloadOffset holds.
uint32_t patchedPayloadOffset();

// For tests: the field itself, to patch and restore it.
char* payloadOffsetFieldForTests();
