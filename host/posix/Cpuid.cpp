/*
 * Answers cpuid queries from the installed provider when there is one, and from the processor's
 * own instruction otherwise.
 */
#include "host/Cpuid.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "host/posix/Hook.h"

namespace host {

namespace {

using ProviderHook = ReplaceableHook<CpuidProvider>;

CpuidRegisters processorCpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    // __get_cpuid_count checks the highest leaf of the range first and fails above it.
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(leaf, subleaf, &a, &b, &c, &d)) {
        r.eax = a;
        r.ebx = b;
        r.ecx = c;
        r.edx = d;
    }
#else
    (void)leaf;
    (void)subleaf;
#endif
    // Above the highest leaf, or on other architectures, r goes back as its construction left it.
    return r;
}

}  // namespace

CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf) {
    // Tested and called through one local copy, so a replacement in between cannot leave an empty
    // provider to call.
    CpuidProvider provider = ProviderHook::instance().get();
    return provider ? provider(leaf, subleaf) : processorCpuid(leaf, subleaf);
}

CpuidProvider setCpuidProvider(CpuidProvider provider) {
    return ProviderHook::instance().replace(std::move(provider));
}

}  // namespace host
