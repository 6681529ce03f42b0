/*
 * Checks both sources of the registers that host::cpuid returns: a callable installed through
 * setCpuidProvider and, in x86-64 builds, the processor itself. An installed provider stays in
 * force until it is replaced, so the first test puts back the empty one before the second asks the
 * real processor.
 */
#include "host/Cpuid.h"

#include <gtest/gtest.h>

namespace {

TEST(HostCpuid, AnInstalledProviderAnswersInPlaceOfTheProcessor) {
    host::CpuidProvider before = host::setCpuidProvider([](uint32_t leaf, uint32_t subleaf) {
        host::CpuidRegisters r;
        // Echoing the arguments shows that leaf and sub-leaf both arrive, and in that order.
        r.eax = leaf;
        r.ebx = subleaf;
        r.ecx = 0x00100000;  // SSE4.2 only
        r.edx = 0xdeadbeef;
        return r;
    });
    EXPECT_FALSE(before);  // the processor was answering
    host::CpuidRegisters r = host::cpuid(7, 3);
    EXPECT_EQ(r.eax, 7u);
    EXPECT_EQ(r.ebx, 3u);
    EXPECT_EQ(r.ecx, 0x00100000u);
    EXPECT_EQ(r.edx, 0xdeadbeefu);
    EXPECT_EQ(host::cpuid(1).ebx, 0u);  // sub-leaf 0 by default

    host::CpuidProvider mine = host::setCpuidProvider(nullptr);
    ASSERT_TRUE(mine);  // handed back, so a test can nest providers
    EXPECT_EQ(mine(5, 6).eax, 5u);
    EXPECT_NE(host::cpuid(7, 3).edx, 0xdeadbeefu);
}

#if defined(__x86_64__)
TEST(HostCpuid, TheProcessorAnswersAndLeavesUnknownLeavesEmpty) {
    host::CpuidRegisters top = host::cpuid(0);
    EXPECT_GE(top.eax, 1u);
    EXPECT_NE(top.ebx, 0u);  // the vendor's name
    EXPECT_TRUE(host::cpuid(1).edx & (1u << 26));  // every 64-bit x86 has SSE2
    // Intel processors answer a basic leaf past the highest with the highest leaf's data, so zeros
    // here need a range check before the instruction.
    host::CpuidRegisters beyond = host::cpuid(top.eax + 1);
    EXPECT_EQ(beyond.eax | beyond.ebx | beyond.ecx | beyond.edx, 0u);
    uint32_t topExtended = host::cpuid(0x80000000).eax;
    host::CpuidRegisters beyondExtended = host::cpuid(topExtended + 1);
    EXPECT_EQ(beyondExtended.eax | beyondExtended.ebx | beyondExtended.ecx | beyondExtended.edx, 0u);
}
#endif

}  // namespace
