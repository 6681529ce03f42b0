// Every variable's start value from the description, the answer file and the command line, the
// answer file written and read back, and the secret variables kept out of every file and log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "model_common/RecordingUI.h"

#include "DefaultsEngine.h"

namespace {

using ostra_test::DefaultsEngine;
using ostra_test::RecordingUI;
using Lines = std::vector<std::string>;

// initVariables() takes the values of the description, lays those of the answer file over them and
// the -VARIABLE_ arguments over both. The tests check the resulting values, the message box shown
// on failure, and what reaches the answer file and the debug log. The answer file's path and the
// arguments have to be set before initVariables() is called. Round trips write with one engine and
// read with a second one that has the same description. DIR refers to HOME, which makes expansion
// visible.
constexpr const char* kDescription = R"(<OstraGroupInstallation><DefValues>
  <Value Name="HOME" DataType="value">C:\me</Value>
  <Value Name="DIR" DataType="value">$HOME\app</Value>
  <Value Name="MODE" DataType="value">typical</Value>
</DefValues></OstraGroupInstallation>)";

class VariableInitialisation : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.path() + "/drive_c/out");
        ASSERT_TRUE(engine.describe(kDescription));
    }

    void answerFile(const std::string& bytes) {
        ostra_test::writeNativeFile(root.path() + "/drive_c/out/answers.xml", bytes);
        engine.setConfigFilePath("C:\\out\\answers.xml");
    }
    std::string value(const char* name) {
        char buffer[1560] = "<unknown>";
        engine.GetVariable(name, buffer, sizeof buffer);
        return buffer;
    }

    // Declared before the engine, so the machine root is in place when the engine is built and is
    // still there when it is destroyed.
    ostra_test::ScopedMachineRoot root;
    DefaultsEngine engine;
    RecordingUI ui;
};

// HOME comes from the description alone, so "$HOME\other" in the answer file becomes C:\me\other.
// MODE is set by all three sources, typical, custom and full, and the argument wins.
TEST_F(VariableInitialisation, EachSourceOverridesTheOneBefore) {
    answerFile("<DefValues><Value Name=\"DIR\" DataType=\"value\">$HOME\\other</Value>"
               "<Value Name=\"MODE\" DataType=\"value\">custom</Value></DefValues>");
    engine.commandLine({"-VARIABLE_MODE=full"});
    EXPECT_EQ(engine.initVariables(&ui), 0);
    EXPECT_EQ(value("DIR"), "C:\\me\\other") << "an answer file's $ is expanded again";
    EXPECT_EQ(value("MODE"), "full");
    EXPECT_TRUE(ui.calls.lines().empty());
}

