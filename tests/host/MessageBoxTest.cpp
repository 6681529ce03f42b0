/*
 * Checks where message boxes go when there is no window to show them: to standard error by
 * default, or to a callback while one is installed. The callback is process-wide state, so the
 * second test takes it out again and shows that output returns to standard error.
 */
#include "host/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(MessageBox, WritesCaptionAndTextToStandardError) {
    testing::internal::CaptureStderr();
    host::messageBox("Ostra Software installer", "Incompatible CPU detected!\nSecond line");
    // Empty strings still end their lines, so this call accounts for the last two newlines
    // expected below.
    host::messageBox("", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Ostra Software installer\nIncompatible CPU detected!\nSecond line\n\n\n");
}

TEST(MessageBox, CaptureTakesTheTextsInsteadOfStandardError) {
    std::vector<std::pair<std::string, std::string>> boxes;
    // False means no capture was installed before. The lambda holds boxes by reference, so it must
    // be removed before this test returns.
    EXPECT_FALSE(host::setMessageBoxCapture([&boxes](std::string_view caption, std::string_view text) {
        boxes.emplace_back(std::string(caption), std::string(text));
    }));
    testing::internal::CaptureStderr();
    host::messageBox("Caption", "Text");
    host::messageBox("Second", "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(std::string("Caption"), std::string("Text")));
    EXPECT_EQ(boxes[1], std::make_pair(std::string("Second"), std::string()));

    // Removing the capture gives the old one back and standard error the boxes again.
    EXPECT_TRUE(host::setMessageBoxCapture(nullptr));
    testing::internal::CaptureStderr();
    host::messageBox("After", "capture");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "After\ncapture\n");
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
