// The $name expansion and the recalculation of the variables that follow their expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"

#include "VariableEngine.h"

namespace {

using ostra_test::ScopedEnvironment;
using ostra_test::VariableEngine;
using Lines = std::vector<std::string>;

constexpr int32_t kRecalculate = InstallVariable::kRecalculate;

// A $ starts a name that runs up to a character such as a backslash, a dot or a space. A further $
// does not end it, so "$$HOME" looks up "$HOME", which is the environment variable. A reference
// that is empty or unknown fails the whole expansion.
TEST(ExpandVariables, References) {
    ScopedEnvironment home("HOME", "/home/me");
    VariableEngine engine;
    engine.add("A", "C:\\x");
    engine.add("B", "b");
    engine.add("A$B", "joined");
    engine.add("Long", std::string(1100, 'l').c_str());
    struct Case {
        std::string text;
        bool expanded;
        std::string result;
    } cases[] = {
        {"$A\\bin", true, "C:\\x\\bin"},
        {"plain text", true, "plain text"},
        {"", true, ""},
        {"$A$B", true, "joined"},  // one name, A$B
        {"$A.$B", true, "C:\\x.b"},
        {"$$HOME", true, "/home/me"},
        {"$a/b $A?c $A:0:1", true, "C:\\x/b C:\\x?c C:\\x:0:1"},  // "/", "?" and ":" end a name
        {"[$GUI_INSTALL]", true, "[0]"},
        {"$Long", true, std::string(1023, 'l')},  // a value is at most 1023 characters
        {"$Long-$Long", true, std::string(1023, 'l') + "-" + std::string(1023, 'l')},
        {"lone $", false, ""},
        {"$ x", false, ""},
        {"$-x", false, ""},
        {"$NOPE", false, ""},
        {"x$B$NOPE", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The longest result is 1023 + 1 + 1023 = 2047 characters, so no case here fails for lack
        // of room.
        char destination[4096];
        EXPECT_EQ(engine.expandVariables(c.text.c_str(), destination, sizeof destination), c.expanded);
        // After a failure the destination's content is left unchecked; callers should not rely on
        // it.
        if (c.expanded) {
            EXPECT_EQ(std::string(destination), c.result);
        }
    }
}

TEST(ExpandVariables, TheResultAndItsTerminatorMustFit) {
    VariableEngine engine;
    engine.add("A", "xyz");
    // "ab$A" becomes "abxyz", five characters and a terminator: six bytes suffice and five do not.
    // Even an empty text needs one byte for its terminator.
    struct Case {
        const char* text;
        int32_t size;
        bool expanded;
    } cases[] = {
        {"ab$A", 6, true}, {"ab$A", 5, false}, {"$A.b", 6, true}, {"$A.b", 5, false},
        {"", 1, true},     {"a", 1, false},     {"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.size));
        char destination[8] = "";
        EXPECT_EQ(engine.expandVariables(c.text, destination, c.size), c.expanded);
    }
    char destination[8];
    EXPECT_FALSE(engine.expandVariables(nullptr, destination, sizeof destination));
    EXPECT_FALSE(engine.expandVariables("a", nullptr, 8));
}

// A names $B and B names $C: B must be recomputed first, whichever record was made first.
TEST(RecalculateVariables, WhatAVariableNamesComesFirst) {
    for (bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A made first" : "B made first");
        VariableEngine engine;
        if (aFirst) engine.add("A", "old", "<$B>", kRecalculate);
        engine.add("B", "old", "($C)", kRecalculate);
        if (!aFirst) engine.add("A", "old", "<$B>", kRecalculate);
        engine.add("C", "1");
        // Setting C starts the recalculation. B becomes "(2)" and then A "<(2)>"; in the wrong
        // order A would have picked up B's earlier value and become "<old>".
        EXPECT_EQ(engine.SetVariable("C", "2"), 0);
        EXPECT_EQ(engine.lookUp("B"), "(2)");
        EXPECT_EQ(engine.lookUp("A"), "<(2)>");
    }
}

// The order shows in the warnings of expressions that cannot be expanded: without a
// dependency the last record comes first.
TEST(RecalculateVariables, NamesAreFoundAsPartsOfLongerNames) {
    const std::string warning = "WARNING: Could not expand the expression of variable \"";
    VariableEngine engine;
    engine.add("AB", "", "$NOPE", kRecalculate);
    // By record order alone the warnings would come as Y, X, AB. Since "$ABC" contains the name
    // AB, AB is moved ahead of X, giving Y, AB, X.
    engine.add("X", "", "$ABC", kRecalculate);  // counts as naming AB
    engine.add("Y", "", "$NOPE", kRecalculate);
    // No record has the index -1, so no variable is left out as the one that changed.
    engine.recalculateVariables(-1);
    EXPECT_EQ(engine.log.lines(), (Lines{warning + "Y\", its value is kept", warning + "AB\", its value is kept",
                                         warning + "X\", its value is kept"}));
}

TEST(RecalculateVariables, OnlyFlaggedOthersWhileNotSuspended) {
    VariableEngine engine;
    // A can be recomputed, Plain lacks the flag, C is the variable that changes and Kept has an
    // expression that cannot be expanded.
    engine.add("A", "old", "<$C>", kRecalculate);
    engine.add("Plain", "old", "<$C>");
    engine.add("C", "1", "<$C>", kRecalculate);
    engine.add("Kept", "old", "<$NOPE>", kRecalculate);

    engine.setRecalculationSuspended(true);
    // The call succeeds during the suspension, but neither A's value nor a warning for Kept shows
    // any recalculation.
    EXPECT_EQ(engine.setVariable("C", "2", nullptr, Installer::kKeepFlags | kRecalculate, nullptr), 0);
    EXPECT_EQ(engine.lookUp("A"), "old");
    EXPECT_TRUE(engine.log.lines().empty());

    engine.setRecalculationSuspended(false);
    // The variable that changed keeps the value it was given, though it is flagged.
    EXPECT_EQ(engine.setVariable("C", "3", nullptr, Installer::kKeepFlags | kRecalculate, nullptr), 0);
    EXPECT_EQ(engine.lookUp("C"), "3");
    // kKeepFlags steers the call and is not stored in the record.
    EXPECT_EQ(engine.record(2).flags, kRecalculate);
    EXPECT_EQ(engine.lookUp("A"), "<3>");
    EXPECT_EQ(engine.lookUp("Plain"), "old");
    EXPECT_EQ(engine.lookUp("Kept"), "old");
    // The log was not cleared since the suspension, so this single warning also shows that lifting
    // it recalculated nothing by itself.
    EXPECT_EQ(engine.log.lines(),
              (Lines{"WARNING: Could not expand the expression of variable \"Kept\", its value is kept"}));

    // A recomputed value is at most 1023 characters long.
    engine.add("Long", std::string(1000, 'l').c_str());
    engine.record(0).flags = kRecalculate;
    // Record 0 is A, the first one added.
    engine.record(0).expression.assign("$Long");
    engine.recalculateVariables(-1);
    EXPECT_EQ(engine.lookUp("A"), std::string(1000, 'l'));
    // The result would be 1000 + 1 + 1000 = 2001 characters. It is not cut to the limit of 1023: A
    // keeps the 1000 letters from the recalculation before.
    engine.record(0).expression.assign("$Long-$Long");
    engine.recalculateVariables(-1);
    EXPECT_EQ(engine.lookUp("A"), std::string(1000, 'l'));
}

}  // namespace
