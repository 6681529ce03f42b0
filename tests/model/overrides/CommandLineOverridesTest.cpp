// The description's CommandLineOverrides against the command line: the names it allows, the
// arguments it answers with a message and an exit code, the values it verifies, and its warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/InstallerUI.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/process/ParamList.h"

#include "model/TableInstaller.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::RecordingUI;

// The using declarations make these two members public, so a test can attach an argument list and
// read the graphical flag directly.
class OverridesInstaller : public model_test::TableInstaller {
public:
    using Installer::arguments_;
    using Installer::graphical_;
};

// The arguments as the command line gives them (after the program name).
bool parse(ParamList& list, const std::vector<std::string>& arguments) {
    // parseArguments takes the program's own String type, so the texts are converted first. Its
    // result 0 means success, which becomes true here.
    GrowableArray<String> texts;
    for (const std::string& argument : arguments) (void)texts.append(String(argument.c_str()));
    return list.parseArguments(texts) == 0;
}

// Used directly, this gives a description without any CommandLineOverrides element, the case in
// which every argument is accepted.
std::string described(const std::string& overrides) {
    return "<OstraGroupInstallation>" + overrides + "</OstraGroupInstallation>";
}

std::string withOverrides(const std::string& children) {
    return described("<CommandLineOverrides>" + children + "</CommandLineOverrides>");
}

// What one run of the overrides did: its stop (the newest code, "none" without a record), the
// messages shown, the exit codes stored and the debug-log lines.
struct Outcome {
    // A record's code is kept as text so that "none" can stand beside the numbers: "1" is an
    // ordered stop, whatever exit code was set.
    std::string stop;
    std::vector<std::string> messages;
    std::vector<std::string> exitCodes;
    std::vector<std::string> log;
};

// Each call builds a fresh installer, list and recording UI, so no row sees messages or log lines
// of another. PRODUCT is set to Tool, which is why [PRODUCT] 1.0 is expected as "Tool 1.0".
Outcome run(const std::string& xml, const std::vector<std::string>& arguments) {
    OverridesInstaller installer;
    installer.variables = {{"PRODUCT", "Tool"}};
    EXPECT_TRUE(installer.describe(xml));
    installer.answerConditions();
    ParamList list;
    EXPECT_TRUE(parse(list, arguments));
    // The installer holds only a pointer to the list, so the list must stay alive until the
    // overrides have run.
    installer.arguments_ = &list;
    RecordingUI ui;
    ScopedErrorChain error;
    installer.executeCommandLineOverrides(error.out(), &ui);
    Outcome outcome;
    if (error) {
        outcome.stop = std::to_string(error.code());
        // An ordered stop has no location and an empty message, unlike the -1 failure in the last
        // test, which fills in both.
        EXPECT_EQ(error.get()->location, nullptr);
        EXPECT_STREQ(error.get()->message, "");
    } else {
        outcome.stop = "none";
    }
    outcome.messages = ui.calls.of("showMessage");
    outcome.exitCodes = ui.calls.of("setExitCode");
    outcome.log = installer.log.lines();
    return outcome;
}

const char* const kGuiAndAuto = "<Filter><Arg>gui</Arg><Arg>auto</Arg></Filter>";
// The recorded call reads body, title, kind, untitled flag. The Filter has no Title, so null is
// expected; refusals are shown with 2, printed texts with 0.
const char* const kRejectedQuiet = "showMessage(Unrecognized command line arguments: \n  quiet, null, 2, 0)";
// The Values list is a;b, and the argument must be present. B passes because case is ignored here,
// and x;b passes because the given value is split too and one matching item is enough.
const char* const kEdition =
    R"(<Argument Name="edition" Action="verify" Values="a;b" Details="required" ExitCode="5">)"
    R"(<Title>Edition</Title><Body>Unknown edition of [PRODUCT]</Body></Argument>)";
const char* const kEditionRefused = "showMessage(Unknown edition of Tool, Edition, 2, 0)";

