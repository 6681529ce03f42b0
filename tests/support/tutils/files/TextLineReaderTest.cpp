/*
 * Runs byte strings through a temporary file and compares what the line reader hands out with a
 * table of expected lines. readAll writes the bytes, rewinds, and calls next() until it returns
 * null, noting after each line whether a line feed ended it. Once the loop is over it also checks
 * that ended() is false and keeps failed(), so that a plain end of file can be told from a stop
 * for lack of memory.
 */
#include "support/tutils/files/TextLineReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Memory.h"

namespace {

struct Lines {
    std::vector<std::string> lines;
    // Per line, 1 when it ended with its line feed, 0 when it did not.
    std::string ended;
    bool failed = false;
};

Lines readAll(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // The write left the position at the end, and C requires a repositioning call between writing
    // and reading one stream.
    std::rewind(file);
    Lines result;
    TextLineReader reader(file);
    while (const char* line = reader.next()) {
        // The length is passed along so that a zero byte stays part of the line: "a\0b" arrives as
        // 3 bytes, not as "a".
        result.lines.emplace_back(line, static_cast<size_t>(reader.length()));
        result.ended += reader.ended() ? '1' : '0';
    }
    EXPECT_FALSE(reader.ended()) << "nothing more was read";
    result.failed = reader.failed();
    std::fclose(file);
    return result;
}

TEST(TextLineReader, GivesEveryLineWholeWithoutItsLineEnd) {
    const std::string longLine(10000, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
        const char* ended;
    } cases[] = {
        {"line feeds", "a\nb\n", {"a", "b"}, "11"},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}, "11"},
        {"empty lines", "\n\r\n\n", {"", "", ""}, "111"},
        {"a last line without a line end", "a\nb", {"a", "b"}, "10"},
        {"a last line cut after its CR", "a\r\nb\r", {"a", "b\r"}, "10"},
        {"a lone CR stays", "a\rb\r", {"a\rb\r"}, "0"},
        {"a long line", "a\n" + longLine + "\r\nb\n", {"a", longLine, "b"}, "111"},
        {"a long last line without a line end", "a\n" + longLine, {"a", longLine}, "10"},
        {"a zero byte", std::string("a\0b\n", 4), {std::string("a\0b", 3)}, "1"},
        {"nothing", "", {}, ""},
    };
    for (const Case& c : cases) {
        const Lines read = readAll(c.bytes);
        EXPECT_EQ(read.lines, c.lines) << c.what;
        EXPECT_EQ(read.ended, c.ended) << c.what;
        EXPECT_FALSE(read.failed) << c.what;
    }
}

TEST(TextLineReader, StopsAndSaysSoWhenMemoryRunsOut) {
    Lines read;
    {
        ScopedAllocationFailure failure(1);
        // The inner scope ends the injected failure before the checks below run.
        read = readAll("first line\n");
    }
    EXPECT_TRUE(read.lines.empty());
    EXPECT_TRUE(read.failed);

    // Without a file the first next() already reports the end.
    TextLineReader none(nullptr);
    EXPECT_EQ(none.next(), nullptr);
}

}  // namespace
