/*
 * Checks a console whose lines go to a file, by printing through it and reading the file back with
 * native calls. The tests open files by their "C:\\logs\\" names, which land under drive_c/logs in
 * the fixture's own machine root. Failures arrive through the error chain passed to Open and
 * Close, while printing reports nothing. Line numbers belong to the console and run on across
 * files.
 */
#include "support/console/PFileConsole.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/ScopedMachineRoot.h"
#include "support/errors/ErrorChain.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::readNativeFile;

host::LocalTime g_now{2021, 6, 5, 9, 7, 3};

bool fixedClock(host::LocalTime& time) {
    time = g_now;
    return true;
}

class PFileConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only logs is created, so that opening a file in logs\\missing has a reason to fail.
        fs::create_directories(root.path() + "/drive_c/logs");
        previous_ = setConsoleClock(fixedClock);
    }
    void TearDown() override { setConsoleClock(previous_); }

    // Gives the host path of a file the console knows as C:\\logs\\name.
    std::string native(const char* name) const { return root.path() + "/drive_c/logs/" + name; }

    ostra_test::ScopedMachineRoot root;
    ScopedErrorChain error;

private:
    ConsoleClock previous_ = nullptr;
};

TEST_F(PFileConsoleTest, WritesNowhereUntilOpened) {
    PFileConsole console;
    EXPECT_FALSE(console.IsOpen());
    console.PrintLine("lost");  // formatted and counted, but there is nothing to write to
    console.Open(error.out(), "C:\\logs\\debug.log", 0);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    EXPECT_TRUE(console.IsOpen());
    // This line gets number 1 because the one printed before Open already used up 0.
    console.PrintLine("first");
    // Each line is in the file as soon as it is printed.
    EXPECT_EQ(readNativeFile(native("debug.log")), std::string("   1:  [2021/Jun/5|09:07:03]    first\r\n"));
}

TEST_F(PFileConsoleTest, ActionLogLinesHaveNoPrefixAndLongMessagesAreWhole) {
    PFileConsole console;
    // The default flags would put a counter and a time before each line.
    console.flags = 0;
    console.Open(error.out(), "C:\\logs\\action.log", 0);
    ASSERT_FALSE(error);
    const std::string big(5000, 'x');
    console.Printf("NUMVARS\t%d", 2);
    console.Printf("%s", big.c_str());
    console.Close(error.out());
    EXPECT_FALSE(error);
    EXPECT_FALSE(console.IsOpen());
    EXPECT_EQ(readNativeFile(native("action.log")), "NUMVARS\t2\r\n" + big + "\r\n");
}

TEST_F(PFileConsoleTest, OpenInAMissingDirectoryFailsAndLaterLinesAreDropped) {
    PFileConsole console;
    console.Open(error.out(), "C:\\logs\\missing\\debug.log", 0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.get()->code, 3);
    EXPECT_STREQ(error.get()->location, "PFileStream::Create");
    EXPECT_FALSE(console.IsOpen());
    console.PrintLine("dropped");
    console.Printf("%s", "dropped too");
    EXPECT_FALSE(fs::exists(native("missing")));
    // error still holds the failed Open at this point, so finding it empty afterwards shows two
    // things: closing an unopened console is no error, and the old chain does not survive the
    // call.
    console.Close(error.out());
    EXPECT_FALSE(error);
}

TEST_F(PFileConsoleTest, OpeningAgainClosesTheFirstFileAndTruncates) {
    ostra_test::writeNativeFile(native("b.log"), "stale contents\r\n");
    PFileConsole console;
    console.flags = 1;
    console.Open(error.out(), "C:\\logs\\a.log", 0);
    console.PrintLine("into a");
    // There is no Close in between: a second Open must let go of a.log by itself. The last
    // argument 0 discards the old contents of b.log, where 1 would keep them.
    console.Open(error.out(), "C:\\logs\\b.log", 0);
    ASSERT_FALSE(error);
    console.PrintLine("into b");
    EXPECT_EQ(readNativeFile(native("a.log")), std::string("   0:  into a\r\n"));
    EXPECT_EQ(readNativeFile(native("b.log")), std::string("   1:  into b\r\n"));
}

TEST_F(PFileConsoleTest, AppendFlagKeepsEarlierLinesAndDestructionKeepsTheFile) {
    ostra_test::writeNativeFile(native("keep.log"), "earlier\r\n");
    {
        // Close is not called, so the destructor alone has to leave both lines in the file.
        PFileConsole console;
        console.flags = 0;
        console.Open(error.out(), "C:\\logs\\keep.log", 1);
        ASSERT_FALSE(error);
        console.PrintLine("later");
    }
    EXPECT_EQ(readNativeFile(native("keep.log")), std::string("earlier\r\nlater\r\n"));
}

}  // namespace
