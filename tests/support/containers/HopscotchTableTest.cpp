// The sizing, insertion, displacement and rehash rules, checked alike on the three containers.
#include "support/containers/HopscotchTable.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/Memory.h"
#include "support/containers/IntHashMap.h"
#include "support/containers/StringHashMap.h"
#include "support/containers/StringHashSet.h"

namespace {

struct StringMapKind {
    using Table = StringHashMap<int32_t>;
    using Key = std::string;
    static Key key(uint32_t n) { return "key-" + std::to_string(n); }
    static uint32_t hash(const Key& key) { return hashString(key.data(), key.size()); }
    static Table::Position insert(Table& table, const Key& key) { return table.insert(key.c_str(), 7); }
    static uint32_t find(const Table& table, const Key& key) { return table.find(key.c_str()); }
    static Key keyAt(const Table& table, uint32_t index) { return table.entryAt(index).key(); }
};

struct StringSetKind {
    using Table = StringHashSet;
    using Key = std::string;
    static Key key(uint32_t n) { return "name " + std::to_string(n); }
    static uint32_t hash(const Key& key) { return hashString(key.data(), key.size()); }
    static Table::Position insert(Table& table, const Key& key) { return table.insert(key.c_str(), true); }
    static uint32_t find(const Table& table, const Key& key) { return table.find(key.c_str()); }
    static Key keyAt(const Table& table, uint32_t index) { return table.entryAt(index).key(); }
};

struct IntMapKind {
    using Table = IntHashMap;
    using Key = int32_t;
    static Key key(uint32_t n) { return static_cast<int32_t>(n); }
    static uint32_t hash(Key key) { return hashIntegerKey(key); }
    static Table::Position insert(Table& table, Key key) { return table.insert(key, 7); }
    static uint32_t find(const Table& table, Key key) { return table.find(key); }
    static Key keyAt(const Table& table, uint32_t index) { return table.entryAt(index).key(); }
};

template <class Kind>
class HopscotchTableTest : public ::testing::Test {
protected:
    using Table = typename Kind::Table;
    using Key = typename Kind::Key;

    // Keys whose hash ANDed with mask is home, taken in order from an endless supply, so that
    // every call gives keys not given before.
    std::vector<Key> keysWithHome(uint32_t mask, uint32_t home, size_t count) {
        std::vector<Key> keys;
        while (keys.size() < count) {
            Key key = Kind::key(nextKey_++);
            if ((Kind::hash(key) & mask) == home) keys.push_back(key);
        }
        return keys;
    }

    void insertAll(Table& table, const std::vector<Key>& keys) {
        for (const Key& key : keys) ASSERT_TRUE(Kind::insert(table, key).valid());
    }

    void expectAllFound(const Table& table, const std::vector<Key>& keys) {
        for (const Key& key : keys) {
            uint32_t index = Kind::find(table, key);
            ASSERT_LT(index, table.capacity()) << ::testing::PrintToString(key);
            EXPECT_EQ(Kind::keyAt(table, index), key);
        }
    }

    // Every entry lies less than H from its home with no empty bucket on the way, and the
    // iteration visits exactly count entries.
    void expectInvariant(const Table& table) {
        uint32_t mask = table.capacity() - 1;
        uint32_t occupied = 0;
        for (uint32_t i = 0; i < table.capacity(); ++i) {
            if (!table.isOccupied(i)) continue;
            ++occupied;
            uint32_t home = table.entryAt(i).hash() & mask;
            uint32_t distance = (i - home) & mask;
            EXPECT_LT(distance, table.neighbourhood()) << "bucket " << i;
            for (uint32_t d = 0; d < distance; ++d) EXPECT_TRUE(table.isOccupied((home + d) & mask));
        }
        EXPECT_EQ(occupied, table.count());
        uint32_t visited = 0;
        for (const auto& entry : table) {
            EXPECT_FALSE(entry.empty());
            ++visited;
        }
        EXPECT_EQ(visited, table.count());
    }

