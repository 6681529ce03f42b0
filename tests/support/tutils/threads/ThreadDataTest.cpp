/*
 * Tests a sequence that keeps its elements in fixed-size blocks and a command queue that takes its
 * nodes from such blocks. Element lifetimes are followed through a static counter, memory through
 * the reported byte count and through allocations that are made to fail. After a failure the tests
 * go on using the container, to show that its content and order have survived.
 */
#include "support/tutils/threads/ThreadData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Memory.h"
#include "support/errors/Exceptions.h"
#include "support/tutils/threads/SequenceST.h"

namespace {

// A copy would not raise the counter but would lower it on destruction, so right totals also show
// that the elements are built in place.
struct Counted {
    static inline int alive = 0;
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() { --alive; }
    int value;
};

TEST(SequenceST, ElementsStayPutWhileTheListGrowsInBlocks) {
    TUtils::SequenceST<Counted, 10> sequence;
    std::vector<Counted*> addresses;
    for (int i = 0; i < 25; ++i) addresses.push_back(&sequence.emplace(i));
    EXPECT_EQ(sequence.count(), 25);
    EXPECT_EQ(Counted::alive, 25);

    int expected = 0;
    for (Counted& element : sequence) {
        EXPECT_EQ(&element, addresses[size_t(expected)]);
        EXPECT_EQ(element.value, expected);
        ++expected;
    }
    EXPECT_EQ(expected, 25);

    // Three blocks of ten; a full last block is followed by a new one only when needed.
    size_t threeBlocks = sequence.bytesAllocated();
    for (int i = 25; i < 30; ++i) sequence.emplace(i);
    EXPECT_EQ(sequence.bytesAllocated(), threeBlocks);
    sequence.emplace(30);
    // The 30 elements fill three blocks exactly, so the 31st takes a fourth: a third of the
    // earlier size, times four.
    EXPECT_EQ(sequence.bytesAllocated(), threeBlocks / 3 * 4);

    TUtils::SequenceST<Counted, 10> other;
    other.swap(sequence);
    EXPECT_TRUE(sequence.isEmpty());
    EXPECT_EQ(sequence.begin(), sequence.end());
    other.clear();
    // Checked while both sequences are still in scope, so it was clear that destroyed the
    // elements.
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(other.bytesAllocated(), 0u);
}

TEST(SequenceST, ABlockThatCannotBeAllocatedIsRaisedAndChangesNothing) {
    TUtils::SequenceST<int*, 10> sequence;
    int value = 0;
    for (int i = 0; i < 10; ++i) sequence.append(&value);
    std::string message;
    {
        ScopedAllocationFailure failure(1);
        try {
            sequence.append(&value);
        } catch (const TUtils::ExceptionMsg& exception) {
            message = exception.getText();
        }
    }
    EXPECT_EQ(message, "[_SequenceBlock] Could not allocate memory");
    EXPECT_EQ(sequence.count(), 10);
    // The retry takes the block that failed before; the eleventh element goes into it.
    sequence.append(&value);
    EXPECT_EQ(sequence.count(), 11);
}

TEST(CommandQueue, FirstInFirstOutWithNodesReused) {
    TUtils::CommandQueue queue;
    // Takes the first block ahead of time, which lets the loop below run while any allocation
    // would fail.
    ASSERT_TRUE(queue.reserve());
    int32_t command = 0;
    EXPECT_FALSE(queue.pop(command));

    // Steady state: a hundred pushes and pops of a few commands at a time allocate nothing.
    {
        ScopedAllocationFailure failure(1);
        for (int32_t round = 0; round < 100; ++round) {
            queue.push(round);
            queue.push(round + 1000);
            ASSERT_TRUE(queue.pop(command));
            EXPECT_EQ(command, round);
            ASSERT_TRUE(queue.pop(command));
            EXPECT_EQ(command, round + 1000);
        }
        // The countdown still stands at 1, so no allocation was even attempted.
        EXPECT_EQ(allocationsUntilFailure(), 1);
    }
    EXPECT_TRUE(queue.isEmpty());

    // More waiting commands than a block holds take a second block, in order still.
    for (int32_t i = 0; i < 150; ++i) queue.push(i);
    {
        ScopedAllocationFailure failure(1);
        std::string message;
        try {
            for (int32_t i = 150; i < 300; ++i) queue.push(i);
        } catch (const TUtils::ExceptionMsg& exception) {
            message = exception.getText();
        }
        EXPECT_EQ(message, "[_SequenceBlock] Could not allocate memory");
    }
    // The 150 commands took two blocks of 100 nodes. Commands 150 to 199 used up the second, and
    // 200 failed on the third, so 0 to 199 come out.
    int32_t expected = 0;
    while (queue.pop(command)) EXPECT_EQ(command, expected++);
    EXPECT_EQ(expected, 200) << "the 50 nodes left in the second block were used before the failure";
}

}  // namespace
