/*
 * Exercises the string-keyed hash map through insert, find, iteration and clear, with plain,
 * reference-counted and larger structured values. An insert returns a position that is invalid
 * when memory ran out; a find returns an index, or capacity() for a missing key. The map copies
 * its keys but moves its entries when it grows, so indexes and references taken earlier hold only
 * until a later insert. The String tests use reference counts to prove that no value is leaked or
 * released twice.
 */
#include "support/containers/StringHashMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/Memory.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

namespace {

TEST(StringHashMap, AnExistingKeyKeepsItsValue) {
    StringHashMap<int32_t> map;
    StringHashMap<int32_t>::Position first = map.insert("colour", 1);
    ASSERT_TRUE(first.valid());
    StringHashMap<int32_t>::Position again = map.insert("colour", 2);
    EXPECT_EQ(again.index, first.index);
    EXPECT_EQ(again.table, &map);
    EXPECT_EQ(again.entry().value(), 1);
    EXPECT_EQ(map.count(), 1u);
}

TEST(StringHashMap, KeysCompareWithCaseAndByteForByte) {
    StringHashMap<int32_t> map;
    ASSERT_TRUE(map.insert("Theme", 1).valid());
    ASSERT_TRUE(map.insert("theme", 2).valid());
    ASSERT_TRUE(map.insert("THEME", 3).valid());
    ASSERT_TRUE(map.insert("Theme ", 4).valid());
    ASSERT_TRUE(map.insert("", 5).valid());
    EXPECT_EQ(map.count(), 5u);
    // The last case looks up a null key and expects 5, the value stored under "": find treats null
    // as the empty string.
    struct Case {
        const char* key;
        int32_t value;
    } cases[] = {{"Theme", 1}, {"theme", 2}, {"THEME", 3}, {"Theme ", 4}, {"", 5}, {nullptr, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key != nullptr ? c.key : "(null)");
        uint32_t index = map.find(c.key);
        ASSERT_NE(index, map.capacity());
        EXPECT_EQ(map.entryAt(index).value(), c.value);
    }
    EXPECT_FALSE(map.contains("theme\t"));
    EXPECT_FALSE(map.contains("Them"));
}

TEST(StringHashMap, KeepsItsOwnCopyOfTheKey) {
    StringHashMap<int32_t> map;
    char buffer[] = "InstallDir";
    StringHashMap<int32_t>::Position position = map.insert(buffer, 9);
    ASSERT_TRUE(position.valid());
    // The pointers must differ, and overwriting the buffer must not change the stored key. With a
    // borrowed pointer the entry would now read "Other" while still sitting where "InstallDir" was
    // hashed.
    EXPECT_NE(position.entry().key(), buffer);
    std::strcpy(buffer, "Other");
    EXPECT_TRUE(map.contains("InstallDir"));
    EXPECT_FALSE(map.contains("Other"));
    EXPECT_STREQ(map.entryAt(map.find("InstallDir")).key(), "InstallDir");
}

// Values with String members move with their entries through displacements and doublings and
// are released with the map: the reference counts end where they started.
TEST(StringHashMap, StringValuesFollowTheirEntriesAndAreReleased) {
    String shared("C:\\Program Files");
    {
        StringHashMap<String> map;
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(map.insert(("var" + std::to_string(i)).c_str(), shared).valid());
        // 200 entries share the text, plus the local variable itself: 201. A lost or doubled
        // reference during growth would show here or after clear().
        EXPECT_EQ(shared.referenceCount(), 201);
        for (int i = 0; i < 200; ++i) {
            uint32_t index = map.find(("var" + std::to_string(i)).c_str());
            ASSERT_NE(index, map.capacity());
            EXPECT_STREQ(map.entryAt(index).value().c_str(), "C:\\Program Files");
        }
        map.clear();
        EXPECT_EQ(shared.referenceCount(), 1);
        ASSERT_TRUE(map.insert("again", shared).valid());
        EXPECT_EQ(shared.referenceCount(), 2);
    }
    EXPECT_EQ(shared.referenceCount(), 1);
}

TEST(StringHashMap, MoveOnlyValues) {
    struct Tracked {
        String variable;
        GrowableArray<int32_t> files;
    };
    StringHashMap<Tracked> map;
    for (int32_t i = 0; i < 50; ++i) {
        Tracked tracked;
        tracked.variable.assign(("dest" + std::to_string(i)).c_str());
        // Entry i gets the numbers 0 to i, so its array has i + 1 elements and the last one equals
        // i. Each entry thus has its own length, and values mixed up during growth would be
        // noticed.
        for (int32_t f = 0; f <= i; ++f) ASSERT_TRUE(tracked.files.append(f));
        ASSERT_TRUE(map.insert(("var" + std::to_string(i)).c_str(), std::move(tracked)).valid());
    }
    for (int32_t i = 0; i < 50; ++i) {
        uint32_t index = map.find(("var" + std::to_string(i)).c_str());
        ASSERT_NE(index, map.capacity());
        const Tracked& tracked = map.entryAt(index).value();
        EXPECT_STREQ(tracked.variable.c_str(), ("dest" + std::to_string(i)).c_str());
        ASSERT_EQ(tracked.files.count(), i + 1);
        EXPECT_EQ(tracked.files[i], i);
    }
}

// The value handed in may be one of the map's own, which the doubling before the insertion
// moves: the new entry still gets the value as it was at the call.
TEST(StringHashMap, InsertingAValueOfTheSameMap) {
    StringHashMap<String> map;
    // Thirteen entries still fit a capacity of 16; the fourteenth insert doubles it to 32. The
    // assertion on 16 makes sure that the doubling happens in the insert under test and not
    // earlier.
    for (int i = 0; i < 13; ++i) {
        ASSERT_TRUE(map.insert(("k" + std::to_string(i)).c_str(), String(("value " + std::to_string(i)).c_str())).valid());
    }
    ASSERT_EQ(map.capacity(), 16u);
    // This reference points into the table that the next insert replaces, so it must not be read
    // after that call; the last check looks "k4" up again instead.
    const String& own = map.entryAt(map.find("k4")).value();
    StringHashMap<String>::Position position = map.insert("k13", own);
    ASSERT_TRUE(position.valid());
    EXPECT_EQ(map.capacity(), 32u);
    EXPECT_STREQ(position.entry().value().c_str(), "value 4");
    EXPECT_STREQ(map.entryAt(map.find("k4")).value().c_str(), "value 4");
}

TEST(StringHashMap, IterationVisitsEveryEntryOnce) {
    StringHashMap<int32_t> map;
    int32_t expectedSum = 0;
    for (int32_t i = 0; i < 40; ++i) {
        ASSERT_TRUE(map.insert(("k" + std::to_string(i)).c_str(), i).valid());
        expectedSum += i;
    }
    int32_t sum = 0;
    uint32_t visited = 0;
    for (const StringHashMap<int32_t>::Entry& entry : map) {
        // The right side is a std::string, so the texts are compared and not the pointers. Each
        // key names its own value, which ties every entry to the right number.
        EXPECT_EQ(entry.key(), "k" + std::to_string(entry.value()));
        sum += entry.value();
        ++visited;
    }
    // The sum of 0 to 39 is 780. The count alone would miss an entry visited twice in place of
    // another one.
    EXPECT_EQ(visited, 40u);
    EXPECT_EQ(sum, expectedSum);
}

TEST(StringHashMap, NoRoomForTheKeyCopyStoresNothing) {
    StringHashMap<String> map;
    // Built before the failure is armed, so that its own allocation does not use the failure up.
    String value("v");
    {
        ScopedAllocationFailure failure(1);
        EXPECT_FALSE(map.insert("name", value).valid());
    }
    EXPECT_EQ(map.count(), 0u);
    EXPECT_FALSE(map.contains("name"));
    EXPECT_EQ(value.referenceCount(), 1);
    // The same key goes in once memory is back: the failed insert left neither a half-made entry
    // nor an extra reference to the value.
    ASSERT_TRUE(map.insert("name", value).valid());
    EXPECT_EQ(value.referenceCount(), 2);
}

}  // namespace
