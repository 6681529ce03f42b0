/*
 * Sends two formatted messages through a capture hook and checks that each arrives as one piece,
 * the longer one cut to kDebugPrintSize characters.
 */
#include "support/tutils/console/DebugPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DebugOutput.h"

namespace {

TEST(DebugPrint, OneFormattedPieceCutAtItsLimit) {
    std::vector<std::string> texts;
    host::DebugOutputCapture previous =
        host::setDebugOutputCapture([&texts](std::string_view text) { texts.emplace_back(text); });
    tutils_debugPrintf("[WinThreadManager] worker %d of %s\n", 3, "pool");
    const std::string longText(5000, 'x');
    tutils_debugPrintf("%s", longText.c_str());
    // The hook holds a reference to the local vector, so it must not stay installed past this
    // test.
    host::setDebugOutputCapture(previous);

    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "[WinThreadManager] worker 3 of pool\n");
    EXPECT_EQ(texts[1], std::string(kDebugPrintSize, 'x'));
}

}  // namespace
