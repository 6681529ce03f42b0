// The VARIABLE_<name> arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DefaultsEngine.h"

namespace {

using ostra_test::DefaultsEngine;
using Lines = std::vector<std::string>;

// Each test hands arguments to commandLine(), which parses them into the engine's ParamList, and
// then has readCommandLineVariables() turn those with the prefix into variables. The results show
// in two places: the variable table and the exclusion list. The argument list has to be set before
// the reader runs, but having none, or an empty one, is no failure and gives 0.
TEST(CommandLineVariables, EachArgumentSetsItsVariable) {
    DefaultsEngine engine;
    ASSERT_EQ(engine.setVariable("KNOWN", "old", "$X", InstallVariable::kRecalculate, "default"), 0);
    // Four of the nine arguments count: A, Known, FLAG and EMPTY. The prefix matches in any case
    // and after one or two dashes, and an argument without a value, or with an empty one, gives 1.
    engine.commandLine({"-VARIABLE_A=1", "-VARIABLE_A=2", "-variable_Known=new", "--VARIABLE_FLAG", "-VARIABLE_",
                        "-VARIABLES=no", "-VARIABLE_GUI_INSTALL=7", "-VARIABLE_EMPTY=", "-Other=x"});
    EXPECT_EQ(engine.readCommandLineVariables(), 0);
    EXPECT_EQ(engine.variable("A"), "1|||0") << "the first of one name wins";
    EXPECT_EQ(engine.variable("Known"), "new|$X|default|0") << "a value set by hand is no longer recalculated";
    EXPECT_EQ(engine.variable("FLAG"), "1|||0");
    EXPECT_EQ(engine.variable("EMPTY"), "1|||0");
    EXPECT_EQ(engine.variable("S"), "<unknown>");
    EXPECT_EQ(engine.variable("GUI_INSTALL"), "<unknown>") << "a predefined name is not set";
    EXPECT_EQ(engine.exclusionList(), Lines({"A:3", "FLAG:3", "EMPTY:3"}))
        << "only what no description defines is kept out of both files";
    EXPECT_EQ(engine.variables_.count(), 4);
}

TEST(CommandLineVariables, NamesDifferingInCaseAreTwoEntriesAndTheLaterSetsLast) {
    DefaultsEngine engine;
    // Spelled differently, the second argument is not hidden by the first as a repeated "A" is,
    // yet it lands on the same table entry and overwrites it.
    engine.commandLine({"-VARIABLE_a=first", "-VARIABLE_A=second"});
    EXPECT_EQ(engine.readCommandLineVariables(), 0);
    EXPECT_EQ(engine.variables_.count(), 1) << "the table compares names without regard to case";
    EXPECT_EQ(engine.variable("a"), "second|||0");
    EXPECT_EQ(engine.exclusionList(), Lines({"a:3"}));
}

TEST(CommandLineVariables, NoArgumentListSetsNothing) {
    DefaultsEngine engine;
    EXPECT_EQ(engine.readCommandLineVariables(), 0);
    engine.commandLine({});
    EXPECT_EQ(engine.readCommandLineVariables(), 0);
    EXPECT_EQ(engine.variables_.count(), 0);
}

}  // namespace
