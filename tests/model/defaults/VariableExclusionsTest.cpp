// The variables kept out of the action log and the answer file, and the secret ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/strings/CString.h"

#include "DefaultsEngine.h"

namespace {

using ostra_test::DefaultsEngine;
using Lines = std::vector<std::string>;

// readExcludeVariables() gathers exclusions from the control variable names, the dialogs, the
// description and the temporary variables, and isVariableIncluded() and isVariableSecret() answer
// from the resulting list. SetUp() therefore puts all these sources, and an embedded installer, in
// place before a test calls the reader. In the list's flags 1 keeps a name out of the action log,
// 2 out of the answer file, and 4 marks it secret, so a password has 7.
DialogFieldDesc field(int32_t type, const char* variable, const char* validationVariable) {
    DialogFieldDesc made;
    EXPECT_TRUE(made.set("", variable, "", "", "", "", validationVariable, "", ""));
    made.type = type;
    return made;
}

class VariableExclusions : public ::testing::Test {
protected:
    void SetUp() override {
        // Without ExcludeFrom a name is kept out of both places. The attribute is a list in any
        // case: "LOG;All;config" gives 3, and "bogus" alone gives 0, an entry that excludes
        // nothing. The empty element adds no entry.
        ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation><InstallerExcludeVariables>
  <Var>PLAIN</Var><Any ExcludeFrom="log">LOGGED</Any><Any ExcludeFrom="config;bogus">CONFIGURED</Any>
  <Any ExcludeFrom="LOG;All;config">BOTH</Any><Any ExcludeFrom="bogus">NEITHER</Any><Any/>
</InstallerExcludeVariables></OstraGroupInstallation>)"));
        copyBounded(engine.controlVariableNames_[kControlPreviousInstallation], "PREV", kControlVariableNameSize);
        copyBounded(engine.controlVariableNames_[kControlDlgCondition], "DLG", kControlVariableNameSize);
        copyBounded(engine.controlVariableNames_[kControlShouldUninstall], "SHOULD", kControlVariableNameSize);

        DialogDesc options;
        options.set("Options", "");
        ASSERT_TRUE(options.fields.append(field(kFieldEditBox, "PATH", "PATH_OK")));
        ASSERT_TRUE(options.fields.append(field(kFieldPassword, "DB_PASSWORD", "")));
        ASSERT_TRUE(engine.dialogs_.append(options));

        DialogDesc setup;
        setup.set("Setup", "");
        setup.specialFlags = kSpecialHasSubDialogs;
        DialogDesc account;
        account.set("Account", "");
        // The prefix names the embedded installer, so the password is entered twice: in full here
        // and as ADMIN_PASSWORD in the list of tools.
        ASSERT_TRUE(account.fields.append(field(kFieldPassword, "Tools/ADMIN_PASSWORD", "ACCOUNT_OK")));
        ASSERT_TRUE(setup.subDialogs.append(account));
        ASSERT_TRUE(engine.dialogs_.append(setup));

        ASSERT_EQ(engine.setVariable("SCRATCH", "x", "", InstallVariable::kTemporary, ""), 0);
        ASSERT_EQ(engine.setVariable("KEPT", "x", "", 0, ""), 0);
    }

    DefaultsEngine engine;
    // Has to be declared after engine, since members are initialised in that order and embed() is
    // called on it.
    DefaultsEngine& tools = engine.embed("Tools");
};

TEST_F(VariableExclusions, EverySourceInItsOrder) {
    engine.readExcludeVariables();
    EXPECT_EQ(engine.exclusionList(),
              Lines({"PREV:2", "DLG:3", "PATH_OK:3", "DB_PASSWORD:7", "ACCOUNT_OK:3", "Tools/ADMIN_PASSWORD:7",
                     "PLAIN:3", "LOGGED:1", "CONFIGURED:2", "BOTH:3", "NEITHER:0", "SCRATCH:3"}));
    EXPECT_EQ(tools.exclusionList(), Lines({"ADMIN_PASSWORD:7"})) << "the embedded installer's own list";
    EXPECT_EQ(engine.variable("PATH_OK"), "1|1||0") << "a validation variable starts valid";
    EXPECT_EQ(engine.variable("ACCOUNT_OK"), "1|1||0");
    EXPECT_TRUE(engine.log.lines().empty());
}

TEST_F(VariableExclusions, WhatEachPlaceMayGet) {
    engine.readExcludeVariables();
    // Plain exclusions compare with case, so "plain" is included although PLAIN is excluded;
    // secret names match in any case, as db_Password shows.
    struct Case {
        const char* name;
        bool toLog;
        bool toAnswerFile;
        bool secret;
    } cases[] = {
        {"KEPT", true, true, false},         {"PREV", true, false, false},        {"DLG", false, false, false},
        {"SHOULD", true, true, false},       {"LOGGED", false, true, false},      {"CONFIGURED", true, false, false},
        {"NEITHER", true, true, false},      {"SCRATCH", false, false, false},    {"PATH_OK", false, false, false},
        {"DB_PASSWORD", false, false, true}, {"db_Password", false, false, true}, {"plain", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine.isVariableIncluded(c.name, Installer::kActionLog), c.toLog);
        EXPECT_EQ(engine.isVariableIncluded(c.name, Installer::kAnswerFile), c.toAnswerFile);
        EXPECT_EQ(engine.isVariableSecret(c.name), c.secret);
    }
    EXPECT_FALSE(tools.isVariableIncluded("ADMIN_PASSWORD", Installer::kActionLog));
    EXPECT_FALSE(tools.isVariableIncluded("ADMIN_PASSWORD", Installer::kAnswerFile));
    EXPECT_TRUE(tools.isVariableSecret("ADMIN_PASSWORD"));
}

TEST_F(VariableExclusions, ValidationVariablesOfSubDialogsCountOnlyUnderTheFlagPasswordsAlways) {
    // Index 1 is the Setup dialog. Without its flag ACCOUNT_OK is neither excluded nor given its
    // start value 1, but the password beneath it is still found.
    engine.dialogs_[1].specialFlags = 0;
    engine.readExcludeVariables();
    EXPECT_TRUE(engine.isVariableIncluded("ACCOUNT_OK", Installer::kActionLog));
    EXPECT_EQ(engine.variable("ACCOUNT_OK"), "<unknown>");
    EXPECT_TRUE(engine.isVariableSecret("Tools/ADMIN_PASSWORD"));
    EXPECT_TRUE(tools.isVariableSecret("ADMIN_PASSWORD"));
}

}  // namespace
