/*
 * Exercises the heap wrappers, mostly by making a chosen allocation fail and checking what the
 * caller gets back. ScopedAllocationFailure arms a countdown that plain, reallocating, aligned and
 * typed allocations draw on, and allocationsUntilFailure reads what is left of it. The other tests
 * cover wiping a byte range, size arithmetic that saturates, and alignment to 128 bytes.
 */
#include "support/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(Memory, InjectedFailureHitsTheNthAllocationOnly) {
    ScopedAllocationFailure failure(3);
    void* first = heapAllocate(8);
    void* second = heapReallocate(nullptr, 8);
    // Reallocating a null pointer counts as an allocation, so two of the three are used up and one
    // is left. The third call then returns null, and the countdown rests at 0 so the fourth
    // succeeds.
    EXPECT_EQ(allocationsUntilFailure(), 1);
    void* third = heapAllocate(8);
    void* fourth = heapAllocate(8);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    EXPECT_EQ(allocationsUntilFailure(), 0);
    heapFree(first);
    heapFree(second);
    heapFree(fourth);
}

TEST(Memory, FailedReallocationLeavesTheBlockAsItWas) {
    char* block = static_cast<char*>(heapAllocate(4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abc", 4);
    {
        ScopedAllocationFailure failure(1);
        // Null has two meanings here: after a failure the caller still owns the old block, while
        // after the size 0 call below the block is gone.
        EXPECT_EQ(heapReallocate(block, 1 << 20), nullptr);
    }
    EXPECT_STREQ(block, "abc");
    EXPECT_EQ(heapReallocate(block, 0), nullptr);  // frees it
}

TEST(Memory, SecureZeroClearsEveryByte) {
    std::vector<unsigned char> block(333, 0xa5);
    // Wipes 331 of the 333 bytes, leaving one 0xa5 at each end to reveal a write outside the
    // range.
    EXPECT_EQ(secureZero(block.data() + 1, block.size() - 2), 0);
    EXPECT_EQ(block.front(), 0xa5);
    EXPECT_EQ(block.back(), 0xa5);
    for (size_t i = 1; i + 1 < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(secureZero(nullptr, 16), 0);
    EXPECT_EQ(secureZero(block.data(), 0), 0);
    EXPECT_EQ(block.front(), 0xa5);
}

TEST(Memory, SaturatingByteSize) {
    EXPECT_EQ(saturatingByteSize(3, 8), 24u);
    EXPECT_EQ(saturatingByteSize(0, 8), 0u);
    // Twice this value is one more than size_t can hold and would wrap to 0, so the result stops
    // at SIZE_MAX.
    EXPECT_EQ(saturatingByteSize(SIZE_MAX / 2 + 1, 2), SIZE_MAX);
    EXPECT_EQ(saturatingByteSize(SIZE_MAX, 0), 0u);
}

TEST(Memory, AlignedAllocationsLieOn128ByteBoundaries) {
    std::vector<void*> blocks;
    for (size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{128}, size_t{1000}, size_t{4096}}) {
        // Several of each size, so the heap hands out starts with different remainders.
        for (int i = 0; i < 8; ++i) {
            void* block = alignedAlloc(size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 128, 0u);
            std::memset(block, 0x5a, size);  // the whole size is usable
            blocks.push_back(block);
        }
    }
    for (void* block : blocks) alignedFree(block);
    alignedFree(nullptr);
}

TEST(Memory, AlignedAllocationFailures) {
    {
        ScopedAllocationFailure failure(1);
        EXPECT_EQ(alignedAlloc(64), nullptr);
    }
    // A size whose overhead does not fit fails before the heap is asked.
    ScopedAllocationFailure failure(5);
    EXPECT_EQ(alignedAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(alignedAlloc(SIZE_MAX - 255), nullptr);
    EXPECT_EQ(allocationsUntilFailure(), 5);
}

TEST(Memory, AHeapBlockHoldsItsElementsAndIsHandedOnWhole) {
    HeapBlock<uint32_t> block = allocateHeapBlock<uint32_t>(4);
    ASSERT_NE(block, nullptr);
    for (uint32_t i = 0; i < 4; ++i) block[i] = i * 7;  // room for four elements, not four bytes
    // After release() the handle is null and no longer frees the block, so the test must.
    uint32_t* handed = block.release();
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(handed[3], 21u);
    heapFree(handed);

    ScopedAllocationFailure failure(1);
    EXPECT_EQ(allocateHeapBlock<char>(16), nullptr);
}

}  // namespace