TEST_F(VariableInitialisation, AnAnswerFileThatCannotBeUsedStopsTheRun) {
    struct Case {
        const char* name;
        const char* bytes;  // null: no file
        std::string reason;
    } cases[] = {
        {"missing", nullptr, "Could not open file C:\\out\\bad.xml for parsing."},
        {"unparsable", "<DefValues><Value Name=\"A\">x</Values></DefValues>",
         "Failed parsing XML file: C:\\out\\bad.xml"},
        {"without DefValues", "<Answers/>", "no DefValues element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's engine, so that each row starts without values from the one before.
        DefaultsEngine engine;
        ASSERT_TRUE(engine.describe(kDescription));
        // The row without a file has to stay first: the later ones write bad.xml to the same path,
        // and it remains there for the rest of the test.
        if (c.bytes != nullptr) ostra_test::writeNativeFile(root.path() + "/drive_c/out/bad.xml", c.bytes);
        engine.setConfigFilePath("C:\\out\\bad.xml");
        engine.commandLine({"-VARIABLE_MODE=full"});
        RecordingUI ui;
        EXPECT_EQ(engine.initVariables(&ui), -1);
        ASSERT_EQ(ui.calls.lines().size(), 1u);
        const std::string shown = ui.calls.lines()[0];
        const std::string start = "messageBox(Error loading configuration file \"C:\\out\\bad.xml\" (";
        const std::string end = "). Installation can not continue., 1)";
        EXPECT_EQ(shown.substr(0, start.size()), start) << shown;
        // The reason is what is left between the fixed start and end of the message. This check
        // makes sure that it is not empty and that the unsigned subtraction two lines on cannot
        // wrap around.
        ASSERT_GT(shown.size(), start.size() + end.size());
        EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
        EXPECT_EQ(shown.substr(start.size(), shown.size() - start.size() - end.size()), c.reason);
        char mode[64] = {};
        engine.GetVariable("MODE", mode, sizeof mode);
        EXPECT_STREQ(mode, "full") << "the arguments are read all the same";
        EXPECT_EQ(engine.initVariables(nullptr), -1) << "without a front end nothing is shown";
    }
}

TEST_F(VariableInitialisation, NoAnswerFileInAnUninstallationOrWithoutDefValues) {
    answerFile("<DefValues><Value Name=\"MODE\" DataType=\"value\">custom</Value></DefValues>");
    // An open action log is what makes initVariables() treat the run as an uninstallation. Any
    // open file will do, and the answer file's "custom" is then passed over without an error.
    engine.openActionLog_ = std::tmpfile();
    ASSERT_NE(engine.openActionLog_, nullptr);
    EXPECT_EQ(engine.initVariables(&ui), 0);
    std::fclose(engine.openActionLog_);
    // Cleared so that the engine is not left with a pointer to a closed file.
    engine.openActionLog_ = nullptr;
    EXPECT_EQ(value("MODE"), "typical");

    // Without DefValues in the description the result is -1 and the answer file is not read,
    // though it exists and sets MODE to custom. Unlike an unusable answer file, this shows no
    // message box.
    DefaultsEngine bare;
    ASSERT_TRUE(bare.describe("<OstraGroupInstallation/>"));
    bare.setConfigFilePath("C:\\out\\answers.xml");
    bare.commandLine({"-VARIABLE_MODE=full"});
    EXPECT_EQ(bare.initVariables(&ui), -1);
    EXPECT_EQ(bare.variable("MODE"), "full|||0") << "only the arguments are read";
    EXPECT_TRUE(ui.calls.lines().empty());
}

TEST_F(VariableInitialisation, AWrittenAnswerFileReadsBackToTheSameValues) {
    // The values carry &, <, > and, through HOME below, quotes and backslashes, all of which have
    // to survive being written as XML and parsed again.
    engine.commandLine({"-VARIABLE_MODE=a & <b>", "-VARIABLE_NEW=1"});
    ASSERT_EQ(engine.initVariables(&ui), 0);
    ASSERT_EQ(engine.SetVariable("HOME", "D:\\Users\\\"quoted\""), 0);
    ASSERT_EQ(engine.writeConfigFile("C:\\out\\config.xml"), 0);

    DefaultsEngine again;
    ASSERT_TRUE(again.describe(kDescription));
    again.setConfigFilePath("C:\\out\\config.xml");
    ASSERT_EQ(again.initVariables(&ui), 0);
    for (const char* name : {"HOME", "DIR", "MODE"}) {
        SCOPED_TRACE(name);
        char written[1560] = {};
        char read[1560] = {};
        engine.GetVariable(name, written, sizeof written);
        again.GetVariable(name, read, sizeof read);
        EXPECT_STREQ(read, written);
    }
    // NEW came from an argument and no description defines it, so it was on the exclusion list and
    // never reached the answer file.
    EXPECT_EQ(again.variable("NEW"), "<unknown>");
    EXPECT_TRUE(ui.calls.lines().empty());
}

// The answer file repeats a run with its settings: what a user typed comes back as typed, also
// where a "$" in it names no variable; a value that does expand still does.
TEST_F(VariableInitialisation, EveryValueOfTheAnswerFileComesBackAsItWasWritten) {
    // A "$" that leads to no known variable makes the expansion fail, hence the warning for
    // "Pay$Day", "share$\app" and a lone "$". Brackets and percent signs mean nothing to the data
    // type "value", so "[A] [B]]" and "%PATH%" come back without one.
    struct Case {
        const char* value;
        bool kept;  // its expansion fails: kept as written, with a warning
    } cases[] = {
        {"Pay$Day", true},
        {"\\\\server\\share$\\app", true},
        {"\\\\server\\share\\app", false},
        {"$", true},
        {"[A] [B]]", false},
        {"100% \"quoted\" 'single'", false},
        {"<tag> & %PATH%", false},
    };
    const std::string longValue(1500, 'L');
    std::string description = "<OstraGroupInstallation><DefValues>";
    // The bound is inclusive on purpose: the seven cases take V0 to V6, and V7 is left for the
    // long value.
    for (size_t i = 0; i <= std::size(cases); ++i)
        description += "<Value Name=\"V" + std::to_string(i) + "\" DataType=\"value\">x</Value>";
    description += "</DefValues></OstraGroupInstallation>";
    DefaultsEngine first;
    ASSERT_TRUE(first.describe(description));
    ASSERT_EQ(first.initVariables(&ui), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_EQ(first.SetVariable(("V" + std::to_string(i)).c_str(), cases[i].value), 0);
    const std::string last = "V" + std::to_string(std::size(cases));
    ASSERT_EQ(first.SetVariable(last.c_str(), longValue.c_str()), 0);
    ASSERT_EQ(first.writeConfigFile("C:\\out\\config.xml"), 0);

    DefaultsEngine again;
    ASSERT_TRUE(again.describe(description));
    // Level 1 lets the warnings through but not the list of variables that level 2 adds, so the
    // whole log can be compared with the expected warnings.
    again.setDebugLog(&again.log, 1);
    again.setConfigFilePath("C:\\out\\config.xml");
    ASSERT_EQ(again.initVariables(&ui), 0);
    Lines warnings;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "V" + std::to_string(i);
        SCOPED_TRACE(cases[i].value);
        char read[1560] = {};
        again.GetVariable(name.c_str(), read, sizeof read);
        EXPECT_STREQ(read, cases[i].value);
        if (cases[i].kept) {
            warnings.push_back("WARNING: The answer file's value of variable " + name +
                               " could not be expanded; it is kept as written");
        }
    }
    char read[1560] = {};
    again.GetVariable(last.c_str(), read, sizeof read);
    EXPECT_EQ(read, longValue) << "too long for an expansion, and kept";
    warnings.push_back("WARNING: The answer file's value of variable " + last +
                       " could not be expanded; it is kept as written");
    EXPECT_EQ(again.log.lines(), warnings);
    EXPECT_TRUE(ui.calls.lines().empty());
}

// Only the answer file's values are kept: in the description a "$" that names nothing leaves
// the value empty, and a hand-written reference in an answer file is expanded.
TEST_F(VariableInitialisation, OnlyTheAnswerFileKeepsATextThatDoesNotExpand) {
    DefaultsEngine described;
    ASSERT_TRUE(described.describe(R"(<OstraGroupInstallation><DefValues>
  <Value Name="HOME" DataType="value">C:\me</Value>
  <Value Name="PAY" DataType="value">Pay$Day</Value>
  <Value Name="BIN" DataType="value">x</Value>
</DefValues></OstraGroupInstallation>)"));
    ostra_test::writeNativeFile(root.path() + "/drive_c/out/answers.xml",
                                "<DefValues><Value Name=\"BIN\" DataType=\"value\">$HOME\\bin</Value></DefValues>");
    described.setConfigFilePath("C:\\out\\answers.xml");
    ASSERT_EQ(described.initVariables(&ui), 0);
    EXPECT_EQ(described.variable("PAY"), "||Pay$Day|0");
    // The answer file replaces more than the value: its text becomes the expression and its
    // expansion the default, in place of the "x" of the description.
    EXPECT_EQ(described.variable("BIN"), "C:\\me\\bin|$HOME\\bin|C:\\me\\bin|0");
}

TEST_F(VariableInitialisation, AFailedWriteGivesOne) {
    ASSERT_EQ(engine.initVariables(&ui), 0);
    // Set up after initVariables() and kept in scope for the write, whose writing step it makes
    // fail. The result is then 1, and no partial config.xml is left behind.
    ostra_test::ScopedReplaceFault fault(ostra_test::failingStep(host::ReplaceStep::Write, 112));
    EXPECT_EQ(engine.writeConfigFile("C:\\out\\config.xml"), 1);
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/drive_c/out/config.xml"));
}

// The default is shown in parentheses only where it differs from the value, and the comparison
// ignores case: "Typical" against "typical" shows none, while D:\app is followed by C:\me\app.
TEST_F(VariableInitialisation, TheListAtDebugLevelTwo) {
    engine.setDebugLog(&engine.log, 2);
    engine.commandLine({"-VARIABLE_MODE=Typical", "-VARIABLE_DIR=D:\\app"});
    ASSERT_EQ(engine.initVariables(&ui), 0);
    EXPECT_EQ(engine.log.lines(), Lines({"Installation variables used (3):", "  [HOME] = \"C:\\me\"",
                                         "  [DIR] = \"D:\\app\" (C:\\me\\app)", "  [MODE] = \"Typical\""}));

    engine.log.clear();
    engine.setDebugLog(&engine.log, 1);
    ASSERT_EQ(engine.initVariables(&ui), 0);
    EXPECT_TRUE(engine.log.lines().empty());
}

// A password typed into a dialog never leaves the run: not in the answer file, not in the
// action log, not in the debug log; in a sub-dialog too, and for an embedded installer.
TEST_F(VariableInitialisation, PasswordsStaySecret) {
    // A separate engine, because the dialogs have to be part of its description from the start.
    // They are inserted before the closing root tag of kDescription.
    DefaultsEngine engine;
    std::string described = kDescription;
    described.insert(described.find("</OstraGroupInstallation>"), R"(<Dialogs>
  <Account><Field Type="Password">DB_PASSWORD</Field><Field Type="EditBox">MODE</Field></Account>
  <Setup Special="HasSubDialogs"><SubDialogs><Admin>
    <Field Type="password">ADMIN_PASSWORD</Field><Field Type="Password">Tools/SERVICE_PASSWORD</Field>
  </Admin></SubDialogs></Setup>
</Dialogs>)");
    ASSERT_TRUE(engine.describe(described));
    ASSERT_EQ(engine.readDialogs(false), 0);
    DefaultsEngine& tools = engine.embed("Tools");
    ASSERT_EQ(tools.setVariable("SERVICE_PASSWORD", "hunter3", "", 0, ""), 0);

    engine.setDebugLog(&engine.log, 2);
    // Has to come after readDialogs() and embed(), which supply the password fields and the
    // installer they may belong to, and before initVariables(), whose debug list hides values by
    // the secret names collected here.
    engine.readExcludeVariables();
    // The lower-case spelling is deliberate: the variable keeps the name of the argument, while
    // the secret entry has the field's ADMIN_PASSWORD, so the two must match without regard to
    // case.
    engine.commandLine({"-VARIABLE_DB_PASSWORD=hunter1", "-VARIABLE_admin_password=hunter2"});
    ASSERT_EQ(engine.initVariables(&ui), 0);

    // Five variables are listed, three described and two from arguments; SERVICE_PASSWORD belongs
    // to the embedded installer. The mask has eight stars for a value of seven characters, so it
    // does not give away the length.
    EXPECT_EQ(engine.log.lines(),
              Lines({"Installation variables used (5):", "  [HOME] = \"C:\\me\"", "  [DIR] = \"C:\\me\\app\"",
                     "  [MODE] = \"typical\"", "  [DB_PASSWORD] = \"********\"", "  [admin_password] = \"********\""}));
    for (const char* name : {"DB_PASSWORD", "admin_password", "Tools/SERVICE_PASSWORD"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(engine.isVariableIncluded(name, Installer::kActionLog));
        EXPECT_FALSE(engine.isVariableIncluded(name, Installer::kAnswerFile));
        EXPECT_TRUE(engine.isVariableSecret(name));
    }
    Lines secret;
    for (const NameFlagPair& entry : engine.exclusions_) {
        if ((entry.flags & Installer::kSecret) != 0) secret.push_back(entry.name.c_str());
    }
    EXPECT_EQ(secret, Lines({"DB_PASSWORD", "ADMIN_PASSWORD", "Tools/SERVICE_PASSWORD"}));
    EXPECT_FALSE(tools.isVariableIncluded("SERVICE_PASSWORD", Installer::kActionLog));
    EXPECT_FALSE(tools.isVariableIncluded("SERVICE_PASSWORD", Installer::kAnswerFile));

    ASSERT_EQ(engine.writeConfigFile("C:\\out\\config.xml"), 0);
    ASSERT_EQ(tools.writeConfigFile("C:\\out\\tools.xml"), 0);
    const std::string written = ostra_test::readNativeFile(root.path() + "/drive_c/out/config.xml").value_or("");
    // Finding MODE proves that the file was written and read. Without this check the two searches
    // below would also succeed on the empty text that stands in for a missing file.
    EXPECT_NE(written.find("Name=\"MODE\""), std::string::npos);
    EXPECT_EQ(written.find("hunter"), std::string::npos) << written;
    EXPECT_EQ(written.find("PASSWORD"), std::string::npos) << written;
    // The only variable of the embedded installer is the password, so its answer file is an empty
    // element.
    EXPECT_EQ(ostra_test::readNativeFile(root.path() + "/drive_c/out/tools.xml"), "<DefValues></DefValues>\r\n");
}

}  // namespace
