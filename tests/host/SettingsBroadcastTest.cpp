/*
 * Checks the announcement of a changed setting by the trace it leaves: broadcastSettingChange
 * appends a dated line to broadcast.log under the machine root, and logLines reads that file back
 * through its native path. The tests work under a ScopedMachineRoot, so line counts start at zero.
 */
#include "host/SettingsBroadcast.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/PathMapping.h"

namespace {

// A log that does not exist yet reads as no lines, since value_or puts an empty text in its place.
std::vector<std::string> logLines(const ostra_test::ScopedMachineRoot& root) {
    std::vector<std::string> lines;
    std::istringstream in(ostra_test::readNativeFile(root.path() + "/broadcast.log").value_or(""));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(HostSettingsBroadcast, EachBroadcastAppendsOneLine) {
    ostra_test::ScopedMachineRoot root;
    EXPECT_TRUE(logLines(root).empty());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(host::broadcastSettingChange("Environment").ok());
    std::vector<std::string> lines = logLines(root);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\tEnvironment)");
    for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
    // getline hides whether the last line was ended, so the final byte is checked by itself.
    EXPECT_EQ(ostra_test::readNativeFile(root.path() + "/broadcast.log")->back(), '\n');

    for (const char* bad : {"Environment\nEnvironment", "a\rb"})
        EXPECT_EQ(host::broadcastSettingChange(bad).code, host::kErrorInvalidParameter);
    // The explicit length keeps the zero byte; without it the string would end there and be a
    // plain "a".
    EXPECT_EQ(host::broadcastSettingChange(std::string("a\0b", 3)).code, host::kErrorInvalidParameter);
    EXPECT_EQ(logLines(root).size(), 3u);
}

TEST(HostSettingsBroadcast, AMachineRootNotMadeYetIsMade) {
    ostra_test::ScopedMachineRoot root;
    // The former root is put back before the first ASSERT, which could otherwise leave the test
    // with the changed root still set.
    std::string previous = host::setMachineRoot(root.path() + "/fresh");
    host::Result result = host::broadcastSettingChange("Environment");
    host::setMachineRoot(previous);
    ASSERT_TRUE(result.ok());
    std::optional<std::string> log = ostra_test::readNativeFile(root.path() + "/fresh/broadcast.log");
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("\tEnvironment\n"), std::string::npos);
}

}  // namespace