    uint32_t nextKey_ = 0;
};

using Kinds = ::testing::Types<StringMapKind, StringSetKind, IntMapKind>;
class KindNames {
public:
    template <class T>
    static std::string GetName(int) {
        if (std::is_same_v<T, StringMapKind>) return "StringHashMap";
        if (std::is_same_v<T, StringSetKind>) return "StringHashSet";
        return "IntHashMap";
    }
};
TYPED_TEST_SUITE(HopscotchTableTest, Kinds, KindNames);

TYPED_TEST(HopscotchTableTest, SizingFromTheRequestedSizeAndLoads) {
    struct Case {
        uint32_t requested;
        float maximumLoad;
        float minimumLoad;
        uint32_t capacity;
        float storedMaximum;
        float storedMinimum;
    } cases[] = {
        {10, 0.8f, 0.25f, 16, 0.8f, 0.25f},
        {0, 0.8f, 0.25f, 8, 0.8f, 0.25f},
        {6, 0.8f, 0.25f, 8, 0.8f, 0.25f},  // 8 * 0.8 = 6.4
        {7, 0.8f, 0.25f, 16, 0.8f, 0.25f},
        {1000, 0.9f, 0.5f, 2048, 0.85f, 0.4f * 0.85f},  // the maximum is capped, the minimum follows it
        {10, 0.5f, 0.1f, 32, 0.5f, 0.1f},
        {10, 0.0f, 0.25f, 16, 0.85f, 0.25f},  // a maximum that holds nothing is taken as the cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("requested " + std::to_string(c.requested) + ", maximum load " + std::to_string(c.maximumLoad));
        typename TypeParam::Table table(c.requested, c.maximumLoad, c.minimumLoad);
        EXPECT_EQ(table.capacity(), c.capacity);
        EXPECT_EQ(table.count(), 0u);
        EXPECT_EQ(table.neighbourhood(), 4u);
        EXPECT_EQ(table.requestedSize(), c.requested);
        EXPECT_FLOAT_EQ(table.maximumLoad(), c.storedMaximum);
        EXPECT_FLOAT_EQ(table.minimumLoad(), c.storedMinimum);
    }
}

TYPED_TEST(HopscotchTableTest, MadeForTenEntriesDoublesAtTheFourteenthInsertion) {
    typename TypeParam::Table table;
    ASSERT_EQ(table.capacity(), 16u);
    std::vector<typename TypeParam::Key> keys;
    for (uint32_t n = 0; n < 13; ++n) {
        keys.push_back(TypeParam::key(n));
        ASSERT_TRUE(TypeParam::insert(table, keys.back()).valid());
        EXPECT_EQ(table.capacity(), 16u) << "after insertion " << n + 1;
    }
    // 13 / 16 = 0.8125 is above 0.8: the table doubles before the 14th entry goes in.
    keys.push_back(TypeParam::key(13));
    ASSERT_TRUE(TypeParam::insert(table, keys.back()).valid());
    EXPECT_EQ(table.capacity(), 32u);
    EXPECT_EQ(table.count(), 14u);
    this->expectAllFound(table, keys);
    this->expectInvariant(table);
}

TYPED_TEST(HopscotchTableTest, FindOnAnEmptyTableAnswersTheCapacity) {
    typename TypeParam::Table table;
    EXPECT_EQ(TypeParam::find(table, TypeParam::key(1)), 16u);
    ASSERT_TRUE(TypeParam::insert(table, TypeParam::key(1)).valid());
    EXPECT_EQ(TypeParam::find(table, TypeParam::key(2)), 16u);
    table.clear();
    EXPECT_EQ(TypeParam::find(table, TypeParam::key(1)), 16u);
}

TYPED_TEST(HopscotchTableTest, RandomKeysAreAllFound) {
    std::mt19937 random(20240611);
    std::vector<typename TypeParam::Key> keys;
    std::set<typename TypeParam::Key> distinct;
    typename TypeParam::Table table;
    for (int i = 0; i < 5000; ++i) {
        keys.push_back(TypeParam::key(random()));
        distinct.insert(keys.back());
        ASSERT_TRUE(TypeParam::insert(table, keys.back()).valid());
    }
    EXPECT_EQ(table.count(), distinct.size());
    EXPECT_EQ(table.capacity(), 8192u);  // 4096 * 0.8 < 5000
    this->expectAllFound(table, keys);
    this->expectInvariant(table);
    std::mt19937 other(7);
    for (int i = 0; i < 1000; ++i) {
        typename TypeParam::Key key = TypeParam::key(other());
        if (distinct.count(key) == 0) {
            EXPECT_EQ(TypeParam::find(table, key), table.capacity());
        }
    }
}

// Five keys share home 0 in 16 buckets, with a sixth whose home is 2 in the way: the displacement
// moves the one at home 2 out to bucket 4, its own neighbourhood, and the new key takes bucket 2.
TYPED_TEST(HopscotchTableTest, DisplacementMovesAnEntryThatMayLieFartherOut) {
    typename TypeParam::Table table;
    std::vector<typename TypeParam::Key> atTwo = this->keysWithHome(15, 2, 1);
    std::vector<typename TypeParam::Key> atZero = this->keysWithHome(15, 0, 4);
    this->insertAll(table, atTwo);
    this->insertAll(table, {atZero[0], atZero[1], atZero[2]});
    EXPECT_EQ(TypeParam::find(table, atTwo[0]), 2u);
    EXPECT_EQ(TypeParam::find(table, atZero[2]), 3u);

    typename TypeParam::Table::Position position = TypeParam::insert(table, atZero[3]);
    EXPECT_EQ(position.index, 2u);
    EXPECT_EQ(TypeParam::find(table, atTwo[0]), 4u);
    EXPECT_EQ(table.neighbourhood(), 4u);
    this->expectAllFound(table, atTwo);
    this->expectAllFound(table, atZero);
    this->expectInvariant(table);
}

// Five keys of one home cannot fit into a neighbourhood of 4 and nothing can move: the
// neighbourhood grows to 8. A rehash into 32 buckets, where they no longer share one home,
// starts it at 4 again.
TYPED_TEST(HopscotchTableTest, FailedDisplacementWidensTheNeighbourhoodUntilARehash) {
    typename TypeParam::Table table;
    std::vector<typename TypeParam::Key> keys = this->keysWithHome(31, 0, 3);
    std::vector<typename TypeParam::Key> others = this->keysWithHome(31, 16, 2);
    keys.insert(keys.end(), others.begin(), others.end());
    this->insertAll(table, {keys[0], keys[1], keys[2], keys[3]});
    EXPECT_EQ(table.neighbourhood(), 4u);
    typename TypeParam::Table::Position position = TypeParam::insert(table, keys[4]);
    EXPECT_EQ(position.index, 4u);
    EXPECT_EQ(table.neighbourhood(), 8u);
    EXPECT_EQ(table.capacity(), 16u);
    this->expectAllFound(table, keys);
    this->expectInvariant(table);

    ASSERT_TRUE(table.rehash(32));
    EXPECT_EQ(table.neighbourhood(), 4u);
    EXPECT_EQ(table.capacity(), 32u);
    this->expectAllFound(table, keys);
    this->expectInvariant(table);

    EXPECT_FALSE(table.rehash(48)) << "not a power of two";
    EXPECT_FALSE(table.rehash(16)) << "tables never shrink";
    EXPECT_EQ(table.capacity(), 32u);
}

// 33 keys of one home (also in 128 buckets): each time the free bucket lies H away the
// neighbourhood grows, up to 32. The 33rd key then doubles a table that is half full; in a
// table less than half full the neighbourhood grows past 32 instead.
TYPED_TEST(HopscotchTableTest, NeighbourhoodOf32DoublesOnlyAHalfFullTable) {
    std::vector<typename TypeParam::Key> keys = this->keysWithHome(127, 0, 33);
    struct Case {
        uint32_t requested;
        uint32_t capacity;
        uint32_t capacityAfter;
    } cases[] = {{40, 64, 128}, {100, 128, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        typename TypeParam::Table table(c.requested, 0.8f, 0.25f);
        ASSERT_EQ(table.capacity(), c.capacity);
        for (size_t i = 0; i < 32; ++i) {
            ASSERT_TRUE(TypeParam::insert(table, keys[i]).valid());
            EXPECT_EQ(table.neighbourhood(), 4 * (i / 4 + 1)) << "after " << i + 1 << " keys";
        }
        ASSERT_TRUE(TypeParam::insert(table, keys[32]).valid());
        EXPECT_EQ(table.capacity(), c.capacityAfter);
        EXPECT_EQ(table.neighbourhood(), 36u);
        EXPECT_EQ(table.count(), 33u);
        this->expectAllFound(table, keys);
        this->expectInvariant(table);
    }
}

TYPED_TEST(HopscotchTableTest, ClearMakesTheTableAgain) {
    typename TypeParam::Table table;
    std::vector<typename TypeParam::Key> keys;
    for (uint32_t n = 0; n < 100; ++n) keys.push_back(TypeParam::key(n));
    this->insertAll(table, keys);
    ASSERT_EQ(table.capacity(), 128u);
    table.clear();
    EXPECT_EQ(table.capacity(), 16u);
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.neighbourhood(), 4u);
    EXPECT_EQ(table.begin(), table.end());
    for (const auto& key : keys) EXPECT_EQ(TypeParam::find(table, key), table.capacity());
    this->insertAll(table, {keys[5], keys[6]});
    this->expectAllFound(table, {keys[5], keys[6]});
    EXPECT_EQ(table.count(), 2u);

    // A table still of its first size is emptied in place.
    table.clear();
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(TypeParam::find(table, keys[5]), table.capacity());
}

TYPED_TEST(HopscotchTableTest, MovingHandsTheEntriesOver) {
    typename TypeParam::Table table;
    this->insertAll(table, {TypeParam::key(1), TypeParam::key(2)});
    typename TypeParam::Table moved(std::move(table));
    EXPECT_EQ(moved.count(), 2u);
    this->expectAllFound(moved, {TypeParam::key(1), TypeParam::key(2)});
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(TypeParam::find(table, TypeParam::key(1)), table.capacity());
    // The emptied table makes its buckets again when it is used.
    ASSERT_TRUE(TypeParam::insert(table, TypeParam::key(3)).valid());
    EXPECT_EQ(table.capacity(), 16u);
}

TYPED_TEST(HopscotchTableTest, ExhaustedMemory) {
    {
        // No bucket array: nothing is found, and the next insertion makes the array.
        ScopedAllocationFailure failure(1);
        typename TypeParam::Table table;
        EXPECT_EQ(table.capacity(), 0u);
        EXPECT_EQ(TypeParam::find(table, TypeParam::key(1)), 0u);
        failNthAllocation(0);
        ASSERT_TRUE(TypeParam::insert(table, TypeParam::key(1)).valid());
        EXPECT_EQ(table.capacity(), 16u);
        this->expectAllFound(table, {TypeParam::key(1)});
    }
    {
        // A doubling that cannot allocate leaves the entry to the old array while it has room.
        typename TypeParam::Table table;
        std::vector<typename TypeParam::Key> keys;
        for (uint32_t n = 0; n < 16; ++n) keys.push_back(TypeParam::key(n));
        this->insertAll(table, std::vector<typename TypeParam::Key>(keys.begin(), keys.begin() + 13));
        for (size_t i = 13; i < 16; ++i) {
            ScopedAllocationFailure failure(1);
            ASSERT_TRUE(TypeParam::insert(table, keys[i]).valid());
        }
        EXPECT_EQ(table.capacity(), 16u);
        EXPECT_EQ(table.count(), 16u);
        this->expectAllFound(table, keys);
        this->expectInvariant(table);

        // Full and still unable to grow: nothing is stored, and the table stays sound.
        {
            ScopedAllocationFailure failure(1);
            EXPECT_FALSE(TypeParam::insert(table, TypeParam::key(99)).valid());
        }
        EXPECT_EQ(table.count(), 16u);
        EXPECT_EQ(TypeParam::find(table, TypeParam::key(99)), table.capacity());
        // An existing key is still answered.
        {
            ScopedAllocationFailure failure(1);
            EXPECT_EQ(TypeParam::insert(table, keys[3]).index, TypeParam::find(table, keys[3]));
        }
        ASSERT_TRUE(TypeParam::insert(table, TypeParam::key(99)).valid());
        EXPECT_EQ(table.capacity(), 32u);
        keys.push_back(TypeParam::key(99));
        this->expectAllFound(table, keys);
        this->expectInvariant(table);
    }
}

}  // namespace