// Argument rules act before unknown names are rejected: with -quiet=1 and -version, a print rule
// with ExitCode 3 ends the run with 3, and quiet is never reported. A rejection itself always sets
// -2.
TEST(CommandLineOverrides, FiltersArgumentsAndWarningsOnOneTable) {
    // Filters add up: with a and b allowed by two of them, -a -b -c -d=1 reports "c, d". The
    // second Filter's Body replaces the first one's, but the Title First stays because the second
    // gives none.
    struct Case {
        const char* name;
        // An ExitCode attribute makes a rule stop the run by being there, not by its value: 0
        // stops with 0, and abc also stops with 0. Without it the message is shown and the run
        // goes on. A false Condition removes the whole rule, including the names it would allow.
        std::string xml;
        // Allowed names are compared with case, so -GUI is rejected where gui is listed, and -BIN
        // although bin is always allowed. Finding a rule's own argument ignores case: -V triggers
        // ShortName v. Given both -version and -v, the rule prints once, since the ShortName is
        // tried only when the Name is absent.
        std::vector<std::string> arguments;
        // In the warnings row nothing stops, although rules a and b have ExitCode 1: an empty
        // message or missing Values only logs a line. Static logs nothing, and the lower-case
        // argument tag still counts as a rule.
        Outcome expected;
    } cases[] = {
        {"no element: every argument accepted", described("<Installation/>"), {"-anything=1", "-gui=0"},
         {"none", {}, {}, {}}},
        {"the Filter lists quiet only and stops with -2", withOverrides(kGuiAndAuto),
         {"-gui=0", "-quiet=1", "-bin=x"}, {"1", {kRejectedQuiet}, {"setExitCode(-2)"}, {}}},
        {"the set compares with case", withOverrides(kGuiAndAuto), {"-GUI=0"},
         {"1", {"showMessage(Unrecognized command line arguments: \n  GUI, null, 2, 0)"}, {"setExitCode(-2)"}, {}}},
        {"bin is always allowed, with case only", withOverrides(kGuiAndAuto), {"-bin=x", "-BIN=y"},
         {"1", {"showMessage(Unrecognized command line arguments: \n  BIN, null, 2, 0)"}, {"setExitCode(-2)"}, {}}},
        {"a false Filter allows and rejects nothing",
         withOverrides("<Filter Condition=\"0\"><Arg>gui</Arg><Title>T</Title></Filter>"), {"-quiet=1"},
         {"none", {}, {}, {}}},
        {"two Filters: their names add up, the later Body and Title win",
         withOverrides("<Filter><Arg>a</Arg><Title>First</Title><Body>One [PRODUCT]</Body></Filter>"
                       "<Filter><Arg>b</Arg><Body>Two [PRODUCT]:</Body></Filter>"),
         {"-a", "-b", "-c", "-d=1"}, {"1", {"showMessage(Two Tool:\n  c, d, First, 2, 0)"}, {"setExitCode(-2)"}, {}}},
        {"a false List leaves the names out; an empty Title or Body changes nothing",
         withOverrides("<Filter List=\"0\"><Arg>a</Arg><Title></Title><Body></Body></Filter>"), {"-z"},
         {"1", {"showMessage(Unrecognized command line arguments: , null, 2, 0)"}, {"setExitCode(-2)"}, {}}},
        {"an Argument allows its names beside the Filter's",
         withOverrides(std::string(kGuiAndAuto) +
                       R"(<Argument Name="version" ShortName="v" Action="print">[PRODUCT] 1.0</Argument>)"),
         {"-gui=1", "-version", "-v"}, {"none", {"showMessage(Tool 1.0, null, 0, 0)"}, {}, {}}},
        {"print with ExitCode 0 stops in order with 0",
         withOverrides(R"(<Argument Name="version" Action="PRINT" ExitCode="0">Tool 1.0</Argument>)"), {"-version"},
         {"1", {"showMessage(Tool 1.0, null, 0, 0)"}, {"setExitCode(0)"}, {}}},
        {"an Argument that stops the run prevents the rejection",
         withOverrides(std::string(kGuiAndAuto) +
                       R"(<Argument Name="version" Action="print" ExitCode="3">Tool 1.0</Argument>)"),
         {"-quiet=1", "-version"}, {"1", {"showMessage(Tool 1.0, null, 0, 0)"}, {"setExitCode(3)"}, {}}},
        {"the ShortName is tried when the Name is absent; untitled without a title",
         withOverrides(R"(<Argument Name="version" ShortName="v" Action="print" Details="Untitled;x">)"
                       R"(<Title>About</Title><Body>Tool</Body></Argument>)"),
         {"-V"}, {"none", {"showMessage(Tool, About, 0, 1)"}, {}, {}}},
        {"verify: B accepted", withOverrides(kEdition), {"-edition=B"}, {"none", {}, {}, {}}},
        {"verify: one of several items accepted", withOverrides(kEdition), {"-edition=x;b"}, {"none", {}, {}, {}}},
        {"verify: c refused with ExitCode 5", withOverrides(kEdition), {"-edition=c"},
         {"1", {kEditionRefused}, {"setExitCode(5)"}, {}}},
        {"verify: an empty value refused", withOverrides(kEdition), {"-edition="},
         {"1", {kEditionRefused}, {"setExitCode(5)"}, {}}},
        {"verify: a required argument missing refused", withOverrides(kEdition), {"-other"},
         {"1", {kEditionRefused}, {"setExitCode(5)"}, {}}},
        {"verify without ExitCode shows and goes on",
         withOverrides(R"(<Argument Name="edition" Action="verify" Values="a">No</Argument>)"), {"-edition=c"},
         {"none", {"showMessage(No, null, 2, 0)"}, {}, {}}},
        {"a missing argument that is not required is left alone",
         withOverrides(R"(<Argument Name="edition" Action="verify" Values="a">No</Argument>)"), {},
         {"none", {}, {}, {}}},
        {"ExitCode abc stops with 0",
         withOverrides(R"(<Argument Name="version" Action="print" ExitCode="abc">V</Argument>)"), {"-version"},
         {"1", {"showMessage(V, null, 0, 0)"}, {"setExitCode(0)"}, {}}},
        {"an Argument whose Condition is false does nothing and allows nothing",
         withOverrides(std::string(kGuiAndAuto) +
                       R"(<Argument Condition="0" Name="version" Action="print" ExitCode="1">V</Argument>)"),
         {"-version"},
         {"1", {"showMessage(Unrecognized command line arguments: \n  version, null, 2, 0)"}, {"setExitCode(-2)"},
          {}}},
        {"rules without Name or Action are skipped",
         withOverrides(R"(<Argument Action="print" ExitCode="1">V</Argument><Argument Name="v">V</Argument>)"),
         {"-v"}, {"none", {}, {}, {}}},
        {"every warning",
         withOverrides("<Filter><Arg></Arg><Arg>a</Arg><Arg>b</Arg><Arg>c</Arg></Filter><Static/><Unknown/>"
                       R"(<Argument Name="a" Action="print" ExitCode="1"></Argument>)"
                       R"(<argument Name="b" Action="verify" ExitCode="1">V</argument>)"
                       R"(<Argument Name="c" Action="launch" Details="required">V</Argument>)"),
         {"-a", "-b=1", "-c"},
         {"none",
          {},
          {},
          {"WARNING: Empty argument filter passed.", "WARNING: Unrecognized tag in <CommandLineOverrides>: Unknown",
           "WARNING: Empty message for command line override with name: a",
           "WARNING: Argument verification is missing Values attribute!",
           "WARNING: Unknown action was passed to a command line override: launch (arg: c)"}}},
    };
    for (const Case& c : cases) {
        // The row's name is added to each failure below, including those raised inside run.
        SCOPED_TRACE(c.name);
        Outcome outcome = run(c.xml, c.arguments);
        EXPECT_EQ(outcome.stop, c.expected.stop);
        EXPECT_EQ(outcome.messages, c.expected.messages);
        EXPECT_EQ(outcome.exitCodes, c.expected.exitCodes);
        // The whole log is compared, so a warning in any other row fails it, and the order of the
        // warnings matters too.
        EXPECT_EQ(outcome.log, c.expected.log);
    }
}

