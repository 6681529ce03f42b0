// Which record a name finds, and which variables may be written to the action log and the
// answer file.
#include <gtest/gtest.h>

#include <string>

#include "support/Memory.h"

#include "VariableEngine.h"

namespace {

using ostra_test::VariableEngine;

TEST(FindVariable, TheLastRecordOfTheNameWithoutRegardToCase) {
    VariableEngine engine;
    engine.add("Name", "first");
    engine.add("Other", "");
    engine.add("NAME", "last");
    const std::string longName(1100, 'n');
    engine.add(longName.c_str(), "cut");  // kept as its first 1023 characters
    EXPECT_EQ(engine.findVariable("name"), 2);
    EXPECT_EQ(engine.findVariable("other"), 1);
    EXPECT_EQ(engine.findVariable("Nam"), -1);
    EXPECT_EQ(engine.findVariable("Names"), -1);
    EXPECT_EQ(engine.findVariable(longName.substr(0, 1023).c_str()), 3);
    EXPECT_EQ(engine.findVariable(nullptr), -1);
    EXPECT_EQ(engine.lookUp("nAmE"), "last");
}

// The names are found through an index; when an entry of it cannot be made, by a scan, with the
// same answers.
TEST(FindVariable, ManyRecordsAndAnIndexThatRanOutOfMemory) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        VariableEngine engine;
        for (int i = 0; i < 1000; ++i) engine.add(("Var" + std::to_string(i)).c_str(), "");
        {
            // The table has room for the next record: the first allocation is the index's.
            ScopedAllocationFailure failure(failing ? 1 : 0);
            engine.add("Late", "late");
        }
        engine.add("VAR7", "again");
        EXPECT_EQ(engine.scansTheTable(), failing);
        EXPECT_EQ(engine.findVariable("var999"), 999);
        EXPECT_EQ(engine.findVariable("LATE"), 1000);
        EXPECT_EQ(engine.findVariable("var7"), 1001) << "the record made last";
        EXPECT_EQ(engine.findVariable("var1000"), -1);
        EXPECT_EQ(engine.lookUp("late"), "late");
    }
}

TEST(IsVariableIncluded, TemporaryRecordsAndExclusions) {
    VariableEngine engine;
    engine.add("Temp", "", "", InstallVariable::kTemporary);
    engine.add("Kept", "");
    engine.exclude("Secret", Installer::kAnswerFile);
    engine.exclude("Both", Installer::kActionLog | Installer::kAnswerFile);
    engine.exclude("Kept", 0);
    struct Case {
        const char* name;
        int32_t mask;
        bool included;
    } cases[] = {
        {"Temp", Installer::kActionLog, false},
        {"TEMP", Installer::kAnswerFile, false},  // the record is found without regard to case
        {"Kept", Installer::kActionLog | Installer::kAnswerFile, true},
        {"Secret", Installer::kActionLog, true},
        {"Secret", Installer::kAnswerFile, false},
        {"Secret", Installer::kActionLog | Installer::kAnswerFile, false},
        {"secret", Installer::kAnswerFile, true},  // exclusions compare with case
        {"Both", Installer::kActionLog, false},
        {"Unknown", Installer::kActionLog, true},
        {nullptr, Installer::kActionLog, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.isVariableIncluded(c.name, c.mask), c.included)
            << (c.name ? c.name : "(null)") << " " << c.mask;
    }
}

}  // namespace
