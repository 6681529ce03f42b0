#include "support/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Memory, InjectedFailureHitsTheNthAllocationOnly) {
    ScopedAllocationFailure failure(3);
    void* first = heapAllocate(8);
    void* second = heapReallocate(nullptr, 8);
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
        EXPECT_EQ(heapReallocate(block, 1 << 20), nullptr);
    }
    EXPECT_STREQ(block, "abc");
    EXPECT_EQ(heapReallocate(block, 0), nullptr);  // frees it
}

TEST(Memory, SaturatingByteSize) {
    EXPECT_EQ(saturatingByteSize(3, 8), 24u);
    EXPECT_EQ(saturatingByteSize(0, 8), 0u);
    EXPECT_EQ(saturatingByteSize(SIZE_MAX / 2 + 1, 2), SIZE_MAX);
    EXPECT_EQ(saturatingByteSize(SIZE_MAX, 0), 0u);
}

}  // namespace
