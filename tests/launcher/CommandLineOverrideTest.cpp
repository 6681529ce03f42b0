/*
 * Blocks of override rules are read into a list here, and the rules are then applied to a parsed
 * command line. A packer builds each block, either from rules written as JSON or from raw bytes
 * damaged on purpose, and readOverrides turns it into rules or an error chain. Good rules go on to
 * evaluateOverrides with a ParamList, which collects the implications of the rules that apply.
 * Lists are compared as text and errors as the exact records of their chain. readParamList is also
 * tried by itself, with one offset carried from call to call.
 */
#include "launcher/CommandLineOverride.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptionTestSupport.h"
#include "OverrideBlocks.h"
#include "support/errors/ErrorChain.h"

namespace {

using launcher_test::chainRecords;
using launcher_test::OverrideBlockPacker;
using launcher_test::parseInto;
using launcher_test::RawBlock;

// "name=value", "name=" for an empty value, "name" for a missing one.
std::string shown(const ParamInfo& p) {
    // value() is read only when hasValue() says there is one, so a missing value shows as the bare
    // name and differs from an empty one.
    return std::string(p.name()) + (p.hasValue() ? std::string("=") + p.value() : "");
}

std::vector<std::string> shown(const GrowableArray<ParamInfo>& params) {
    std::vector<std::string> out;
    for (const ParamInfo& p : params) out.push_back(shown(p));
    return out;
}

class CommandLineOverrideTest : public ::testing::Test {
protected:
    // The rules of a block, read as the run reads them; fails the test on an error.
    void read(const std::string& block, GrowableArray<CommandLineOverride>& rules) {
        ScopedErrorChain error;
        CommandLineOverride::readOverrides(error.out(), block.data(), int32_t(block.size()), rules);
        // An ASSERT leaves only this helper, not the test that called it, so a caller still has to
        // check the rule count before it indexes the list.
        ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    }

    OverrideBlockPacker packer;
};

TEST_F(CommandLineOverrideTest, ReadsEveryRuleWithItsConditionsAndImplicationsInBlockOrder) {
    std::string block = packer.fromRules(R"([
        {"conditions": ["auto", "configFile=x.xml"], "implications": ["gui=0", "quiet"]},
        {"implications": ["backup=", "bin=a=b", "uninstallApp=Produkt \u00e4"]}])");
    // A block keeps its full size however few rules it holds.
    ASSERT_EQ(block.size(), 4096u);
    GrowableArray<CommandLineOverride> rules;
    read(block, rules);
    ASSERT_EQ(rules.count(), 2);
    EXPECT_EQ(shown(rules[0].conditions), (std::vector<std::string>{"auto", "configFile=x.xml"}));
    EXPECT_EQ(shown(rules[0].implications), (std::vector<std::string>{"gui=0", "quiet"}));
    EXPECT_FALSE(rules[0].implications[1].hasValue());  // no "=": the value is missing, not empty
    EXPECT_EQ(rules[1].conditions.count(), 0);
    EXPECT_EQ(shown(rules[1].implications),
              (std::vector<std::string>{"backup=", "bin=a=b", "uninstallApp=Produkt \xc3\xa4"}));

    // A list that held rules before holds only the block's afterwards.
    read(packer.fromRules(R"([{"implications": ["child"]}])"), rules);
    ASSERT_EQ(rules.count(), 1);
    EXPECT_EQ(shown(rules[0].implications), std::vector<std::string>{"child"});
}

