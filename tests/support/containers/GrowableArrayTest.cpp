/*
 * Checks how an array grows, what it keeps when its count drops, and how it behaves when memory
 * runs out. The step given at construction chooses between growth in fixed steps and doubling, and
 * setCount and append both go through that growth. Count and capacity are separate: slots past the
 * count stay constructed and keep their values until the storage is replaced or cleared. String
 * reference counts, live-object counters and injected allocation failures make copies, leaks and
 * partial changes visible.
 */
#include "support/containers/GrowableArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Memory.h"
#include "support/strings/String.h"

namespace {

static_assert(GrowableArray<int32_t>::kPlainKind);
static_assert(!GrowableArray<String>::kPlainKind);

TEST(GrowableArray, GrowthTable) {
    struct Step {
        int32_t n;
        bool exact;
        int32_t capacity;
    };
    struct Case {
        const char* name;
        // A positive step grows to the next multiple above n, (n / step + 1) * step, so 101 gives
        // 200 and 100 from an empty array gives 200 as well. A step of 0 or -1 doubles the present
        // capacity until n fits, as in 74, 148, 296 for 200; from capacity 0 it takes n itself.
        int32_t step;
        // Applied in order to one array, so each entry starts from the capacity the one before
        // left. An n that already fits changes no capacity, which is why 100 stays at 100 in the
        // first case.
        std::vector<Step> steps;
    } cases[] = {
        {"step 100", 100, {{1, false, 100}, {100, false, 100}, {101, false, 200}, {200, false, 200}, {201, false, 300}}},
        {"step 100 from capacity 0 at a multiple", 100, {{100, false, 200}}},
        {"step 3", 3, {{3, false, 6}, {7, false, 9}}},
        {"step -1 doubling", -1, {{1, false, 1}, {2, false, 2}, {3, false, 4}, {5, false, 8}, {9, false, 16}}},
        {"step -1 from capacity 0", -1, {{37, false, 37}, {38, false, 74}, {200, false, 296}}},
        {"step 0 doubles too", 0, {{2, false, 2}, {3, false, 4}}},
        {"exact with step 100", 100, {{4, true, 4}, {7, true, 7}, {8, false, 100}}},
        {"exact with step -1", -1, {{4, false, 4}, {7, true, 7}, {8, false, 14}}},
        {"lowering keeps the storage", -1, {{8, false, 8}, {0, false, 8}, {8, false, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrowableArray<int32_t> array(c.step);
        for (const Step& s : c.steps) {
            SCOPED_TRACE("setCount(" + std::to_string(s.n) + (s.exact ? ", exact)" : ")"));
            ASSERT_TRUE(array.setCount(s.n, s.exact));
            EXPECT_EQ(array.count(), s.n);
            EXPECT_EQ(array.capacity(), s.capacity);
        }
    }
}

TEST(GrowableArray, DefaultStepIs100AndNewArraysAreEmpty) {
    GrowableArray<int32_t> array;
    EXPECT_EQ(array.step(), 100);
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.data(), nullptr);
}

TEST(GrowableArray, GrowthKeepsElementsInOrder) {
    GrowableArray<int32_t> array(-1);
    for (int32_t i = 0; i < 1000; ++i) ASSERT_TRUE(array.append(i * 3));
    EXPECT_EQ(array.count(), 1000);
    // Appending one at a time doubles from 1, and 1024 is the first power of two that holds 1000.
    EXPECT_EQ(array.capacity(), 1024);
    for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(array[i], i * 3);
}

TEST(GrowableArray, LoweringTheCountKeepsTheSlots) {
    GrowableArray<int32_t> numbers(-1);
    ASSERT_TRUE(numbers.append(11));
    ASSERT_TRUE(numbers.append(22));
    ASSERT_TRUE(numbers.setCount(0));
    EXPECT_EQ(numbers.capacity(), 2);
    ASSERT_TRUE(numbers.setCount(1));
    // Raising the count again brings back the old value instead of a fresh one, so a caller that
    // reuses slots must overwrite them.
    EXPECT_EQ(numbers[0], 11);

    String held("kept");
    GrowableArray<String> strings;
    ASSERT_TRUE(strings.append(held));
    ASSERT_TRUE(strings.setCount(0));
    EXPECT_EQ(held.referenceCount(), 2);  // the slot still holds it
    ASSERT_TRUE(strings.setCount(1));
    EXPECT_STREQ(strings[0].c_str(), "kept");
}

TEST(GrowableArray, NegativeCountIsRefused) {
    GrowableArray<int32_t> array;
    ASSERT_TRUE(array.append(5));
    EXPECT_FALSE(array.setCount(-1));
    EXPECT_FALSE(array.setCount(INT32_MIN, true));
    EXPECT_EQ(array.count(), 1);
    EXPECT_EQ(array[0], 5);
}

TEST(GrowableArray, StringGrowthLeavesReferenceCountsUnchanged) {
    String a("alpha");
    String b("beta");
    GrowableArray<String> array(-1);
    ASSERT_TRUE(array.append(a));
    ASSERT_TRUE(array.append(b));
    EXPECT_EQ(a.referenceCount(), 2);
    ASSERT_TRUE(array.setCount(5));  // capacity 2 -> 8: both carried over
    EXPECT_EQ(array.capacity(), 8);
    EXPECT_EQ(a.referenceCount(), 2);
    EXPECT_EQ(b.referenceCount(), 2);
    // Equal pointers mean that the new storage shares the same text and did not duplicate it.
    EXPECT_EQ(array[0].c_str(), a.c_str());
    EXPECT_EQ(array[1].c_str(), b.c_str());
    // Reads through data() because these slots lie past the count of 5; they are constructed as
    // empty strings.
    for (int32_t i = 2; i < 8; ++i) EXPECT_EQ(array.data()[i].c_str(), nullptr);
}

TEST(GrowableArray, ClearReleasesHandlesBeyondTheCount) {
    String held("x");
    GrowableArray<String> array;
    ASSERT_TRUE(array.append(held));
    ASSERT_TRUE(array.append(held));
    ASSERT_TRUE(array.setCount(0));
    // One reference is held's own and two belong to slots that the count no longer covers.
    EXPECT_EQ(held.referenceCount(), 3);
    array.clear();
    EXPECT_EQ(held.referenceCount(), 1);
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.data(), nullptr);
}

// A record kind with a destructor: every slot of the storage is made and destroyed exactly once.
struct Probe {
    static inline int live = 0;
    static inline int assignments = 0;
    int value = -1;
    Probe() { ++live; }
    Probe(const Probe& other) : value(other.value) { ++live; }
    // Declaring the copy operations suppresses the implicit moves, so even a record that the array
    // moves is assigned here. That makes assignments the number of records carried over.
    Probe& operator=(const Probe& other) {
        value = other.value;
        ++assignments;
        return *this;
    }
    ~Probe() { --live; }
};

TEST(GrowableArray, RecordKindsRunEverySlotDestructor) {
    Probe::live = 0;
    Probe::assignments = 0;
    {
        GrowableArray<Probe> array(4);
        ASSERT_TRUE(array.setCount(1));  // capacity 4, default records
        EXPECT_EQ(Probe::live, 4);
        // Slot 3 lies past the count but within the capacity, and -1 marks a record made by the
        // default constructor.
        EXPECT_EQ(array[3].value, -1);
        array[0].value = 7;
        ASSERT_TRUE(array.setCount(5));  // capacity 8: only the one counted record is carried over
        // Eight rather than twelve: the four records of the old storage have been destroyed.
        EXPECT_EQ(Probe::live, 8);
        EXPECT_EQ(Probe::assignments, 1);
        EXPECT_EQ(array[0].value, 7);
        // With the count at 2 and eight slots constructed, the destructor has to go by the
        // capacity for live to return to 0.
        ASSERT_TRUE(array.setCount(2));
    }
    EXPECT_EQ(Probe::live, 0);
}

TEST(GrowableArray, ReleaseOfPlainKind) {
    GrowableArray<int32_t> array;
    ASSERT_TRUE(array.setCount(3));
    array.release();
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(array.capacity(), 0);
    EXPECT_EQ(array.data(), nullptr);
}

TEST(GrowableArray, FailedGrowthLeavesTheArrayUnchanged) {
    String held("h");
    GrowableArray<int32_t> numbers(-1);
    GrowableArray<String> strings(-1);
    ASSERT_TRUE(numbers.append(1));
    ASSERT_TRUE(strings.append(held));
    // Kept to show after the failures that the storage was neither replaced nor freed.
    const int32_t* numberData = numbers.data();
    const String* stringData = strings.data();
    {
        ScopedAllocationFailure failure(1);
        EXPECT_FALSE(numbers.append(2));
    }
    {
        ScopedAllocationFailure failure(1);
        EXPECT_FALSE(strings.append(held));
    }
    {
        ScopedAllocationFailure failure(1);
        EXPECT_FALSE(strings.setCount(50, true));
    }
    EXPECT_EQ(numbers.count(), 1);
    EXPECT_EQ(numbers.capacity(), 1);
    EXPECT_EQ(numbers.data(), numberData);
    EXPECT_EQ(numbers[0], 1);
    EXPECT_EQ(strings.count(), 1);
    EXPECT_EQ(strings.capacity(), 1);
    EXPECT_EQ(strings.data(), stringData);
    // One for held and one for its slot: the failed append left no extra reference behind.
    EXPECT_EQ(held.referenceCount(), 2);

    // Within the capacity nothing is allocated, so nothing can fail.
    ASSERT_TRUE(numbers.setCount(0));
    ScopedAllocationFailure failure(1);
    EXPECT_TRUE(numbers.append(9));
    // The countdown is untouched, which proves that the append asked for no memory.
    EXPECT_EQ(allocationsUntilFailure(), 1);
}

TEST(GrowableArray, HugeCountsFailCleanly) {
    GrowableArray<int32_t> array(100);
    // The next multiple of 100 would be 2147483700, which int32_t cannot hold, so the capacity
    // stops at INT32_MAX.
    EXPECT_EQ(array.grownCapacity(INT32_MAX, false), INT32_MAX);
    EXPECT_EQ(array.grownCapacity(INT32_MAX - 5, false), INT32_MAX);
    // The injected failure stands in for a request of about 8 GB, which could otherwise succeed on
    // a large machine.
    ScopedAllocationFailure failure(1);
    EXPECT_FALSE(array.setCount(INT32_MAX));
    EXPECT_EQ(array.capacity(), 0);

    GrowableArray<int32_t> doubling(-1);
    ASSERT_TRUE(doubling.setCount(3));
    // Doubling from 3 reaches 1610612736, and one more doubling would overflow, so the result is
    // capped.
    EXPECT_EQ(doubling.grownCapacity(INT32_MAX - 1, false), INT32_MAX);
}

TEST(GrowableArray, AppendOfOwnElementDuringGrowth) {
    GrowableArray<String> strings(-1);
    ASSERT_TRUE(strings.append(String("first")));
    // The argument refers into the array's own storage, which is replaced when the count passes 1,
    // 2 and 4. The value must be taken over before the old storage goes.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(strings.append(strings[0]));
    ASSERT_EQ(strings.count(), 6);
    for (const String& s : strings) EXPECT_STREQ(s.c_str(), "first");
    EXPECT_EQ(strings[0].referenceCount(), 6);

    GrowableArray<int32_t> numbers(-1);
    ASSERT_TRUE(numbers.append(42));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(numbers.append(numbers[numbers.count() - 1]));
    for (int32_t n : numbers) EXPECT_EQ(n, 42);
}

// A growing array of records moves them: a record that owns much is never copied for it.
TEST(GrowableArray, GrowthMovesTheRecords) {
    // copies grows by one with each copy and passes unchanged through the defaulted moves, so 0 at
    // the end means that the record was never copied on its way.
    struct Counted {
        int copies = 0;
        int value = 0;
        Counted() = default;
        Counted(const Counted& other) : copies(other.copies + 1), value(other.value) {}
        Counted& operator=(const Counted& other) {
            copies = other.copies + 1;
            value = other.value;
            return *this;
        }
        Counted(Counted&&) = default;
        Counted& operator=(Counted&&) = default;
    };
    // A step of 2 replaces the storage at every second count, so the first record is carried over
    // 24 times on the way to 50.
    GrowableArray<Counted> records(2);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(records.setCount(i + 1));
        records[i].value = i;
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(records[i].value, i);
        EXPECT_EQ(records[i].copies, 0);
    }
}

TEST(GrowableArray, MoveTakesTheStorage) {
    GrowableArray<String> a(-1);
    ASSERT_TRUE(a.append(String("v")));
    GrowableArray<String> b(std::move(a));
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.data(), nullptr);
    ASSERT_EQ(b.count(), 1);
    EXPECT_STREQ(b[0].c_str(), "v");
    GrowableArray<String> c;
    c = std::move(b);
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_STREQ(c[0].c_str(), "v");
    // The step travels with the storage: c was made with the default of 100 and now doubles as a
    // did.
    EXPECT_EQ(c.step(), -1);
}

}  // namespace
