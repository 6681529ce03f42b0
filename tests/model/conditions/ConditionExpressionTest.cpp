// The condition language, through the installer's EvaluateCondition (expansion included) and,
// for what a whole condition cannot show, through its parts.
#include "model/conditions/ConditionExpression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/TableInstaller.h"

namespace {

using model_test::TableInstaller;

std::string errorLine(const std::string& condition) {
    return "WARNING: Encountered errors in condition: \"" + condition + "\"";
}

std::string nested(int32_t levels, const std::string& inner) {
    return std::string(size_t(levels), '(') + inner + std::string(size_t(levels), ')');
}

TEST(ConditionExpression, OneTableOfConditions) {
    struct Case {
        std::string condition;
        int32_t expected;
    } cases[] = {
        // Terms and operands.
        {"", 1},
        {" \t ", -1},  // blanks alone are no operand
        {"1", 1},
        {"0", 0},
        {"''", 1},  // a bare text always holds, the empty one too
        {"'0'", 1},
        {"'abc", 1},  // the text runs to the end
        {"'a'=='A'", 0},
        {"'a'=~'A'", 1},
        {"'a'!~'A'", 0},
        {"'a'!~'B'", 1},
        {"'b'>'a'", 1},
        {"'A'<'a'", 1},   // with case
        {"'a'<'ab'", 1},  // a prefix sorts first
        {"'\xC3\xA9'>'z'", 1},  // bytes compare unsigned
        {"'ab'>='ab'", 1},
        {"'ab'<='aa'", 0},
        {"'x' != 'y'", 1},
        {"\t'x'\t==\t'x'\t", 1},
        {"2>1", 1},
        {"2<=1", 0},
        {"7>=7", 1},
        {"3!=3", 0},
        // Groups.
        {"1,0", 0},
        {"1;0", 1},
        {"0,1;1", 1},
        {"0;0", 0},
        {"1 , 1 ; 0", 1},
        {"1;1,x", -1},  // an error in the last group after one that held
        {"1;0,'a'==1", -1},
        {"1,,1", -1},
        {"1;", -1},
        // Numbers.
        {"010==8", 1},
        {"019==17", 1},
        {"0==0", 1},
        {"0x10==16", 1},
        {"0XfF==255", 1},
        {"0xFFFFFFFF==2147483647", 1},
        {"0x80000000==2147483647", 1},
        {"0x7FFFFFFF==2147483647", 1},
        {"0x123456789==0x12345678", 1},
        {"0x==0", 1},
        {"0x", 0},
        {"4294967297==1", 1},  // decimal numbers wrap around at 32 bits
        {"2147483648<0", 1},
        {"040000000000==0", 1},  // so do octal ones
        // Errors and what is ignored.
        {"1=2", -1},
        {"1!2", -1},
        {"1 = = 1", -1},
        {"'a'==1", -1},
        {"1=='a'", -1},
        {"1=~1", -1},
        {"'a'=~1", -1},
        {"-1", -1},
        {"\"a\"==\"a\"", -1},
        {"yes", -1},
        {"1==", -1},
        {"1 xyz", 1},  // text after the last term is ignored
        {"0 xyz", 0},
        {"1 2", 1},
        // Sub-expressions.
        {"(1,0);1", 1},
        {"(1", 1},  // a missing ")" is no error
        {"(0", 0},
        {"(1,0)", 0},
        {"((1))", 1},
        {"(1)==1", 1},  // a sub-expression's result is a number
        {"(0;1)==(1,1)", 1},
        {"(x)", -1},
        {"()", -1},
        {"(1)=='1'", -1},
        // Expansion first.
        {"[UNKNOWN]==1", -1},
        {"'[NAME]'=='yes'", 1},
        {"[COUNT]>2", 1},
        {"'[QUOTED]'=='other'", 1},  // the value's quote ends the text 'it', and the rest is ignored
        {nested(ConditionExpression::kMaxNesting, "1"), 1},
        {nested(ConditionExpression::kMaxNesting + 1, "1"), -1},
        {std::string(100000, '('), -1},
    };
    TableInstaller installer;
    installer.variables = {{"NAME", "yes"}, {"COUNT", "3"}, {"QUOTED", "it's"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition.size() > 80 ? c.condition.substr(0, 80) + "..." : c.condition);
        installer.log.clear();
        EXPECT_EQ(installer.EvaluateCondition(c.condition.c_str()), c.expected);
        std::vector<std::string> errors;
        if (c.expected == -1) errors.push_back(errorLine(c.condition));
        std::vector<std::string> lines = installer.log.lines();
        if (c.condition == "[UNKNOWN]==1") lines.erase(lines.begin());  // the expansion's own warning
        EXPECT_EQ(lines, errors);
    }
    EXPECT_EQ(installer.EvaluateCondition(nullptr), 1);
}

TEST(ConditionExpression, TheWarningShowsTheConditionAsWritten) {
    TableInstaller installer;
    installer.variables = {{"A", "x"}};
    EXPECT_EQ(installer.EvaluateCondition("[A]==1"), -1);
    EXPECT_EQ(installer.log.lines(), std::vector<std::string>{errorLine("[A]==1")});
}

TEST(ConditionExpression, OperandsAndWhereTheyEnd) {
    struct Case {
        const char* text;
        int32_t value;
        const char* buffer;
        int32_t end;
    } cases[] = {
        {"  'a b'  ==", ConditionExpression::kText, "a b", 7},
        {"'' x", ConditionExpression::kText, "", 2},
        {"'open", ConditionExpression::kText, "open", 5},
        {"12ab", 12, "", 2},
        {"0x1fg", 31, "", 4},
        {"0x123456789A,", 0x12345678, "", 12},  // every hex digit is consumed
        {"089", 8 * 8 + 9, "", 3},
        {"(1;0) ,", 1, "", 5},
        {"(1", 1, "", 2},
        {"\t-", ConditionExpression::kError, "", 1},
        {"", ConditionExpression::kError, "", 0},
        {"[X]", ConditionExpression::kError, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConditionExpression expression;
        char buffer[ConditionExpression::kTextSize] = "stale";
        int32_t position = 0;
        EXPECT_EQ(expression.parseOperand(c.text, position, buffer, sizeof buffer), c.value);
        EXPECT_STREQ(buffer, c.buffer);
        EXPECT_EQ(position, c.end);
    }
}

TEST(ConditionExpression, ALongTextIsCutAndItsRestReadAsWhatFollows) {
    const std::string kept(ConditionExpression::kTextSize - 1, 'a');
    ConditionExpression expression;
    char buffer[ConditionExpression::kTextSize];

    std::string exact = "'" + kept + "'==";
    int32_t position = 0;
    EXPECT_EQ(expression.parseOperand(exact.c_str(), position, buffer, sizeof buffer), ConditionExpression::kText);
    EXPECT_EQ(std::string(buffer), kept);
    EXPECT_EQ(position, int32_t(kept.size()) + 2) << "the closing quote of a text that fits is skipped";

    std::string longer = "'" + kept + "bc'";
    position = 0;
    EXPECT_EQ(expression.parseOperand(longer.c_str(), position, buffer, sizeof buffer), ConditionExpression::kText);
    EXPECT_EQ(std::string(buffer), kept);
    EXPECT_EQ(position, int32_t(kept.size()) + 1);

    // The rest, "bc'", is no operator: the term ends and the text after it is ignored.
    TableInstaller installer;
    EXPECT_EQ(installer.EvaluateCondition(longer.c_str()), 1);
    std::string compared = "'" + kept + "b'=='x'";
    EXPECT_EQ(installer.EvaluateCondition(compared.c_str()), 1) << "the comparison is never made";
}

TEST(ConditionExpression, TermsAndTheirValues) {
    struct Case {
        const char* text;
        int32_t value;
        int32_t end;
    } cases[] = {
        {"5", 5, 1},
        {"'t' ; 1", ConditionExpression::kText, 4},
        {"(0)", 0, 3},
        {"1 < 2", 1, 5},
        {"1 ! 2", ConditionExpression::kError, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConditionExpression expression;
        int32_t position = 0;
        EXPECT_EQ(expression.parseComparison(c.text, position), c.value);
        EXPECT_EQ(position, c.end);
    }
}

TEST(ConditionExpression, EveryTermIsEvaluatedAndTheEvaluationStopsOnTheFirstOtherCharacter) {
    ConditionExpression expression;
    int32_t position = 0;
    EXPECT_EQ(expression.evaluate("0,(1;1) ) rest", position), 0);
    EXPECT_EQ(position, 8);
    position = 0;
    EXPECT_EQ(expression.evaluate("0,1,0;0,('a'=1)", position), -1) << "no short cut past a false term";
}

}  // namespace
