// The processor's identification instruction, behind a provider that tests can replace.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

struct CpuidRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

using CpuidProvider = std::function<CpuidRegisters(uint32_t leaf, uint32_t subleaf)>;

// The registers that CPUID gives for the leaf and sub-leaf, from the installed provider or,
// without one, from the processor. On the processor a leaf above its highest (leaf 0 and
// 0x80000000 tell the highest of each range) reads as all zeros rather than as whatever
// the processor would answer, and a processor without the instruction reads all zeros.
CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf = 0);

// Installs a provider in place of the processor and returns the one it replaces (empty for
// the processor); an empty provider brings the processor back.
CpuidProvider setCpuidProvider(CpuidProvider provider);

}  // namespace host
