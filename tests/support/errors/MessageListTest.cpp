/*
 * Checks a growing list of message copies and the way it is printed. add copies and cuts each
 * text, and doubles the capacity when the list is full. printTo pumps events before the title and
 * before each entry, then ends with a null text that is flushed. RecordingFrontEnd writes these
 * calls down as strings so that their order can be compared.
 */
#include "support/errors/MessageList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Memory.h"

namespace {

// Records the calls a front end receives, in order.
struct RecordingFrontEnd {
    std::vector<std::string> calls;

    int pumpEvents() {
        calls.push_back("pump");
        return 0;
    }
    int appendLog(const char* text, bool flush) {
        // The null text needs its own name, because a std::string cannot be built from a null
        // pointer.
        calls.push_back(std::string(text != nullptr ? text : "(null)") + (flush ? " +flush" : ""));
        return 0;
    }
};

TEST(MessageList, AddCopiesAndCutsTexts) {
    MessageList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 0);
    // Null counts as success but adds no entry and allocates no room.
    EXPECT_TRUE(list.add(nullptr));
    EXPECT_EQ(list.count(), 0);

    std::string longText(2000, 'm');
    // Index 1558 is the last character kept, so the marker shows a cut that is off by one.
    longText[1558] = 'x';
    ASSERT_TRUE(list.add(longText.c_str()));
    std::string text = "FAILED to delete C:\\a.txt";
    ASSERT_TRUE(list.add(text.c_str()));
    text[0] = '#';  // the entry is a copy
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(std::string(list.text(0)), longText.substr(0, 1559));
    EXPECT_STREQ(list.text(1), "FAILED to delete C:\\a.txt");
}

TEST(MessageList, GrowsByDoubling) {
    MessageList list;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(list.add(std::to_string(i).c_str()));
        capacities.push_back(list.capacity());
    }
    // The third, fifth and ninth texts find the list full and double it: 2 to 4, 4 to 8, 8 to 16.
    EXPECT_EQ(capacities, std::vector<int32_t>({1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list.text(i), std::to_string(i));

    // A growth that cannot allocate keeps the list as it was.
    MessageList full;
    // One entry fills the capacity of 1, so the next add has to grow the list and meets the
    // failing allocation.
    ASSERT_TRUE(full.add("one"));
    {
        ScopedAllocationFailure failure(1);
        EXPECT_FALSE(full.add("two"));
    }
    EXPECT_EQ(full.count(), 1);
    EXPECT_STREQ(full.text(0), "one");
}

TEST(MessageList, PrintToFlushesEvery32ndEntryAndAtTheEnd) {
    MessageList list;
    // With 33 entries the last index, 32, is again a multiple of 32, so entries 0 and 32 are
    // flushed.
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(list.add(("entry " + std::to_string(i)).c_str()));
    RecordingFrontEnd ui;
    list.printTo(&ui, "Errors:");

    std::vector<std::string> expected = {"pump", "Errors:"};
    for (int i = 0; i < 33; ++i) {
        expected.push_back("pump");
        expected.push_back("entry " + std::to_string(i) + (i == 0 || i == 32 ? " +flush" : ""));
    }
    expected.push_back("(null) +flush");
    EXPECT_EQ(ui.calls, expected);

    RecordingFrontEnd untitled;
    MessageList empty;
    empty.printTo(&untitled, nullptr);
    EXPECT_EQ(untitled.calls, std::vector<std::string>({"(null) +flush"}));

    // A null front end is accepted and nothing is printed.
    list.printTo(static_cast<RecordingFrontEnd*>(nullptr), "ignored");
}

}  // namespace
