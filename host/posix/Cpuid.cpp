#include "host/Cpuid.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <mutex>

namespace host {

namespace {

// Never destroyed, so that threads still running while the process ends may ask.
std::mutex& providerMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

CpuidProvider& installedProvider() {
    static CpuidProvider* provider = new CpuidProvider;
    return *provider;
}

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
    return r;
}

}  // namespace

CpuidRegisters cpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidProvider provider;
    {
        std::lock_guard<std::mutex> lock(providerMutex());
        provider = installedProvider();
    }
    return provider ? provider(leaf, subleaf) : processorCpuid(leaf, subleaf);
}

CpuidProvider setCpuidProvider(CpuidProvider provider) {
    std::lock_guard<std::mutex> lock(providerMutex());
    CpuidProvider previous = std::move(installedProvider());
    installedProvider() = std::move(provider);
    return previous;
}

}  // namespace host
