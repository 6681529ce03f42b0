#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

TEST(HostCommandLine, SplitsByTheWindowsQuotingRules) {
    struct Case {
        const char* line;
        Words words;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"prog", {"prog"}},
        {"  prog  a   b ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\tool.exe\" -x", {"C:\\Program Files\\tool.exe", "-x"}},
        // Backslashes in the program name are ordinary, even before its closing quote.
        {"\"C:\\dir\\\\\" a", {"C:\\dir\\\\", "a"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p C:\\a\\b", {"p", "C:\\a\\b"}},
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},       // 2n backslashes: n, and the quote opens
        {"p a\\\"b", {"p", "a\"b"}},               // 2n + 1: n and a literal quote
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},           // a doubled quote inside quotes
        {"p \"\"", {"p", ""}},
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        {"p ;|&$(x) `y`", {"p", ";|&$(x)", "`y`"}},  // nothing but quotes means anything
    };
    for (const Case& c : cases) EXPECT_EQ(host::splitCommandLine(c.line), c.words) << c.line;
}

}  // namespace
