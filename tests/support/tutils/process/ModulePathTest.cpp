/*
 * Compares the module path functions with what host::modulePath reports for the running test
 * program. Process id 0 means the program itself, and its real id must lead to the same path. The
 * remaining checks cover buffers that are too small or null and an id without a process.
 */
#include "support/tutils/process/ModulePath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/Module.h"

namespace fs = std::filesystem;

namespace {

TEST(ModulePath, ThisProgramsPathAndDirectory) {
    std::string expected;
    ASSERT_TRUE(host::modulePath(expected).ok());

    char buffer[4096];
    ASSERT_TRUE(getModuleFileName(buffer, sizeof buffer, 0));
    EXPECT_EQ(buffer, expected);
    EXPECT_TRUE(fs::is_regular_file(buffer));

    char directory[4096];
    ASSERT_TRUE(getModuleDirectory(directory, sizeof directory));
    // The directory keeps its final slash: "/opt/t/run" gives "/opt/t/".
    EXPECT_EQ(directory, expected.substr(0, expected.find_last_of('/') + 1));
}

TEST(ModulePath, APathThatDoesNotFitIsNeverHandedOutCut) {
    std::string expected;
    ASSERT_TRUE(host::modulePath(expected).ok());
    char buffer[4096];
    // One byte more than the path for the terminating zero, so exact just fits and exact - 1 is
    // the nearest size that fails.
    const int32_t exact = int32_t(expected.size()) + 1;
    EXPECT_TRUE(getModuleFileName(buffer, exact, 0));
    // Old text makes it visible that a refused call empties the buffer.
    std::strcpy(buffer, "stale");
    EXPECT_FALSE(getModuleFileName(buffer, exact - 1, 0));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(getModuleDirectory(buffer, 4));
    EXPECT_FALSE(getModuleFileName(nullptr, 10, 0));
}

TEST(ModulePath, OtherProcessesByTheirId) {
    std::string expected;
    ASSERT_TRUE(host::modulePath(expected).ok());
    std::error_code ec;
    // On Linux this link names the id of the process that reads it.
    const std::string self = fs::read_symlink("/proc/self", ec).string();
    if (ec) GTEST_SKIP() << "no /proc/self";
    char buffer[4096];
    EXPECT_TRUE(getModuleFileName(buffer, sizeof buffer, uint32_t(std::stoul(self))));
    EXPECT_EQ(buffer, expected);
    EXPECT_FALSE(getModuleFileName(buffer, sizeof buffer, 0x7ffffffe));  // no such process
}

}  // namespace
