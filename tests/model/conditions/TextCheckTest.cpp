// The check of a description's texts that the packer runs: the first fault of a condition or an
// expanded text, and where it is in the text as written.
#include "model/conditions/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum TextKind { kCondition, kExpanded };

struct TextCase {
    TextKind kind;
    std::string text;
    // -1: no fault.
    int32_t position;
    // A part of the reason.
    std::string reason;
};

TEST(TextCheck, OneTableOfTexts) {
    const TextCase cases[] = {
        // Conditions that read.
        {kCondition, "", -1, ""},
        {kCondition, "1", -1, ""},
        {kCondition, "'[GUI_INSTALL]'=='1'", -1, ""},
        {kCondition, "[COUNT]>2,'[A]'=~'b';(1)", -1, ""},
        {kCondition, "'[INSTALL_DIR:0:3]'=='C:\\'", -1, ""},
        {kCondition, "[?NAME]==1", -1, ""},
        {kCondition, "  1 == 1  ", -1, ""},
        {kCondition, "'a'=='b' ", -1, ""},
        // What makes a condition an error, at the byte of the text as written.
        {kCondition, "'[A]'='1'", 5, "no operator"},
        {kCondition, "[A]=='yes'", 3, "a quoted text is compared with a number"},
        {kCondition, "'[LONG_NAME]'==1", 13, "a quoted text is compared with a number"},
        {kCondition, "yes", 0, "a number, a quoted text or a ( is wanted here"},
        {kCondition, "1==", 3, "the condition ends where"},
        {kCondition, "1,,1", 2, "a number, a quoted text or a ( is wanted here"},
        {kCondition, "1=~1", 1, "=~ and !~ compare two quoted texts"},
        {kCondition, std::string(300, '(') + "1", 256, "more than 256 levels"},
        // What the installer passes over.
        {kCondition, "('a'=='a'", 0, "the ( has no closing )"},
        {kCondition, "'[A]'=='a", 7, "the quoted text has no closing '"},
        {kCondition, "(1 2)", 3, "a ) is wanted here"},
        {kCondition, "'a'=='a')", 8, "the condition ends before this"},
        {kCondition, "[A]==1 [B]==2", 7, "the condition ends before this"},
        // A condition's references are checked first.
        {kCondition, "'[A'=='a'", 1, "the [ has no closing ]"},
        // Expanded texts.
        {kExpanded, "C:\\Program Files\\[PRODUCT]\\bin", -1, ""},
        {kExpanded, "[ not a reference ] and [] and a[1", 32, "the [ has no closing ]"},
        {kExpanded, "[ not a reference ] and [] too", -1, ""},
        {kExpanded, "[INSTALL_DIR:#Files\\:]", -1, ""},
        {kExpanded, "[INSTALL_DIR:2:]", -1, ""},
        {kExpanded, "[INSTALL_DIR]\\bin;[HOME", 18, "the [ has no closing ]"},
        {kExpanded, "x[NAME:two:3]", 1, "the start of the substring"},
        {kExpanded, "[NAME:0:three]", 0, "the length of the substring"},
        {kExpanded, "ends with [", 10, "the [ has no closing ]"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text);
        TextFault fault;
        const bool good = c.kind == kCondition ? checkConditionText(c.text.c_str(), fault)
                                               : checkExpandedText(c.text.c_str(), fault);
        EXPECT_EQ(good, c.position < 0);
        EXPECT_EQ(fault.position, c.position);
        EXPECT_NE(fault.reason.find(c.reason), std::string::npos) << fault.reason;
        if (c.position < 0) {
            EXPECT_EQ(fault.reason, "");
        }
    }
}

TEST(TextCheck, ANullTextHasNoFault) {
    TextFault fault;
    EXPECT_TRUE(checkConditionText(nullptr, fault));
    EXPECT_TRUE(checkExpandedText(nullptr, fault));
    EXPECT_EQ(fault.position, -1);
}

}  // namespace
