#include "support/tutils/process/ProcessorCheck.h"

#include "host/Cpuid.h"
#include "support/strings/CString.h"

namespace {

enum class CpuRegister { Ebx, Ecx, Edx };

struct FeatureRow {
    uint32_t bit;
    const char* name;
    uint32_t leaf;
    CpuRegister reg;
    uint32_t bits;  // every one of them must be set
};

// In bit order, so the missing names come out in this order too.
constexpr FeatureRow kFeatures[] = {
    {kCpuSse, "SSE", 1, CpuRegister::Edx, 1u << 25},
    {kCpuSse2, "SSE2", 1, CpuRegister::Edx, 1u << 26},
    {kCpuSse3, "SSE3", 1, CpuRegister::Ecx, 1u << 0},
    {kCpuSsse3, "SSSE3", 1, CpuRegister::Ecx, 1u << 9},
    {kCpuSse41, "SSE4.1", 1, CpuRegister::Ecx, 1u << 19},
    {kCpuSse42, "SSE4.2", 1, CpuRegister::Ecx, 1u << 20},
    {kCpuPopcnt, "POPCNT", 1, CpuRegister::Ecx, 1u << 23},
    {kCpuSse4a, "SSE4a", 0x80000001u, CpuRegister::Ecx, 1u << 6},
    {kCpuAvx, "AVX", 1, CpuRegister::Ecx, 1u << 28},
    {kCpuAvx2, "AVX2", 7, CpuRegister::Ebx, 1u << 5},
    {kCpuBmi, "BMI", 7, CpuRegister::Ebx, (1u << 3) | (1u << 8)},
};

constexpr uint32_t kHighestExtendedLeaf = 0x80000000u;
constexpr int32_t kShortMessageLimit = 69;
constexpr int32_t kMissingNamesRoom = 256;  // 255 characters and the terminator

uint32_t registerValue(const host::CpuidRegisters& r, CpuRegister reg) {
    switch (reg) {
        case CpuRegister::Ebx: return r.ebx;
        case CpuRegister::Ecx: return r.ecx;
        case CpuRegister::Edx: return r.edx;
    }
    return 0;
}

// Sets the requested bits of the rows of one leaf whose register bits are all present.
uint32_t testLeaf(uint32_t request, uint32_t leaf, const host::CpuidRegisters& r) {
    uint32_t found = 0;
    for (const FeatureRow& row : kFeatures) {
        if (row.leaf != leaf || (request & row.bit) == 0) continue;
        if ((registerValue(r, row.reg) & row.bits) == row.bits) found |= row.bit;
    }
    return found;
}

}  // namespace

uint32_t detectCpuFeatures(uint32_t request) {
    // A leaf above the highest one that leaf 0 reports answers with whatever the processor
    // pleases (often the highest leaf's registers), so neither leaf 1 nor leaf 7 is read then.
    const uint32_t highestBasicLeaf = host::cpuid(0).eax;
    uint32_t found = 0;
    if (highestBasicLeaf >= 1) found |= testLeaf(request, 1, host::cpuid(1));
    if ((request & kCpuSse4a) != 0 && host::cpuid(kHighestExtendedLeaf).eax >= 0x80000001u)
        found |= testLeaf(request, 0x80000001u, host::cpuid(0x80000001u));
    if ((request & (kCpuAvx2 | kCpuBmi)) != 0 && highestBasicLeaf >= 7)
        found |= testLeaf(request, 7, host::cpuid(7, 0));
    return found;
}

int32_t checkCpuInstructionSets(char* buffer, int32_t size) {
    const uint32_t detected = detectCpuFeatures(kRequiredCpuFeatures);
    if ((detected & kRequiredCpuFeatures) == kRequiredCpuFeatures) return 0;
    if (buffer == nullptr) return -2;
    if (size <= kShortMessageLimit) {
        formatToBuffer(buffer, size, "Incompatible CPU detected! (supported: %08x, required: %08x)", detected,
                       kRequiredCpuFeatures);
        return -2;
    }
    char missing[kMissingNamesRoom] = "";
    for (const FeatureRow& row : kFeatures) {
        if ((kRequiredCpuFeatures & row.bit) == 0 || (detected & row.bit) != 0) continue;
        if (missing[0] != '\0') appendBounded(missing, ", ", kMissingNamesRoom);
        appendBounded(missing, row.name, kMissingNamesRoom);
    }
    formatToBuffer(buffer, size, "Incompatible CPU detected! Missing instruction sets: %s", missing);
    return -2;
}
