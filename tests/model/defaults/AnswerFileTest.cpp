// The answer file as the engine writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/ScopedMachineRoot.h"

#include "DefaultsEngine.h"

namespace {

using ostra_test::DefaultsEngine;
using ostra_test::readNativeFile;

// Gives each test its own machine root, in which C:\out is the directory drive_c/out, and an
// engine that writes there.
class AnswerFile : public ::testing::Test {
protected:
    // The directory has to exist beforehand, since writing into a missing one fails with -1.
    void SetUp() override { std::filesystem::create_directories(root.path() + "/drive_c/out"); }
    std::string written(const char* name) {
        // The placeholder tells an absent file from an empty one.
        return readNativeFile(root.path() + "/drive_c/out/" + name).value_or("<missing>");
    }

    // Declared before the engine, so it is set up first and torn down last.
    ostra_test::ScopedMachineRoot root;
    DefaultsEngine engine;
};

TEST_F(AnswerFile, WithNothingToWriteTheEndTagFollowsTheStartTag) {
    EXPECT_EQ(engine.writeConfigFile("C:\\out\\config.xml"), 0);
    EXPECT_EQ(written("config.xml"), "<DefValues></DefValues>\r\n");
}

TEST_F(AnswerFile, OneValuePerIncludedVariableInTableOrder) {
    ASSERT_TRUE(engine.describe(
        "<OstraGroupInstallation><InstallerExcludeVariables><V>HIDDEN</V><V ExcludeFrom=\"log\">LOGGED</V>"
        "</InstallerExcludeVariables></OstraGroupInstallation>"));
    DialogDesc account;
    account.set("Account", "");
    // The variable is set later as "password" in lower case and still has no entry in the expected
    // file, so the field's name matches without regard to case.
    DialogFieldDesc password;
    ASSERT_TRUE(password.set("", "PASSWORD", "", "", "", "", "", "", ""));
    password.type = kFieldPassword;
    ASSERT_TRUE(account.fields.append(password));
    ASSERT_TRUE(engine.dialogs_.append(account));
    ASSERT_EQ(engine.setVariable("INSTALL_DIR", "C:\\Program Files\\Ostra", "$PROGRAM_FILES\\Ostra", 1, ""), 0);
    ASSERT_EQ(engine.setVariable("SCRATCH", "x", "", InstallVariable::kTemporary, ""), 0);
    ASSERT_EQ(engine.setVariable("HIDDEN", "x", "", 0, ""), 0);
    ASSERT_EQ(engine.setVariable("password", "s3cret", "", 0, ""), 0);
    // The five markup characters come out as entities, while $HOME is written as it stands.
    ASSERT_EQ(engine.setVariable("TEXT", "a<b & \"c\" 'd' $HOME", "", InstallVariable::kVerbatim, ""), 0);
    // Its exclusion names only the log, so the variable is still written, with an empty value;
    // HIDDEN, excluded without such a limit, is not.
    ASSERT_EQ(engine.setVariable("LOGGED", "", "", 0, ""), 0);
    engine.readExcludeVariables();
    // What this argument defines gets no entry in the expected file.
    engine.commandLine({"-VARIABLE_NEW=1"});
    ASSERT_EQ(engine.readCommandLineVariables(), 0);

    EXPECT_EQ(engine.writeConfigFile("C:\\out\\config.xml"), 0);
    EXPECT_EQ(written("config.xml"),
              "<DefValues>\r\n"
              " <Value Name=\"INSTALL_DIR\" DataType=\"value\">C:\\Program Files\\Ostra</Value>\r\n"
              " <Value Name=\"TEXT\" DataType=\"value\">a&lt;b &amp; &quot;c&quot; &apos;d&apos; $HOME</Value>\r\n"
              " <Value Name=\"LOGGED\" DataType=\"value\"></Value>\r\n"
              "</DefValues>\r\n");
}

TEST_F(AnswerFile, FailuresLeaveNoFile) {
    EXPECT_EQ(engine.writeConfigFile(nullptr), -1);
    EXPECT_EQ(engine.writeConfigFile(""), -1);
    // The missing directory is not created on the way to the failure.
    EXPECT_EQ(engine.writeConfigFile("C:\\missing\\config.xml"), -1);
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/drive_c/missing"));
}

}  // namespace
