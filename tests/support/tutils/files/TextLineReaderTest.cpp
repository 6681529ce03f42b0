#include "support/tutils/files/TextLineReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Memory.h"

namespace {

struct Lines {
    std::vector<std::string> lines;
    bool failed = false;
};

Lines readAll(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    Lines result;
    TextLineReader reader(file);
    while (const char* line = reader.next()) result.lines.emplace_back(line, static_cast<size_t>(reader.length()));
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
    } cases[] = {
        {"line feeds", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"a last line without a line end", "a\nb", {"a", "b"}},
        {"a lone CR stays", "a\rb\r", {"a\rb\r"}},
        {"a long line", "a\n" + longLine + "\r\nb\n", {"a", longLine, "b"}},
        {"a zero byte", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        const Lines read = readAll(c.bytes);
        EXPECT_EQ(read.lines, c.lines) << c.what;
        EXPECT_FALSE(read.failed) << c.what;
    }
}

TEST(TextLineReader, StopsAndSaysSoWhenMemoryRunsOut) {
    Lines read;
    {
        ScopedAllocationFailure failure(1);
        read = readAll("first line\n");
    }
    EXPECT_TRUE(read.lines.empty());
    EXPECT_TRUE(read.failed);

    TextLineReader none(nullptr);
    EXPECT_EQ(none.next(), nullptr);
}

}  // namespace
