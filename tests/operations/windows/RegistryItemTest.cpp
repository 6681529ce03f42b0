/*
 * Checks that a RegistryItem starts out empty, that set() copies a key path and a place into its
 * fixed buffers and leaves levels alone, and that null texts become empty ones.
 */
#include "operations/windows/RegistryItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RegistryItem, IsMadeEmptyAndSetsBothTextsWhole) {
    RegistryItem item{};
    EXPECT_STREQ(item.place, "");
    EXPECT_STREQ(item.keyPath, "");
    EXPECT_EQ(item.levels, 0);

    item.levels = 3;
    EXPECT_TRUE(item.set("Software\\Vendor", "HKEY_LOCAL_MACHINE"));
    EXPECT_STREQ(item.keyPath, "Software\\Vendor");
    EXPECT_STREQ(item.place, "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(item.levels, 3);

    EXPECT_TRUE(item.set(nullptr, nullptr));
    EXPECT_STREQ(item.keyPath, "");
    EXPECT_STREQ(item.place, "");
}

// The limits are 511 and 63 characters. One text too long is enough for false, but both are still
// stored, each cut to its own limit: with 10 and 64 the path stays whole and the place loses one
// character.
TEST(RegistryItem, TellsWhenAPathOrPlaceHadToBeCut) {
    struct Case {
        size_t pathLength;
        size_t placeLength;
        bool whole;
    } cases[] = {
        {511, 63, true},
        {512, 0, false},
        {600, 10, false},
        {10, 64, false},
    };
    for (const Case& c : cases) {
        RegistryItem item{};
        const std::string path(c.pathLength, 'k');
        const std::string place(c.placeLength, 'p');
        EXPECT_EQ(item.set(path.c_str(), place.c_str()), c.whole) << c.pathLength << " " << c.placeLength;
        EXPECT_EQ(std::string(item.keyPath), path.substr(0, 511));
        EXPECT_EQ(std::string(item.place), place.substr(0, 63));
    }
}

}  // namespace