// The UI and the list are shared by all four calls, so the checks on recorded calls near the end
// also cover the earlier ones.
TEST(CommandLineOverrides, WithoutADescriptionOrArgumentsItFailsAndRecordsTheGraphicalFlag) {
    RecordingUI ui;
    ParamList list;
    {
        OverridesInstaller installer;
        installer.arguments_ = &list;
        ScopedErrorChain error;
        installer.executeCommandLineOverrides(error.out(), &ui);
        // This must be an ASSERT, because the lines below read through error.get(), which needs a
        // record to exist.
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -1);
        EXPECT_STREQ(error.get()->location, "Installer::executeCommandLineOverrides");
        EXPECT_STREQ(error.get()->message, "Incomplete initialization for command line overrides.");
    }
    {
        OverridesInstaller installer;
        // The element is present but empty, so the missing argument list alone causes the -1.
        ASSERT_TRUE(installer.describe(withOverrides("")));
        ScopedErrorChain error;
        installer.executeCommandLineOverrides(error.out(), &ui);
        EXPECT_EQ(error.code(), -1);
    }
    OverridesInstaller installer;
    ASSERT_TRUE(installer.describe(withOverrides(kGuiAndAuto)));
    installer.arguments_ = &list;
    // The answer has to be set before the run, which asks the UI and keeps the result in
    // graphical_. The list is still empty here, so the Filter has nothing to reject.
    ui.answers.set("isGraphical", ostra_test::Answer::of(1));
    ScopedErrorChain error;
    installer.executeCommandLineOverrides(error.out(), &ui);
    EXPECT_FALSE(error);
    EXPECT_EQ(installer.graphical_, 1);
    EXPECT_TRUE(ui.calls.of("showMessage").empty());
    // A caller that wants no report still gets the stop carried out.
    ASSERT_TRUE(parse(list, {"-quiet"}));
    // Exactly one exit code is expected in the shared UI, which also shows that the three earlier
    // calls stored none.
    installer.executeCommandLineOverrides(nullptr, &ui);
    EXPECT_EQ(ui.calls.of("setExitCode"), std::vector<std::string>{"setExitCode(-2)"});
}

}  // namespace
