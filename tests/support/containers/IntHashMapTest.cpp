/*
 * Exercises the integer-keyed hash map: a second insert under a present key keeps the old value,
 * extreme keys are found again, and 64-bit keys count in full. A find that misses returns
 * capacity(), so the tests rule that out before they read an entry. String reference counts show
 * when stored values are released.
 */
#include "support/containers/IntHashMap.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/strings/String.h"

namespace {

TEST(IntHashMap, AnExistingKeyKeepsItsValue) {
    IntHashMap map;
    IntHashMap::Position first = map.insert(0x26, 1);
    ASSERT_TRUE(first.valid());
    IntHashMap::Position again = map.insert(0x26, 2);
    EXPECT_EQ(again.index, first.index);
    EXPECT_EQ(again.entry().value(), 1);
    EXPECT_EQ(map.count(), 1u);
}

TEST(IntHashMap, ExtremeAndNegativeKeys) {
    IntHashMap map;
    const int32_t keys[] = {0, -1, 1, INT32_MIN, INT32_MAX, -2};
    for (int32_t key : keys) ASSERT_TRUE(map.insert(key, key / 2).valid());
    EXPECT_EQ(map.count(), 6u);
    for (int32_t key : keys) {
        SCOPED_TRACE(key);
        uint32_t index = map.find(key);
        ASSERT_NE(index, map.capacity());
        EXPECT_EQ(map.entryAt(index).key(), key);
        EXPECT_EQ(map.entryAt(index).value(), key / 2);
    }
    EXPECT_FALSE(map.contains(2));
}

// The tag tables of the thread tracker: 64-bit keys with String values.
TEST(IntHashMap, WideKeysWithStringValues) {
    String text("tag");
    {
        IntegerHashMap<uint64_t, String> map;
        // The low half of each key is i itself: i = 5 gives 10 above and 5 below, so a map that
        // cut keys to 32 bits would wrongly find 5.
        for (uint64_t i = 0; i < 100; ++i) ASSERT_TRUE(map.insert(i << 33 | i, text).valid());
        EXPECT_EQ(text.referenceCount(), 101);
        EXPECT_TRUE(map.contains(uint64_t{5} << 33 | 5));
        EXPECT_FALSE(map.contains(5));
        map.clear();
        EXPECT_EQ(text.referenceCount(), 1);
        ASSERT_TRUE(map.insert(1, text).valid());
    }
    EXPECT_EQ(text.referenceCount(), 1);
}

}  // namespace