TEST_F(CommandLineOverrideTest, ADamagedBlockIsRefusedWithItsCodeAndNothingIsKept) {
    // The magic and the three numbers before this string take 16 bytes, so its letters fill the
    // block to the last byte and leave no room for a NUL.
    const std::string tooLong(4096 - 16, 'a');
    // A rule may have 0 conditions but not 0 implications, and a rule count of 0, of 33 or below
    // zero is refused. Where the second rule is missing, the bytes after "gui=0" are read as its
    // counts, 0 and 0, and fail as such.
    struct Case {
        const char* what;
        std::string raw;
        std::vector<std::string> error;
    } cases[] = {
        {"as built", OverrideBlockPacker::unfilledBlock(),
         {"-2 CommandLineOverride::readOverrides: Binary header mismatch (expected: ICO1, read: _INS)"}},
        {"another magic", RawBlock().magic("ICO2").number(1).str(),
         {"-2 CommandLineOverride::readOverrides: Binary header mismatch (expected: ICO1, read: ICO2)"}},
        {"no overrides", RawBlock().magic().number(0).str(),
         {"-3 CommandLineOverride::readOverrides: Invalid number of overrides read: 0"}},
        {"33 overrides", RawBlock().magic().number(33).str(),
         {"-3 CommandLineOverride::readOverrides: Invalid number of overrides read: 33"}},
        {"negative count", RawBlock().magic().number(-1).str(),
         {"-3 CommandLineOverride::readOverrides: Invalid number of overrides read: -1"}},
        {"33 conditions", RawBlock().magic().number(1).number(33).number(1).str(),
         {"-4 CommandLineOverride::readOverrides: Invalid number of conditions or implications read: conds: 33, "
          "imp: 1"}},
        {"no implications", RawBlock().magic().number(1).number(0).number(0).str(),
         {"-4 CommandLineOverride::readOverrides: Invalid number of conditions or implications read: conds: 0, "
          "imp: 0"}},
        {"second rule missing", RawBlock().magic().number(2).number(0).number(1).text("gui=0").str(),
         {"-4 CommandLineOverride::readOverrides: Invalid number of conditions or implications read: conds: 0, "
          "imp: 0"}},
        {"empty string", RawBlock().magic().number(1).number(1).number(1).text("auto").text("").str(),
         {"-1 readParamList: Empty param info read"}},
        {"string to the block's end", RawBlock().magic().number(1).number(0).number(1).bytes(tooLong).str(),
         {"-1 readParamList: Param info runs past the end of the override buffer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string block = packer.fromBytes(c.raw);
        ASSERT_EQ(block.size(), 4096u);
        // List and chain are new for each case, so a record or rule left by one case cannot pass
        // for the result of the next.
        GrowableArray<CommandLineOverride> rules;
        ScopedErrorChain error;
        CommandLineOverride::readOverrides(error.out(), block.data(), int32_t(block.size()), rules);
        EXPECT_EQ(chainRecords(error.get()), c.error);
        // This also covers a block whose first rule was whole: one bad rule later on leaves none
        // of them in the list.
        EXPECT_EQ(rules.count(), 0);
    }
}

TEST_F(CommandLineOverrideTest, NoBufferIsAnEmptyOverrideBuffer) {
    // The text starts with the right magic, so only the length can be the reason for the refusal.
    const char bytes[] = "ICO1";
    GrowableArray<CommandLineOverride> rules;
    for (int32_t length : {0, -1}) {
        ScopedErrorChain error;
        CommandLineOverride::readOverrides(error.out(), bytes, length, rules);
        EXPECT_EQ(chainRecords(error.get()),
                  std::vector<std::string>{"-1 CommandLineOverride::readOverrides: Empty override buffer!"});
    }
    ScopedErrorChain error;
    CommandLineOverride::readOverrides(error.out(), nullptr, 4096, rules);
    EXPECT_EQ(error.code(), -1);
    // Without a handle for the report the call still reads nothing.
    std::string block = packer.fromBytes(RawBlock().magic().number(40).str());
    CommandLineOverride::readOverrides(nullptr, block.data(), int32_t(block.size()), rules);
    EXPECT_EQ(rules.count(), 0);
}

TEST_F(CommandLineOverrideTest, ReadParamListStaysWithinItsText) {
    // Seven bytes: "a=1" with its NUL at 0 to 3, "b" with its NUL at 4 and 5, and a lone "c" at 6.
    const char text[] = {'a', '=', '1', '\0', 'b', '\0', 'c'};
    GrowableArray<ParamInfo> params;
    ScopedErrorChain error;
    int32_t offset = 0;
    readParamList(error.out(), params, text, int32_t(sizeof text), 2, offset);
    EXPECT_FALSE(error);
    // The offset moves past each string and its NUL: 0 to 4 after "a=1", then 4 to 6 after "b". It
    // is where the next call starts.
    EXPECT_EQ(offset, 6);
    EXPECT_EQ(shown(params), (std::vector<std::string>{"a=1", "b"}));
    // The last string has no NUL within the text.
    readParamList(error.out(), params, text, int32_t(sizeof text), 1, offset);
    EXPECT_EQ(error.code(), -1);
    // The two strings read earlier stay in the list; a failed read adds nothing to it.
    EXPECT_EQ(params.count(), 2);
    // Offset 7 is one past the last byte, where even the first character of a string would lie
    // outside the text.
    offset = int32_t(sizeof text);
    readParamList(error.out(), params, text, int32_t(sizeof text), 1, offset);
    EXPECT_EQ(error.code(), -1);
}

TEST_F(CommandLineOverrideTest, ARuleAppliesWithoutConditionsOrWhenOneOfThemHolds) {
    GrowableArray<CommandLineOverride> rules;
    // The last rule has no conditions, so "ignoreErrors" ends every expected list below.
    read(packer.fromRules(R"([
        {"conditions": ["auto", "configFile=x.xml"], "implications": ["gui=0"]},
        {"conditions": ["quiet=1"], "implications": ["backup=0", "bin"]},
        {"conditions": ["child="], "implications": ["testRun"]},
        {"implications": ["ignoreErrors"]}])"),
         rules);
    // Names and values are compared without regard to case: -AUTO meets "auto" and X.XML meets
    // "x.xml". For "-quiet=0", "-Quiet=1" the later word gives quiet the value 1, so the second
    // rule adds "backup=0" and "bin" before the last rule adds "ignoreErrors". Implications come
    // in the order of the rules, not of the words.
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> implications;
    } cases[] = {
        {{}, {"ignoreErrors"}},
        {{"-auto"}, {"gui=0", "ignoreErrors"}},
        {{"-AUTO=0"}, {"gui=0", "ignoreErrors"}},
        {{"-configFile=X.XML"}, {"gui=0", "ignoreErrors"}},
        {{"-configFile=y.xml"}, {"ignoreErrors"}},
        {{"-configFile=x.xml", "-configFile=y.xml"}, {"ignoreErrors"}},  // the last one counts
        {{"-configFile"}, {"ignoreErrors"}},                             // present, but without the value
        {{"-quiet=1", "-quiet=0"}, {"ignoreErrors"}},
        {{"-quiet=0", "-Quiet=1"}, {"backup=0", "bin", "ignoreErrors"}},
        {{"-child"}, {"testRun", "ignoreErrors"}},  // an empty condition value asks for presence alone
        {{"-auto", "-quiet=1", "-child=x"}, {"gui=0", "backup=0", "bin", "testRun", "ignoreErrors"}},
    };
    for (const Case& c : cases) {
        // front() may not be called on an empty list, and the first case has no words.
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words.front());
        ParamList list;
        parseInto(list, c.words);
        GrowableArray<ParamInfo> implications;
        ASSERT_TRUE(CommandLineOverride::evaluateOverrides(rules, list, implications));
        EXPECT_EQ(shown(implications), c.implications);
    }
}

}  // namespace
