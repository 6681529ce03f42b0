// The processor check made before anything else runs: the executable needs the instruction sets
// SSE to SSE4.2 and refuses to start without them.
#pragma once

#include <cstdint>

// Bits of the feature mask, one per instruction set.
enum CpuFeature : uint32_t {
    kCpuSse = 1u << 0,
    kCpuSse2 = 1u << 1,
    kCpuSse3 = 1u << 2,
    kCpuSsse3 = 1u << 3,
    kCpuSse41 = 1u << 4,
    kCpuSse42 = 1u << 5,
    kCpuPopcnt = 1u << 6,
    kCpuSse4a = 1u << 7,
    kCpuAvx = 1u << 8,
    kCpuAvx2 = 1u << 9,
    kCpuBmi = 1u << 10,
};

// The sets the executable cannot run without: SSE to SSE4.2.
constexpr uint32_t kRequiredCpuFeatures = 0x3f;

// The requested sets that the processor has; bits that were not requested are never set. AVX is
// reported as the processor gives it, without asking whether the system saves its registers.
uint32_t detectCpuFeatures(uint32_t request);

// 0 when every required set is present, the buffer then untouched. Otherwise -2, with the message
// in the buffer, cut to its size: a buffer of up to 69 bytes gets the masks ("Incompatible CPU
// detected! (supported: %08x, required: %08x)"), a larger one the names of the missing sets.
// A null buffer gets nothing.
int32_t checkCpuInstructionSets(char* buffer, int32_t size);
