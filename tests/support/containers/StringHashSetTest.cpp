/*
 * Exercises the string set, whose insert takes a flag that says whether to look for an equal key
 * first. Without that check the caller vouches that the key is new, and an equal key is stored a
 * second time. The set keeps its own copies of the keys, and an insert that cannot allocate its
 * copy returns an invalid position and leaves the set unchanged.
 */
#include "support/containers/StringHashSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/Memory.h"

namespace {

TEST(StringHashSet, DuplicateCheck) {
    struct Case {
        bool check;
        uint32_t count;
    } cases[] = {{true, 1}, {false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check ? "with the check" : "without the check");
        StringHashSet set;
        StringHashSet::Position first = set.insert("debug", true);
        ASSERT_TRUE(first.valid());
        StringHashSet::Position second = set.insert("debug", c.check);
        ASSERT_TRUE(second.valid());
        EXPECT_EQ(set.count(), c.count);
        // With the check, the second insert returns the position of the first; without it, a
        // separate one.
        EXPECT_EQ(second.index == first.index, c.check);
        uint32_t stored = 0;
        for (const StringHashSet::Entry& entry : set) {
            EXPECT_STREQ(entry.key(), "debug");
            ++stored;
        }
        EXPECT_EQ(stored, c.count);
        // With two equal keys stored, find still gives the one inserted first.
        EXPECT_EQ(set.find("debug"), first.index);
    }
}

TEST(StringHashSet, KeysCompareWithCase) {
    StringHashSet set;
    ASSERT_TRUE(set.insert("bin", true).valid());
    ASSERT_TRUE(set.insert("Bin", true).valid());
    EXPECT_EQ(set.count(), 2u);
    EXPECT_TRUE(set.contains("bin"));
    EXPECT_TRUE(set.contains("Bin"));
    EXPECT_FALSE(set.contains("BIN"));
}

// The names come from buffers that are freed (as a parsed document's texts can be) while the
// set is still asked; the address sanitizer would report a set that only pointed at them.
TEST(StringHashSet, KeysOutliveTheCallersBuffers) {
    StringHashSet set;
    for (int i = 0; i < 100; ++i) {
        std::string name = "argument" + std::to_string(i);
        char* buffer = static_cast<char*>(heapAllocate(name.size() + 1));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, name.c_str(), name.size() + 1);
        StringHashSet::Position position = set.insert(buffer, true);
        ASSERT_TRUE(position.valid());
        EXPECT_NE(position.entry().key(), buffer);
        // The terminator stays, so the buffer of "argument0" now reads as nine x characters. That
        // is the text looked up at the end, which must not be found.
        std::memset(buffer, 'x', name.size());
        heapFree(buffer);
    }
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(set.contains(("argument" + std::to_string(i)).c_str()));
    EXPECT_FALSE(set.contains("xxxxxxxxx"));
}

TEST(StringHashSet, NoRoomForTheKeyCopyStoresNothing) {
    StringHashSet set;
    {
        // The first allocation in this scope fails, and the insert has to report it through an
        // invalid position.
        ScopedAllocationFailure failure(1);
        EXPECT_FALSE(set.insert("quiet", false).valid());
    }
    EXPECT_EQ(set.count(), 0u);
    EXPECT_FALSE(set.contains("quiet"));
}

}  // namespace
