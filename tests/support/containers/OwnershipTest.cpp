/*
 * Checks two ownership helpers: one frees a heap block and nulls its pointer, the other holds a
 * critical section for one scope, even when an exception ends it.
 */
#include "support/containers/Ownership.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "support/Memory.h"

namespace {

TEST(Ownership, FreeAndNull) {
    char* block = static_cast<char*>(heapAllocate(16));
    ASSERT_NE(block, nullptr);
    freeAndNull(block);
    EXPECT_EQ(block, nullptr);
    freeAndNull(block);  // null: nothing happens
    EXPECT_EQ(block, nullptr);
}

// The attempt runs on a second thread because the owner of a critical section may enter it again,
// so its own try would prove nothing. The join comes before the read of entered, which the other
// thread writes.
bool lockedElsewhere(host::CriticalSection& section) {
    bool entered = false;
    std::thread other([&] {
        entered = section.tryEnter();
        if (entered) section.leave();
    });
    other.join();
    return !entered;
}

TEST(Ownership, ScopedCriticalSectionLeavesOnEveryPath) {
    host::CriticalSection section;
    {
        ScopedCriticalSection guard(&section);
        EXPECT_TRUE(lockedElsewhere(section));
    }
    EXPECT_FALSE(lockedElsewhere(section));

    try {
        ScopedCriticalSection guard(&section);
        throw std::runtime_error("leaving by exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(lockedElsewhere(section));

    // A null section is accepted on entry and on leaving; the check is that nothing crashes.
    ScopedCriticalSection ignored(nullptr);
}

}  // namespace
