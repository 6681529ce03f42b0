/*
 * Checks how the variables block of an action log is found and how its lines are read. The block
 * tests write a log's bytes to a temporary file, let findVariablesBlock search it and compare the
 * reported offsets, counts and flags with a table. A further test splits single variable lines
 * under both reading rules. Offsets are in bytes from the start of the file, with the end just
 * after the block's last line.
 */
#include "operations/ActionLogBlock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// What one search gave: the result, and the block, whose position and counts are compared only
// when the result is kFound.
struct Found {
    BlockSearch result;
    VariablesBlock block;
};

// Runs the search on a temporary file holding exactly these bytes; the file is gone once it is
// closed, so the cases share nothing.
Found search(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Far from the start: the search begins at the start all the same.
    std::fseek(file, 0, SEEK_END);
    Found found;
    found.result = findVariablesBlock(file, &found.block);
    std::fclose(file);
    return found;
}

// The header takes 18 + 17 = 35 bytes and the block 11 + 9 + 9 = 29, so in the first case the
// block starts at 35 and ends at 64. The rows vary what stands before, inside and after the block.
TEST(ActionLogBlock, TheBlockIsTheFirstCountLineAndTheVariableLinesAfterIt) {
    const std::string header = "C:\\P\\install.xml\r\nC:\\P\\backup.bak\r\n";
    const int64_t h = static_cast<int64_t>(header.size());
    const std::string block = "NUMVARS\t2\r\nVAR\tA\t1\r\nVAR\tB\t2\r\n";
    const int64_t b = static_cast<int64_t>(block.size());
    struct Case {
        const char* what;
        std::string log;
        BlockSearch result;
        int64_t start;
        int64_t end;
        uint32_t count;
        // Variable lines taken into the block, at most count. A last line cut to "VAR\tB" is still
        // taken: 11 + 9 + 5 bytes put the end at h + 25.
        uint32_t lines;
        // True when the file ended before the announced number of lines was reached. A complete
        // block at the very end of the file leaves it false.
        bool endedWithFile;
        // Set by a line that begins with NUMVARS but has no well-formed count, such as "many",
        // "-1", "2 x" or a blank in place of the TAB. The search goes on after it, so a good count
        // line further down is still found.
        bool sawMalformed;
    } cases[] = {
        {"records after it", header + block + "DIR\t1\tC:\\P\\\r\n", BlockSearch::kFound, h, h + b, 2, 2, false, false},
        {"at the end of the file", header + block, BlockSearch::kFound, h, h + b, 2, 2, false, false},
        {"LF lines", "x\nNUMVARS\t1\nVAR\tA\t1\nDIR\t1\tC:\\\n", BlockSearch::kFound, 2, 20, 1, 1, false, false},
        {"records whose paths hold the words",
         header + "NUMVARS\t1\r\nVAR\tA\t1\r\nFILE\tCREATE\tC:\\NUMVARS\\VAR\r\nVAR\tB\t2\r\n", BlockSearch::kFound, h,
         h + 20, 1, 1, false, false},
        {"a record line ends a short block", header + "NUMVARS\t3\r\nVAR\tA\t1\r\nDIR\t1\tC:\\VAR\\\r\n",
         BlockSearch::kFound, h, h + 20, 3, 1, false, false},
        {"the file ends a short block", header + "NUMVARS\t3\r\nVAR\tA\t1\r\n", BlockSearch::kFound, h, h + 20, 3, 1,
         true, false},
        {"a cut last variable line", header + "NUMVARS\t2\r\nVAR\tA\t1\r\nVAR\tB", BlockSearch::kFound, h, h + 25, 2, 2,
         false, false},
        {"no variables", header + "NUMVARS\t0\r\nVAR\tA\t1\r\n", BlockSearch::kFound, h, h + 11, 0, 0, false, false},
        {"a hexadecimal count", "NUMVARS\t0x1 \r\nVAR\tA\t1\r\n", BlockSearch::kFound, 0, 23, 1, 1, false, false},
        {"a first line that holds the word", "NUMVARS\\install.xml\r\nC:\\b\r\nNUMVARS\t0\r\n", BlockSearch::kFound, 27,
         38, 0, 0, false, true},
        {"a malformed count before the block", "NUMVARS\tmany\r\nNUMVARS\t1\r\nVAR\tA\t1\r\n", BlockSearch::kFound, 14,
         34, 1, 1, false, true},
        {"only a malformed count", header + "NUMVARS\t-1\r\nVAR\tA\t1\r\n", BlockSearch::kNone, 0, 0, 0, 0, false,
         true},
        {"a count with something after it", "NUMVARS\t2 x\r\n", BlockSearch::kNone, 0, 0, 0, 0, false, true},
        {"a count without its TAB", "NUMVARS 2\r\n", BlockSearch::kNone, 0, 0, 0, 0, false, true},
        {"none", header + "DIR\t1\tC:\\P\\\r\n", BlockSearch::kNone, 0, 0, 0, 0, false, false},
        {"an empty file", "", BlockSearch::kNone, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Found found = search(c.log);
        EXPECT_EQ(found.result, c.result);
        // Compared before the kFound check because a malformed count is reported even when no
        // block is found.
        EXPECT_EQ(found.block.sawMalformedCount, c.sawMalformed);
        if (c.result != BlockSearch::kFound) continue;
        EXPECT_EQ(found.block.start, c.start);
        EXPECT_EQ(found.block.end, c.end);
        EXPECT_EQ(found.block.count, c.count);
        EXPECT_EQ(found.block.lines, c.lines);
        EXPECT_EQ(found.block.endedWithFile, c.endedWithFile);
    }
    // A missing file is a read error, not a log without a block.
    EXPECT_EQ(findVariablesBlock(nullptr, nullptr), BlockSearch::kReadError);
}

// A log that ends inside its variables block holds less than its installation wrote.
TEST(ActionLogBlock, TheBlockIsCutWhenTheFileEndsInsideIt) {
    // A block is cut when its count line or a variable line lacks the final LF, or when the file
    // ends before the announced lines are there. A whole record that ends a short block does not
    // make it cut, but an unfinished "VA" does. What follows a complete block has no effect.
    const std::string header = "C:\\P\\install.xml\r\nC:\\P\\backup.bak\r\n";
    struct Case {
        const char* what;
        std::string log;
        bool cut;
    } cases[] = {
        {"whole, records after it", header + "NUMVARS\t2\r\nVAR\tA\t1\r\nVAR\tB\t2\r\nDIR\t1\tC:\\P\\\r\n", false},
        {"whole at the end of the file", header + "NUMVARS\t1\r\nVAR\tA\t1\n", false},
        {"whole, a cut record after it", header + "NUMVARS\t1\r\nVAR\tA\t1\r\nDIR\t1\tC:", false},
        {"short, a whole record ends it", header + "NUMVARS\t3\r\nVAR\tA\t1\r\nDIR\t1\tC:\\VAR\\\r\n", false},
        {"the last variable line without its line end", header + "NUMVARS\t2\r\nVAR\tA\t1\r\nVAR\tB\t2", true},
        {"its line end cut to the CR", header + "NUMVARS\t1\r\nVAR\tA\t1\r", true},
        {"fewer variable lines than announced", header + "NUMVARS\t3\r\nVAR\tA\t1\r\n", true},
        {"a count line alone", header + "NUMVARS\t3\r\n", true},
        {"a count line without its line end", header + "NUMVARS\t0", true},
        {"short, a cut line ends it", header + "NUMVARS\t3\r\nVAR\tA\t1\r\nVA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Found found = search(c.log);
        // Stops the test here, because the cut flag says something only about a block that was
        // found.
        ASSERT_EQ(found.result, BlockSearch::kFound);
        EXPECT_EQ(found.block.cut, c.cut);
    }
}

// A variable line read both ways: the uninstallation passes the blanks before the name and the
// value over, a later installation takes the line exactly as written.
TEST(ActionLogBlock, AVariableLineIsReadTheUninstallationsWayOrExactly) {
    using ActionLogBlock::VariableReading;
    // One line with the outcome of both readings. Two TABs before the value show the difference:
    // skipping passes the second one over, while the exact reading refuses it as part of the
    // value. For "VAR\t\tvalue" skipping takes "value" as the name and finds no value, so both
    // refuse.
    struct Case {
        const char* line;
        const char* skipped;  // name=value, or null when refused
        const char* exact;
    };
    const Case cases[] = {
        {"VAR\tNAME\tvalue", "NAME=value", "NAME=value"},
        {"VAR\tNAME\t  value with blanks", "NAME=value with blanks", "NAME=  value with blanks"},
        {"VAR\t\t NAME\tvalue", "NAME=value", nullptr},
        {"VAR\tNAME\t\tvalue", "NAME=value", nullptr},
        {"VAR\tNAME\t", nullptr, nullptr},
        {"VAR\tNAME", nullptr, nullptr},
        {"VAR\t\tvalue", nullptr, nullptr},
        {"VAR\tNAME\tvalue\tmore", nullptr, nullptr},
        {"VAR NAME\tvalue", nullptr, nullptr},
        {"NUMVARS\t1", nullptr, nullptr},
    };
    // Turns a reading into one string to compare. An accepted line holds a "=", so it cannot be
    // mistaken for "refused".
    auto read = [](const char* line, VariableReading reading) -> std::string {
        std::string_view name;
        std::string_view value;
        if (!ActionLogBlock::splitVariableLine(line, reading, &name, &value)) return "refused";
        return std::string(name) + "=" + std::string(value);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(read(c.line, VariableReading::kSkippingBlanks), c.skipped != nullptr ? c.skipped : "refused");
        EXPECT_EQ(read(c.line, VariableReading::kExact), c.exact != nullptr ? c.exact : "refused");
    }
}

}  // namespace
