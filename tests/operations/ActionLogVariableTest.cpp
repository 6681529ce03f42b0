/*
 * Checks that readLogVariable finds a variable's value in an action log and copies it to the
 * caller's buffer, and that it returns false when it cannot. The table test writes a log file per
 * case under a fresh machine root and reads one name from it. The second test varies the arguments
 * of a call that otherwise succeeds.
 */
#include "operations/ActionLogVariable.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ScopedMachineRoot.h"

namespace {

using ostra_test::ScopedMachineRoot;

// An action log's first lines as an installation writes them, with the variables block given.
std::string logWith(const std::string& block) {
    // Two header lines come before the block and two records after it, so a block with fewer
    // variable lines than announced is ended by the DIR line and not by the end of the file.
    return "C:\\P\\install.xml\r\nC:\\P\\backup.bak\r\n" + block + "DIR\t1\tC:\\P\\\r\nFILE\tCREATE\tC:\\P\\a.exe\r\n";
}

TEST(ActionLogVariable, FindsTheNamedValueAmongTheAnnouncedLines) {
    // Longer than a small line buffer would hold. It serves both as a line to pass over and as a
    // value, and the value column points into it, so it has to outlive the table.
    const std::string longLine(5000, 'p');
    struct Case {
        const char* what;
        std::string log;
        const char* name;
        // The buffer size given to the call, with the terminating null included: size 8 takes
        // "1234567" but refuses "12345678" instead of shortening it.
        int32_t size;
        // Names match by exact case, and only within the announced lines: with a count of 1, a
        // Target on the second line is not found. A malformed line that starts with VAR and a TAB
        // uses up one of the count, so "NUMVARS\t3" with two bad lines still reaches the good
        // third. A count of 0x2 is read as 2. A last line without its line end is not used.
        bool found;
        // Compared only when found is true. Blanks at the end of the line are cut before the value
        // is judged, so a TAB there does no harm, while a TAB inside makes the line malformed and
        // the next Target is taken.
        const char* value;
    } cases[] = {
        {"CR LF lines", logWith("NUMVARS\t2\r\nVAR\tA\t1\r\nVAR\tTarget\tC:\\Program Files\\P\r\n"), "Target", 64, true,
         "C:\\Program Files\\P"},
        {"LF lines", "x\ny\nNUMVARS\t1\nVAR\tTarget\tvalue\n", "Target", 64, true, "value"},
        {"name in other case", logWith("NUMVARS\t1\r\nVAR\tTarget\tvalue\r\n"), "TARGET", 64, false, ""},
        {"after the announced lines", logWith("NUMVARS\t1\r\nVAR\tA\t1\r\nVAR\tTarget\tvalue\r\n"), "Target", 64,
         false, ""},
        {"malformed lines count and are passed over",
         logWith("NUMVARS\t3\r\nVAR\t\tempty\r\nVAR\tTarget\r\nVAR\tTarget\tgood\r\n"), "Target", 64, true, "good"},
        {"a line that is not a variable line ends the block",
         logWith("NUMVARS\t2\r\nVAR Target bad\r\nVAR\tTarget\tgood\r\n"), "Target", 64, false, ""},
        {"a first line that holds NUMVARS",
         "C:\\NUMVARS\\install.xml\r\nC:\\P\\backup.bak\r\nNUMVARS\t1\r\nVAR\tTarget\tfound\r\n", "Target", 64, true,
         "found"},
        {"a count line after a malformed one", "NUMVARS\tmany\r\nNUMVARS\t1\r\nVAR\tTarget\tsecond\r\n", "Target", 64,
         true, "second"},
        {"a last line cut off with the log", "NUMVARS\t1\r\nVAR\tTarget\tcut", "Target", 64, false, ""},
        {"a value holding a TAB", logWith("NUMVARS\t2\r\nVAR\tTarget\ta\tb\r\nVAR\tTarget\tsecond\r\n"), "Target", 64,
         true, "second"},
        {"hexadecimal count", logWith("NUMVARS\t0x2\r\nVAR\tA\t1\r\nVAR\tTarget\thex\r\n"), "Target", 64, true, "hex"},
        {"octal count", logWith("NUMVARS\t010\r\nVAR\tA\t1\r\nVAR\tTarget\toctal\r\n"), "Target", 64, true, "octal"},
        {"trailing blanks cut", logWith("NUMVARS\t1\r\nVAR\tTarget\tvalue  \t \r\n"), "Target", 64, true, "value"},
        {"leading blanks kept", logWith("NUMVARS\t1\r\nVAR\tTarget\t  value\r\n"), "Target", 64, true, "  value"},
        {"value fills the buffer", logWith("NUMVARS\t1\r\nVAR\tTarget\t1234567\r\n"), "Target", 8, true, "1234567"},
        {"value longer than the buffer", logWith("NUMVARS\t1\r\nVAR\tTarget\t12345678\r\n"), "Target", 8, false, ""},
        {"a long line before the block", longLine + "\r\nNUMVARS\t1\r\nVAR\tTarget\tafter\r\n", "Target", 64, true,
         "after"},
        {"a long value", "NUMVARS\t1\r\nVAR\tTarget\t" + longLine + "\r\n", "Target", 6000, true, longLine.c_str()},
        {"fewer lines than announced", "NUMVARS\t3\r\nVAR\tA\t1\r\n", "Target", 64, false, ""},
        {"no NUMVARS line", "C:\\P\\install.xml\r\nVAR\tTarget\tvalue\r\n", "Target", 64, false, ""},
        {"a malformed count", logWith("NUMVARS\tmany\r\nVAR\tTarget\tvalue\r\n"), "Target", 64, false, ""},
        {"a count of zero", logWith("NUMVARS\t0\r\nVAR\tTarget\tvalue\r\n"), "Target", 64, false, ""},
    };
    for (const Case& c : cases) {
        ScopedMachineRoot machine;
        const std::string path = machine.path() + "/install.log";
        ostra_test::writeNativeFile(path, c.log);
        // Large enough for the biggest size in the table, since the call is told c.size and not
        // the buffer's real length.
        std::string buffer(6000, '\0');
        EXPECT_EQ(readLogVariable(path.c_str(), c.name, buffer.data(), c.size), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(std::string(buffer.c_str()), c.value) << c.what;
        }
    }
}

// The last call uses the same file, name and buffer with all arguments valid, which shows that the
// refusals come from the one argument changed in each call. Size 0 is refused because not even the
// terminating null would fit.
TEST(ActionLogVariable, FailsForMissingFilesAndNullArguments) {
    ScopedMachineRoot machine;
    const std::string path = machine.path() + "/install.log";
    ostra_test::writeNativeFile(path, logWith("NUMVARS\t1\r\nVAR\tTarget\tvalue\r\n"));
    char buffer[16];
    EXPECT_FALSE(readLogVariable((machine.path() + "/missing.log").c_str(), "Target", buffer, 16));
    EXPECT_FALSE(readLogVariable(nullptr, "Target", buffer, 16));
    EXPECT_FALSE(readLogVariable(path.c_str(), nullptr, buffer, 16));
    EXPECT_FALSE(readLogVariable(path.c_str(), "Target", nullptr, 16));
    EXPECT_FALSE(readLogVariable(path.c_str(), "Target", buffer, 0));
    EXPECT_TRUE(readLogVariable(path.c_str(), "Target", buffer, 16));
}

}  // namespace
