// The bracketed expansion (ExpandString, ExpandToString) and the condition buffer that
// EvaluateCondition expands into.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ShownString.h"
#include "support/Memory.h"
#include "support/strings/String.h"

#include "model/TableInstaller.h"

namespace {

using model_test::TableInstaller;

// With this flag an unknown reference makes the result 0 and leaves the buffer empty; without it
// the reference is copied into the output and expansion goes on.
constexpr int32_t kFail = InstallExchangeInfo::kExpandFailOnUnknown;

// The text quoted in the line is the whole input, not just the reference, and an unclosed "[" at
// the very end gives an empty name.
std::string unknownLine(const std::string& name, const std::string& text) {
    return "WARNING: Variable [" + name + "] is not initialized in the expression: \"" + text + "\"";
}

// Unlike the unknown-variable line, this one has no colon before the quoted text; the log is
// compared exactly, so the difference matters.
std::string tooLongLine(const std::string& name, const std::string& text) {
    return "WARNING: Variable [" + name + "] is too long in the expression \"" + text + "\"";
}

// Some entries exist to catch wrong parsing: "a[b" is found only if a second "[" belongs to the
// name, and "ref" would turn into "A" if values were expanded again. "long" exceeds the 1560-byte
// room that one case gives it.
void fillTable(TableInstaller& installer) {
    installer.variables = {
        {"a", "A"},
        {"empty", ""},
        {"ten", "0123456789"},
        {"a[b", "nested"},
        {"ref", "[a]"},
        {"long", std::string(2000, 'v')},
        // The forms that the variable lookup understands reach it as written.
        {"$PATH", "/usr/bin"},
        {"?name", "1"},
        {"name:0:3", "abc"},
        {"Alias/name", "embedded"},
        {"XML/OstraGroupInstallation/Desc/ProductDesc/Fullname", "Tool"},
        {"SHELL/APPDATA", "C:\\Users\\u\\AppData\\Roaming"},
    };
}

// The expected result counts the terminator and ignores the room: "[ten]" gives 10 + 1 = 11 even
// when a size of 5 keeps only "0123". Failure is 0, which no successful expansion of a non-empty
// text in the table returns.
TEST(VariableExpansion, OneTableOfExpansions) {
    // The name lengths surround the limit: 1023 characters are kept in each case, so the copied
    // reference measures 1 + 1023 + 1 + 1 = 1026. A name of 1024 is cut silently, while 1025 and
    // 2000 also log the too-long line, ahead of the unknown one.
    const std::string longName(2000, 'n');
    const std::string longText = "[" + longName + "]";
    const std::string name1024(1024, 'm');
    const std::string name1025(1025, 'm');
    struct Case {
        std::string text;
        int32_t flags;
        int32_t size;
        std::string expected;
        int32_t result;
        std::vector<std::string> log;
    } cases[] = {
        {"plain text", 0, 64, "plain text", 11, {}},
        {"a[ b]", 0, 64, "a[ b]", 6, {}},  // "[" before a blank is copied
        {"a[-b] [.c] []", 0, 64, "a[-b] [.c] []", 14, {}},
        {"abc[", 0, 64, "abc[]", 6, {unknownLine("", "abc[")}},
        {"abc[", kFail, 64, "", 0, {unknownLine("", "abc[")}},
        {"abc[x]def", 0, 64, "abc[x]def", 10, {unknownLine("x", "abc[x]def")}},
        {"abc[x]def", kFail, 64, "", 0, {unknownLine("x", "abc[x]def")}},
        {"abc[x]def", 0x100, 64, "abc[x]def", 10, {unknownLine("x", "abc[x]def")}},  // only the low byte fails
        {"[a]bc[a]", kFail, 64, "AbcA", 5, {}},
        {"[ten]", 0, 64, "0123456789", 11, {}},
        {"[ten]", 0, 5, "0123", 11, {}},  // the size of the whole expansion, whatever the buffer
        {"[ten]", 0, 1, "", 11, {}},
        {"[a[b]]", 0, 64, "nested]", 8, {}},  // references do not nest: the name is a[b
        {"[ref]", 0, 64, "[a]", 4, {}},        // nor are values expanded again
        {"x[a", 0, 64, "xA", 3, {}},           // the name runs to the end
        {"<[empty]>", 0, 64, "<>", 3, {}},
        {"[_u]", 0, 64, "[_u]", 5, {unknownLine("_u", "[_u]")}},
        // A value is used whole: in a room that holds it, and measured whole in one that does not,
        // so that the caller refuses the cut text.
        {"[long]", 0, 4000, std::string(2000, 'v'), 2001, {}},
        {"[long]", 0, 1560, std::string(1559, 'v'), 2001, {}},
        {"[$PATH];[?name];[name:0:3];[Alias/name]", 0, 64, "/usr/bin;1;abc;embedded", 24, {}},
        {"[XML/OstraGroupInstallation/Desc/ProductDesc/Fullname] in [SHELL/APPDATA]", 0, 64,
         "Tool in C:\\Users\\u\\AppData\\Roaming", 35, {}},
        {longText, 0, 2000, "[" + longName.substr(0, 1023) + "]", 1026,
         {tooLongLine(longName.substr(0, 1023), longText), unknownLine(longName.substr(0, 1023), longText)}},
        {"[" + name1024 + "]", 0, 2000, "[" + name1024.substr(0, 1023) + "]", 1026,
         {unknownLine(name1024.substr(0, 1023), "[" + name1024 + "]")}},  // cut, and not reported as too long
        {"[" + name1025 + "]", 0, 2000, "[" + name1025.substr(0, 1023) + "]", 1026,
         {tooLongLine(name1025.substr(0, 1023), "[" + name1025 + "]"),
          unknownLine(name1025.substr(0, 1023), "[" + name1025 + "]")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        // A fresh installer for each case keeps log lines from one expansion out of the next
        // comparison.
        TableInstaller installer;
        fillTable(installer);
        // One byte more than the size passed on; the "#" in it must survive the call.
        std::string buffer(size_t(c.size) + 1, '#');
        EXPECT_EQ(installer.ExpandString(c.text.c_str(), buffer.data(), c.size, c.flags), c.result);
        EXPECT_EQ(std::string(buffer.c_str()), c.expected);
        EXPECT_EQ(buffer[size_t(c.size)], '#') << "nothing is written past the size";
        EXPECT_EQ(installer.log.lines(), c.log);
        installer.log.clear();
        // Without a destination the same count comes back, so a caller can ask for the size first
        // and then allocate; a failing expansion answers 0 here too.
        EXPECT_EQ(installer.ExpandString(c.text.c_str(), nullptr, 0, c.flags), c.result) << "the size query";
    }
}

TEST(VariableExpansion, TheNameOfEveryReferenceReachesTheLookup) {
    TableInstaller installer;
    fillTable(installer);
    char buffer[64];
    // The first reference closes at the first "]", which leaves the second one as plain text. The
    // last has no "]" and takes the rest of the text as its name.
    installer.ExpandString("[a[b]] [x:1:2] [a", buffer, sizeof buffer, 0);
    EXPECT_EQ(installer.calls.of("GetVariable"),
              (std::vector<std::string>{"GetVariable(a[b)", "GetVariable(x:1:2)", "GetVariable(a)"}));
}

TEST(VariableExpansion, AnEmptyTextEmptiesTheDestinationAndASizeOfZeroWritesNothing) {
    TableInstaller installer;
    fillTable(installer);
    char buffer[8] = "stale";
    // An empty text returns 0, not 1 for its terminator, so a result of 0 alone does not tell an
    // empty text from a failure.
    EXPECT_EQ(installer.ExpandString("", buffer, sizeof buffer, 0), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "stale");
    EXPECT_EQ(installer.ExpandString(nullptr, buffer, sizeof buffer, 0), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "stale");
    // The count is still "A" plus the terminator, but with a size of 0 not even a terminator is
    // written, although the pointer is valid.
    EXPECT_EQ(installer.ExpandString("[a]", buffer, 0, 0), 2);
    EXPECT_STREQ(buffer, "stale");
    EXPECT_EQ(installer.ExpandString(nullptr, nullptr, 0, 0), 0);
}

TEST(VariableExpansion, ExpandToString) {
    TableInstaller installer;
    fillTable(installer);

    // The next three calls all return 0, for an empty, a null and a failing text, and none may
    // touch this value.
    String text("keep");
    EXPECT_EQ(installer.ExpandToString("", &text, 0), 0);
    EXPECT_EQ(installer.ExpandToString(nullptr, &text, 0), 0);
    EXPECT_EQ(installer.ExpandToString("[x]", &text, kFail), 0);
    EXPECT_EQ(ostra_test::shown(text), "keep") << "a failed expansion leaves the String as it was";
    EXPECT_EQ(installer.ExpandToString("[a]", nullptr, 0), 0);

    EXPECT_EQ(installer.ExpandToString("x[a]y", &text, 0), 4);
    EXPECT_EQ(ostra_test::shown(text), "xAy");

    // The String is made its own before it is written, also when it already has the length.
    for (const char* before : {"old text", "xyz"}) {
        // Stays alive beside its copy, so a write that went through to common characters would
        // show up here. "xyz" is as long as the result "xAy", the case where no change of length
        // would force a new buffer.
        String shared(before);
        String target(shared);
        EXPECT_EQ(installer.ExpandToString("x[a]y", &target, 0), 4);
        EXPECT_EQ(ostra_test::shown(target), "xAy");
        EXPECT_EQ(ostra_test::shown(shared), before);
    }
}

TEST(VariableExpansion, TheConditionBufferGrowsToWholeStepsAndNeverShrinks) {
    TableInstaller installer;
    ASSERT_EQ(installer.conditionBufferSize(), Installer::kConditionBufferSize);
    // One digit plus 2499 rounds of two characters gives 1 + 4998 = 4999, and as each term is 1
    // the whole condition holds.
    std::string condition = "1";
    while (condition.size() < 4999) condition += ",1";
    ASSERT_EQ(condition.size(), 4999u);  // 5000 bytes with the terminator
    EXPECT_EQ(installer.EvaluateCondition(condition.c_str()), 1);
    // Holds only while 5000 bytes need more than two steps and at most three, so a change to
    // kConditionBufferSize can call for another condition length.
    EXPECT_EQ(installer.conditionBufferSize(), 3 * Installer::kConditionBufferSize);
    EXPECT_EQ(std::string(installer.conditionBuffer()), condition);

    // This would fit in a single step, yet the buffer keeps the size it reached.
    EXPECT_EQ(installer.EvaluateCondition("0"), 0);
    EXPECT_EQ(installer.conditionBufferSize(), 3 * Installer::kConditionBufferSize);
    EXPECT_TRUE(installer.log.lines().empty());
}

TEST(VariableExpansion, AConditionBufferThatCannotGrowStaysAndTheConditionFails) {
    TableInstaller installer;
    // Kept to show that a failed growth neither releases nor replaces the old buffer.
    const char* before = installer.conditionBuffer();
    std::string condition = "1";
    while (condition.size() < 4999) condition += ",1";
    {
        // Armed after the condition text is built, so that the test's own strings do not use up
        // the failure, and ended by the block before the final evaluation, which needs its
        // allocation to succeed.
        ScopedAllocationFailure failure(1);
        EXPECT_EQ(installer.EvaluateCondition(condition.c_str()), -1);
        EXPECT_EQ(allocationsUntilFailure(), 0) << "the growth was the allocation that failed";
    }
    EXPECT_EQ(installer.conditionBuffer(), before);
    EXPECT_EQ(installer.conditionBufferSize(), Installer::kConditionBufferSize);
    // The failed growth is reported with the same warning as a syntax error, quoting the condition
    // in full.
    EXPECT_EQ(installer.log.lines(),
              std::vector<std::string>{"WARNING: Encountered errors in condition: \"" + condition + "\""});
    EXPECT_EQ(installer.EvaluateCondition(condition.c_str()), 1) << "the next evaluation grows it";
}

}  // namespace
