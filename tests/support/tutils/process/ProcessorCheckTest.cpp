/*
 * Checks processor feature detection against made-up CPUID answers. A FakeProcessor describes the
 * registers, and a ScopedProcessor installs it as the CPUID provider until the end of its scope,
 * so detectCpuFeatures and checkCpuInstructionSets see that processor instead of the real one. The
 * tests cover the choice and cutting of the message, the mapping of register bits to feature bits,
 * and the rule that a leaf counts only if the processor says it has it. On x86-64 one last test
 * asks the real processor.
 */
#include "support/tutils/process/ProcessorCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/Cpuid.h"

namespace {

// Register bits of the instruction sets, as leaf 1 gives them.
constexpr uint32_t kEdxSse = 1u << 25;
constexpr uint32_t kEdxSse2 = 1u << 26;
constexpr uint32_t kEcxSse3 = 1u << 0;
constexpr uint32_t kEcxSsse3 = 1u << 9;
constexpr uint32_t kEcxSse41 = 1u << 19;
constexpr uint32_t kEcxSse42 = 1u << 20;
constexpr uint32_t kEcxPopcnt = 1u << 23;
constexpr uint32_t kEcxAvx = 1u << 28;
// Only the ECX part of the required sets; SSE and SSE2 are reported in EDX and are added by
// withRequired.
constexpr uint32_t kAllRequiredEcx = kEcxSse3 | kEcxSsse3 | kEcxSse41 | kEcxSse42;

// By default leaf 7 and extended leaf 0x80000001 exist, but no feature bit is set.
struct FakeProcessor {
    uint32_t highestBasicLeaf = 7;
    uint32_t highestExtendedLeaf = 0x80000001u;
    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf7Ebx = 0;
    uint32_t extendedEcx = 0;
    // What a processor answers for a leaf above its highest: the registers of another leaf.
    uint32_t garbage = 0xffffffffu;
};

// Installs the fake for the test's lifetime and puts the previous provider back.
class ScopedProcessor {
public:
    explicit ScopedProcessor(const FakeProcessor& fake) {
        // The fake is captured by value, so changing or destroying the caller's object later does
        // not alter the installed answers.
        previous_ = host::setCpuidProvider([fake](uint32_t leaf, uint32_t subleaf) {
            host::CpuidRegisters r;
            const bool extended = leaf >= 0x80000000u;
            // Basic and extended leaves have separate limits. With highestBasicLeaf 6, leaf 7 gets
            // the garbage, while 0x80000001 is still judged by highestExtendedLeaf alone.
            if ((!extended && leaf > fake.highestBasicLeaf) || (extended && leaf > fake.highestExtendedLeaf)) {
                r.eax = r.ebx = r.ecx = r.edx = fake.garbage;
                return r;
            }
            if (leaf == 0) r.eax = fake.highestBasicLeaf;
            if (leaf == 1) {
                r.ecx = fake.leaf1Ecx;
                r.edx = fake.leaf1Edx;
            }
            if (leaf == 7 && subleaf == 0) r.ebx = fake.leaf7Ebx;
            if (leaf == 0x80000000u) r.eax = fake.highestExtendedLeaf;
            if (leaf == 0x80000001u) r.ecx = fake.extendedEcx;
            return r;
        });
    }
    // Nested instances must end in reverse order, as local variables do; otherwise an outer fake
    // would be put back after its own scope.
    ~ScopedProcessor() { host::setCpuidProvider(previous_); }
    // A copy would restore the previous provider a second time.
    ScopedProcessor(const ScopedProcessor&) = delete;
    ScopedProcessor& operator=(const ScopedProcessor&) = delete;

private:
    host::CpuidProvider previous_;
};

// Builds a processor with all six required sets except those in missingEcx. SSE and SSE2 stay
// present whatever is passed, since they are not ECX bits.
FakeProcessor withRequired(uint32_t missingEcx) {
    FakeProcessor fake;
    fake.leaf1Edx = kEdxSse | kEdxSse2;
    fake.leaf1Ecx = kAllRequiredEcx & ~missingEcx;
    return fake;
}

std::string check(int32_t size, int32_t* result) {
    // The buffer has 1024 bytes whatever size is claimed, so size must not exceed that. The '#'
    // filling makes a missing terminator show up as extra characters in the returned text.
    std::string buffer(1024, '#');
    *result = checkCpuInstructionSets(&buffer[0], size);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

TEST(ProcessorCheck, MissingRequiredSetsAreNamedInBitOrder) {
    struct Case {
        uint32_t missingEcx;
        const char* message;
    } cases[] = {
        {kEcxSse42, "Incompatible CPU detected! Missing instruction sets: SSE4.2"},
        {kEcxSsse3 | kEcxSse41 | kEcxSse42,
         "Incompatible CPU detected! Missing instruction sets: SSSE3, SSE4.1, SSE4.2"},
        {kEcxSse3 | kEcxSse42, "Incompatible CPU detected! Missing instruction sets: SSE3, SSE4.2"},
    };
    for (const Case& c : cases) {
        ScopedProcessor processor(withRequired(c.missingEcx));
        int32_t result = 0;
        EXPECT_EQ(check(1024, &result), c.message);
        EXPECT_EQ(result, -2);
    }
}

TEST(ProcessorCheck, BufferSizeChoosesTheShortOrTheLongForm) {
    ScopedProcessor processor(withRequired(kEcxSse42));  // mask 0000001f
    int32_t result = 0;
    // This short form has 68 characters and fills 69 bytes with its terminator. From 70 bytes on
    // the names are written instead, even if they have to be cut.
    EXPECT_EQ(check(69, &result), "Incompatible CPU detected! (supported: 0000001f, required: 0000003f)");
    EXPECT_EQ(result, -2);
    EXPECT_EQ(check(70, &result), "Incompatible CPU detected! Missing instruction sets: SSE4.2");
    EXPECT_EQ(result, -2);
    // Cut to the buffer, always terminated.
    EXPECT_EQ(check(11, &result), "Incompatib");
    // Without a buffer the result alone still tells that sets are missing.
    EXPECT_EQ(checkCpuInstructionSets(nullptr, 1024), -2);
}

TEST(ProcessorCheck, EveryRequiredSetPresentLeavesTheBufferUntouched) {
    ScopedProcessor processor(withRequired(0));
    char buffer[16] = "untouched";
    EXPECT_EQ(checkCpuInstructionSets(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
}

TEST(ProcessorCheck, NoProcessorFeaturesGiveAllSixNames) {
    FakeProcessor fake;
    ScopedProcessor processor(fake);
    int32_t result = 0;
    EXPECT_EQ(check(1024, &result),
              "Incompatible CPU detected! Missing instruction sets: SSE, SSE2, SSE3, SSSE3, SSE4.1, SSE4.2");
    EXPECT_EQ(check(69, &result), "Incompatible CPU detected! (supported: 00000000, required: 0000003f)");
    // The names do not fit into 70 bytes: 69 characters remain, which end right after the comma
    // behind SSE3, and the last byte is the terminator.
    EXPECT_EQ(check(70, &result), "Incompatible CPU detected! Missing instruction sets: SSE, SSE2, SSE3,");
}

TEST(ProcessorCheck, DetectionReportsOnlyRequestedSets) {
    FakeProcessor fake = withRequired(0);
    fake.leaf1Ecx |= kEcxPopcnt | kEcxAvx;
    // Bit 5 is AVX2; bits 3 and 8 are BMI1 and BMI2, which together make the single BMI feature.
    fake.leaf7Ebx = (1u << 5) | (1u << 3) | (1u << 8);
    fake.extendedEcx = 1u << 6;
    ScopedProcessor processor(fake);
    // Eleven bits: the six required sets plus POPCNT, AVX, AVX2, BMI and SSE4a.
    EXPECT_EQ(detectCpuFeatures(0x7ff), 0x7ffu);
    EXPECT_EQ(detectCpuFeatures(kCpuSse2 | kCpuAvx2), uint32_t(kCpuSse2 | kCpuAvx2));
    EXPECT_EQ(detectCpuFeatures(0), 0u);
    EXPECT_EQ(detectCpuFeatures(0xfffff800u), 0u);  // bits without a set
}

TEST(ProcessorCheck, BmiNeedsBothOfItsBits) {
    FakeProcessor fake = withRequired(0);
    fake.leaf7Ebx = 1u << 3;  // BMI1 without BMI2
    ScopedProcessor processor(fake);
    // The AVX2 bit of leaf 7 is clear too, so neither requested feature is reported.
    EXPECT_EQ(detectCpuFeatures(kCpuBmi | kCpuAvx2), 0u);
}

TEST(ProcessorCheck, LeavesAboveTheHighestAreNeverRead) {
    // The processor answers leaf 7 and the extended leaf with all bits set, but says that it has
    // neither: nothing of them may be taken as present.
    FakeProcessor fake = withRequired(0);
    fake.highestBasicLeaf = 6;
    fake.highestExtendedLeaf = 0x80000000u;
    ScopedProcessor processor(fake);
    EXPECT_EQ(detectCpuFeatures(kCpuAvx2 | kCpuBmi | kCpuSse4a), 0u);
    // The required sets come from leaf 1, which is still within the limit of 6, so they are found.
    EXPECT_EQ(detectCpuFeatures(kRequiredCpuFeatures), kRequiredCpuFeatures);

    FakeProcessor ancient;
    // Now leaf 1 itself lies above the highest leaf, so even the SSE bits set in the next line
    // must not count.
    ancient.highestBasicLeaf = 0;
    ancient.leaf1Edx = kEdxSse | kEdxSse2;
    ScopedProcessor none(ancient);
    EXPECT_EQ(detectCpuFeatures(0x7ff), 0u);
}

#if defined(__x86_64__)
TEST(ProcessorCheck, ThisProcessorPassesAsTheBuildNeedsIt) {
    // Every x86-64 machine that runs the tests has SSE2; the rest depends on it, but the answer
    // never holds bits that were not asked for.
    EXPECT_EQ(detectCpuFeatures(kCpuSse | kCpuSse2), uint32_t(kCpuSse | kCpuSse2));
    // Masks out the requested bit, so the check holds whether or not this processor has SSE4a.
    EXPECT_EQ(detectCpuFeatures(kCpuSse4a) & ~uint32_t(kCpuSse4a), 0u);
}
#endif

}  // namespace
