// Reading DefValues: every data type with its sources and fallbacks, the old values that UseOld
// keeps, the warnings, and the triggers that run at the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"

#include "DefaultsEngine.h"

namespace {

using ostra_test::Answer;
using ostra_test::DefaultsEngine;
using Lines = std::vector<std::string>;

// Small <DefValues> descriptions go through readDefValues(), and the tests compare one variable's
// value, expression, default and flags, and the debug log, with what is expected. The larger tests
// are tables of Case rows: run() makes an engine for each row, applies its setup, parses the
// description, reads it and checks. A setup plants old variables, arguments or canned answers, so
// it has to come before the read. Lookups in the registry, of processes and of action logs are
// answered from engine.answers, while files are real ones below the fixture's machine root.
constexpr const char* kRegistry = R"(RegPlace="HKEY_LOCAL_MACHINE" RegKey="SOFTWARE\Ostra")";
// Together with kRegistry these are the attributes a registry_match value needs. The row that
// leaves them out expects a warning about missing attributes and no variable.
constexpr const char* kMatch = R"(MatchKey="Tool.*" MatchValueName="Name" MatchValue="Tool")";

std::string description(const std::string& values) {
    return "<OstraGroupInstallation><DefValues>" + values + "</DefValues></OstraGroupInstallation>";
}

// Plants a variable as an earlier installation would have left it, for UseOld to keep or for
// references to name. Expression and default are empty and the flags 0, so the expected text tells
// what the read added: "kept|||0" means it touched nothing, "kept||C:\R|0" that it filled in the
// default alone.
void previous(DefaultsEngine& engine, const char* name, const char* value) {
    ASSERT_EQ(engine.setVariable(name, value, "", 0, ""), 0);
}

// One row of a table. A null setup is skipped, values holds just the children of <DefValues>, and
// log is compared in full, so an empty list also claims that nothing was logged.
struct Case {
    const char* name;
    std::function<void(DefaultsEngine&)> setup;
    std::string values;
    const char* variable;
    // value|expression|default|flags, or <unknown>
    std::string expected;
    Lines log;
};

class DefValues : public ::testing::Test {
protected:
    // The files behind the checkfile and install_xml_data rows, on the C: drive that the machine
    // root keeps in drive_c. other.log lists C:\other\other.xml, so a row that answers only the
    // action log's path still reaches the version 4.2 in that document.
    void SetUp() override {
        ostra_test::writeNativeFile(root.path() + "/drive_c/data/present.txt", "here");
        ostra_test::writeNativeFile(root.path() + "/drive_c/other/other.xml",
                                    "<OstraGroupInstallation><ProductDesc><Version>4.2</Version></ProductDesc>"
                                    "</OstraGroupInstallation>");
        ostra_test::writeNativeFile(root.path() + "/drive_c/other/other.log",
                                    "C:\\other\\other.xml\r\nC:\\other\\other.bak\r\nNUMVARS\t0\r\n");
    }

    // A new engine for every row keeps variables, answers and log lines from carrying over to the
    // next. The read has to give 0 even in rows that expect warnings or errors, because a faulty
    // value does not fail the whole element. A description that does not parse ends just this
    // call, and the caller's loop goes on with the next row.
    void run(const Case& c) {
        SCOPED_TRACE(c.name);
        DefaultsEngine engine;
        if (c.setup) c.setup(engine);
        ASSERT_TRUE(engine.describe(description(c.values)));
        EXPECT_EQ(engine.readDefValues(engine.description_), 0);
        EXPECT_EQ(engine.variable(c.variable), c.expected);
        EXPECT_EQ(engine.log.lines(), c.log);
    }

    ostra_test::ScopedMachineRoot root;
};

// For the data type "value" the expression keeps the text as written, while value and default hold
// its expansion. Where the expansion fails, value and expression stay empty and the raw text is
// left as the default, as in "||5 $ each|0". A name that is described later does not count as
// unknown: all names are registered before the values are worked out, so "$HOME_DIR\bin" gives
// "\bin" and no failure.
TEST_F(DefValues, TextValues) {
    const Case cases[] = {
        {"a reference expanded", nullptr,
         R"(<Value Name="HOME_DIR" DataType="value">C:\Users\me</Value>)"
         R"(<Value Name="BIN" DataType="value">$HOME_DIR\bin</Value>)",
         "BIN", R"(C:\Users\me\bin|$HOME_DIR\bin|C:\Users\me\bin|0)", {}},
        {"a reference to a later value gives its empty value", nullptr,
         R"(<Value Name="BIN" DataType="value">$HOME_DIR\bin</Value>)"
         R"(<Value Name="HOME_DIR" DataType="value">C:\me</Value>)",
         "BIN", R"(\bin|$HOME_DIR\bin|\bin|0)", {}},
        {"a lone $", nullptr, R"(<Value Name="A" DataType="value">5 $ each</Value>)", "A", "||5 $ each|0", {}},
        {"an unknown name", nullptr, R"(<Value Name="A" DataType="value">$NOPE\x</Value>)", "A", R"(||$NOPE\x|0)", {}},
        {"UseOld holding keeps the old value", [](auto& e) { previous(e, "A", R"(C:\old)"); },
         R"(<Value Name="A" DataType="value" UseOld="1">C:\new</Value>)", "A", R"(C:\old|C:\new|C:\new|0)", {}},
        {"UseOld not holding replaces it", [](auto& e) { previous(e, "A", R"(C:\old)"); },
         R"(<Value Name="A" DataType="value" UseOld="0">C:\new</Value>)", "A", R"(C:\new|C:\new|C:\new|0)", {}},
        {"UseOld without an old value", nullptr, R"(<Value Name="A" DataType="value" UseOld="1">C:\new</Value>)", "A",
         R"(C:\new|C:\new|C:\new|0)", {}},
        {"Recalculate", [](auto& e) { previous(e, "A", "a"); },
         R"(<Value Name="B" DataType="value" Recalculate="1">$A\x</Value>)", "B", R"(a\x|$A\x|a\x|1)", {}},
        {"Recalculate beginning with 0", nullptr, R"(<Value Name="B" DataType="value" Recalculate="0;1">x</Value>)",
         "B", "x|x|x|0", {}},
        {"a kept value that the text still gives goes on being recalculated",
         [](auto& e) { previous(e, "B", "C:/new/"); },
         R"(<Value Name="B" DataType="value" Recalculate="1" UseOld="1">C:\new\</Value>)", "B",
         R"(C:/new/|C:\new\|C:\new\|1)", {}},
        {"a kept value that the text no longer gives is not", [](auto& e) { previous(e, "B", R"(C:\other)"); },
         R"(<Value Name="B" DataType="value" Recalculate="1" UseOld="1">C:\new</Value>)", "B",
         R"(C:\other|C:\new|C:\new|0)", {}},
        {"values counts as value", nullptr, R"(<Value Name="A" DataType="values">x</Value>)", "A", "x|x|x|0", {}},
        {"Flags", nullptr, R"(<Value Name="A" DataType="VALUE" Flags="Verbatim;temporary;bogus">x</Value>)", "A",
         "x|x|x|6", {}},
        {"a Condition that does not hold", nullptr, R"(<Value Name="A" DataType="value" Condition="0">x</Value>)", "A",
         "<unknown>", {}},
        {"an unknown data type registers only", nullptr, R"(<Value Name="A" DataType="strange">x</Value>)", "A",
         "||x|0", {}},
    };
    for (const Case& c : cases) run(c);
}

// A value that is found becomes both value and default, and the expression stays empty because
// there is no text to expand again. When nothing is found and no Default is given, the variable is
// not even registered and shows as <unknown>.
TEST_F(DefValues, RegistryValues) {
    const std::string registry = std::string("DataType=\"registry\" ") + kRegistry;
    // The data type is written in mixed case here and in lower case in the last row, and both are
    // recognised.
    const std::string match = std::string("DataType=\"Registry_Match\" ") + kRegistry + " " + kMatch;
    // The answer is filed under RegKey and value name joined by a backslash, here SOFTWARE\Ostra
    // and InstallDir. Status 0 means that the read succeeded.
    auto found = [](auto& e) {
        e.answers.set("readWinRegValue", R"(SOFTWARE\Ostra\InstallDir)", Answer::of(0, R"(C:\R)"));
    };
    auto absent = [](auto& e) { e.answers.set("readWinRegValue", R"(SOFTWARE\Ostra\InstallDir)", Answer::of(2)); };
    // For a plain registry value an error such as 5, access denied, ends like status 2, not found:
    // the Default is taken and nothing is logged. A registry_match value tells the two apart and
    // logs the error.
    auto failing = [](auto& e) { e.answers.set("readWinRegValue", R"(SOFTWARE\Ostra\InstallDir)", Answer::of(5)); };
    // With UseOld the kept value wins over the registry and over Default, but a value found in the
    // registry still becomes the new default: "kept||C:\R|0". For a match, an empty result counts
    // as not found and takes the Default. A match that fails with 5 logs the message of the
    // answer, or <unknown> where that message is empty.
    const Case cases[] = {
        {"found", found, "<Value Name=\"R\" " + registry + " Default=\"D\">InstallDir</Value>", "R", R"(C:\R||C:\R|0)",
         {}},
        {"not found, with Default", absent, "<Value Name=\"R\" " + registry + " Default=\"D\">InstallDir</Value>", "R",
         "D||D|0", {}},
        {"not found, without Default", absent, "<Value Name=\"R\" " + registry + ">InstallDir</Value>", "R",
         "<unknown>", {}},
        {"failing, with Default", failing, "<Value Name=\"R\" " + registry + " Default=\"D\">InstallDir</Value>", "R",
         "D||D|0", {}},
        {"not found, with a kept value", [absent](auto& e) { absent(e), previous(e, "R", "kept"); },
         "<Value Name=\"R\" " + registry + " Default=\"D\" UseOld=\"1\">InstallDir</Value>", "R", "kept|||0", {}},
        {"found, not replacing a kept value", [found](auto& e) { found(e), previous(e, "R", "kept"); },
         "<Value Name=\"R\" " + registry + " UseOld=\"1\">InstallDir</Value>", "R", R"(kept||C:\R|0)", {}},
        {"a wildcard key",
         [](auto& e) { e.answers.set("readWinRegValueWildcard", R"(SOFTWARE\*\Ostra\Dir)", Answer::of(0, "W")); },
         R"(<Value Name="R" DataType="registry" RegPlace="HKEY_CURRENT_USER" RegKey="SOFTWARE\*\Ostra")"
         R"( PreferredKey="SOFTWARE\Main\Ostra">Dir</Value>)",
         "R", "W||W|0", {}},
        {"no RegKey", found, R"(<Value Name="R" DataType="registry" RegPlace="HKEY_LOCAL_MACHINE">InstallDir</Value>)",
         "R", "<unknown>", {}},
        {"a match",
         [](auto& e) { e.answers.set("getWinRegStrMatch", R"(SOFTWARE\Ostra)", Answer::of(0, R"(C:\M)")); },
         "<Value Name=\"R\" " + match + ">Path</Value>", "R", R"(C:\M||C:\M|0)", {}},
        {"no matching key, with Default",
         [](auto& e) { e.answers.set("getWinRegStrMatch", R"(SOFTWARE\Ostra)", Answer::failure(2, "none")); },
         "<Value Name=\"R\" " + match + " Default=\"D\">Path</Value>", "R", "D||D|0", {}},
        {"an empty match, with Default",
         [](auto& e) { e.answers.set("getWinRegStrMatch", R"(SOFTWARE\Ostra)", Answer::of(0, "")); },
         "<Value Name=\"R\" " + match + " Default=\"D\">Path</Value>", "R", "D||D|0", {}},
        {"a failing match",
         [](auto& e) { e.answers.set("getWinRegStrMatch", R"(SOFTWARE\Ostra)", Answer::failure(5, "Access denied")); },
         "<Value Name=\"R\" " + match + ">Path</Value>", "R", "<unknown>",
         {"ERROR: Failed reading registry for registry_match value: Access denied"}},
        {"a failing match without a message",
         [](auto& e) { e.answers.set("getWinRegStrMatch", R"(SOFTWARE\Ostra)", Answer::failure(5, "")); },
         "<Value Name=\"R\" " + match + ">Path</Value>", "R", "<unknown>",
         {"ERROR: Failed reading registry for registry_match value: <unknown>"}},
        {"a match without MatchKey", nullptr,
         std::string("<Value Name=\"R\" DataType=\"registry_match\" ") + kRegistry + ">Path</Value>",
         "R", "<unknown>",
         {"WARNING: Missing required attributes 'RegPlace', 'RegKey' and/or 'MatchKey' for registry value extraction "
          "(Variable: [R])"}},
    };
    for (const Case& c : cases) run(c);
}

// A Registry_Match value is also read as a plain registry value under the same key, so both
// lookups are made, and the match has the last word: "matched" stands where "plain" was answered
// too.
TEST_F(DefValues, RegistryMatchRunsBothRegistrySteps) {
    DefaultsEngine engine;
    engine.answers.set("readWinRegValue", R"(SOFTWARE\Ostra\Path)", Answer::of(0, "plain"));
    engine.answers.set("getWinRegStrMatch", R"(SOFTWARE\Ostra)", Answer::of(0, "matched"));
    ASSERT_TRUE(engine.describe(description(std::string("<Value Name=\"R\" DataType=\"Registry_Match\" ") + kRegistry +
                                            " " + kMatch + ">Path</Value>")));
    ASSERT_EQ(engine.readDefValues(engine.description_), 0);
    // The recorded calls are picked by function name, so these two checks pin the arguments of
    // each lookup but not which of them came first.
    EXPECT_EQ(engine.calls.of("readWinRegValue"),
              Lines({R"(readWinRegValue(HKEY_LOCAL_MACHINE, SOFTWARE\Ostra, Path, 0))"}));
    EXPECT_EQ(engine.calls.of("getWinRegStrMatch"),
              Lines({R"(getWinRegStrMatch(HKEY_LOCAL_MACHINE, SOFTWARE\Ostra, Tool.*, Path, Name, Tool))"}));
    EXPECT_EQ(engine.variable("R"), "matched||matched|0");
}

TEST_F(DefValues, OtherApplicationsAndPrograms) {
    // Status 1 means found for the action log and the uninstall entry, unlike the registry reads,
    // where success is 0.
    auto log = [](auto& e) { e.answers.set("getActionLogPath", "Other", Answer::of(1, R"(C:\other\other.log)")); };
    // An installvar needs two answers in turn: the path of the other application's action log,
    // then the variable in it. One row leaves out both answers and takes its Default; another
    // leaves out just the second and, having no Default, ends with an empty value and its own text
    // as the default.
    auto variable = [log](auto& e) {
        log(e);
        e.answers.set("readLogVariable", "INSTALL_DIR", Answer::of(1, R"(C:\Other)"));
    };
    // The start tag is left open so that a row can add a Default before closing it, whereas
    // xmlData below is already closed.
    const char* installvar = R"(<Value Name="I" DataType="installvar" AppName="Other")";
    const char* xmlData = R"(<Value Name="X" DataType="install_xml_data" AppName="Other" Default="none">)";
    // An application that is not installed is an ordinary case and logs nothing, while a path that
    // is not in its document, or a missing AppName, gives a warning. An install_app value is 1 or,
    // without a Default, 0; its default field is never the result of the check but the Default
    // attribute or, failing that, the element's text. A checkproc has 0 as its default even when
    // the process runs.
    const Case cases[] = {
        {"installvar found", variable, std::string(installvar) + R"( Default="D">INSTALL_DIR</Value>)", "I",
         R"(C:\Other||C:\Other|0)", {}},
        {"installvar without an action log", nullptr, std::string(installvar) + R"( Default="D">INSTALL_DIR</Value>)",
         "I", "D||D|0", {}},
        {"installvar without the variable", log, std::string(installvar) + ">INSTALL_DIR</Value>", "I",
         "||INSTALL_DIR|0", {}},
        {"install_app installed", [](auto& e) { e.answers.set("hasUninstallEntry", "Other Tool", Answer::of(1)); },
         R"(<Value Name="H" DataType="install_app" Default="no">Other Tool</Value>)", "H", "1||no|0", {}},
        {"install_app not installed, with Default", nullptr,
         R"(<Value Name="H" DataType="install_app" Default="no">Other Tool</Value>)", "H", "no||no|0", {}},
        {"install_app not installed, without Default", nullptr,
         R"(<Value Name="H" DataType="install_app">Other Tool</Value>)", "H", "0||Other Tool|0", {}},
        {"install_xml_data found", log, std::string(xmlData) + "/OstraGroupInstallation/ProductDesc/Version</Value>",
         "X", "4.2||none|0", {}},
        {"install_xml_data failing", log, std::string(xmlData) + "ProductDesc/Missing</Value>", "X", "none||none|0",
         {"WARNING: Failed extracting data from application XML: Could not find the requested data in the "
          "installation XML file (ProductDesc/Missing)"}},
        {"install_xml_data of an application that is not installed, without Default", nullptr,
         R"(<Value Name="X" DataType="install_xml_data" AppName="Other">ProductDesc/Version</Value>)", "X",
         "||ProductDesc/Version|0", {}},
        {"install_xml_data without AppName", log, R"(<Value Name="X" DataType="install_xml_data">Version</Value>)",
         "X", "||Version|0", {"WARNING: Missing AppName attribute or data path for initializing value X"}},
        {"checkproc running in its directory",
         [](auto& e) {
             // TOOLS has to exist before the read, since the Directory attribute refers to it.
             previous(e, "TOOLS", R"(C:\Tools)");
             e.answers.set("isAppRunning", "tool.exe", Answer::of(1));
         },
         R"(<Value Name="P" DataType="checkproc" Directory="[TOOLS]/bin">tool.exe</Value>)", "P", "1||0|0", {}},
        {"checkproc not running", nullptr, R"(<Value Name="P" DataType="checkproc">tool.exe</Value>)", "P", "0||0|0",
         {}},
    };
    for (const Case& c : cases) run(c);
}

// The table above sees just the result of a checkproc, so this test looks at the directory that is
// handed on. "[TOOLS]/bin" is expanded and its slash turned, giving C:\Tools\bin. "[NOPE]" cannot
// be expanded, and the process is then looked for with a null directory, not with the literal
// text.
TEST_F(DefValues, CheckprocDirectory) {
    DefaultsEngine engine;
    previous(engine, "TOOLS", R"(C:\Tools)");
    ASSERT_TRUE(engine.describe(
        description(R"(<Value Name="P" DataType="checkproc" Directory="[TOOLS]/bin">tool.exe</Value>)"
                    R"(<Value Name="Q" DataType="checkproc" Directory="[NOPE]">tool.exe</Value>)")));
    ASSERT_EQ(engine.readDefValues(engine.description_), 0);
    EXPECT_EQ(engine.calls.of("isAppRunning"),
              Lines({R"(isAppRunning(tool.exe, C:\Tools\bin))", "isAppRunning(tool.exe, null)"}));
}

// An expandvar uses [NAME] references and is more lenient than "value": an unknown name logs a
// warning and, without a Default, leaves "[NOPE]" standing as the value. A Default is expanded in
// its turn, so "[X]-def" gives abc-def, while the default field keeps the unexpanded "[X]-def".
TEST_F(DefValues, ExpandedValues) {
    auto x = [](auto& e) { previous(e, "X", "abc"); };
    // An empty Default cannot replace the failed text, so a second warning follows and the value
    // stays empty. In the kept row the expression and the flags are taken from the description,
    // but the default stays empty as previous() planted it.
    const Case cases[] = {
        {"expanded", x, R"(<Value Name="E" DataType="expandvar">[X]\d</Value>)", "E", R"(abc\d|[X]\d|[X]\d|0)", {}},
        {"an unknown name stays without Default", x, R"(<Value Name="E" DataType="expandvar">[NOPE]</Value>)", "E",
         "[NOPE]|[NOPE]|[NOPE]|0", {"WARNING: Variable [NOPE] is not initialized in the expression: \"[NOPE]\""}},
        {"failing, the Default expanded", x,
         R"(<Value Name="E" DataType="expandvar" Default="[X]-def">[NOPE]</Value>)", "E", "abc-def|[NOPE]|[X]-def|0",
         {"WARNING: Variable [NOPE] is not initialized in the expression: \"[NOPE]\""}},
        {"failing, the Default failing too", x, R"(<Value Name="E" DataType="expandvar" Default="">[NOPE]</Value>)",
         "E", "||[NOPE]|0",
         {"WARNING: Variable [NOPE] is not initialized in the expression: \"[NOPE]\"",
          "WARNING: Could not expand default variable: E with expression: [NOPE]"}},
        {"failing without Default", nullptr, R"(<Value Name="E" DataType="expandvar"></Value>)", "E", "|||0",
         {"WARNING: Could not expand variable (and no default provided): E with expression: "}},
        {"a kept value", [](auto& e) { previous(e, "E", "old"); },
         R"(<Value Name="E" DataType="expandvar" UseOld="1" Flags="verbatim">[X]\d</Value>)", "E", R"(old|[X]\d||2)",
         {}},
    };
    for (const Case& c : cases) run(c);
}

// Covers the sources outside the description: arguments, files on the C: drive and the process
// environment. In most rows the default field holds the Default attribute or the element's text,
// whatever the lookup found.
TEST_F(DefValues, CommandLineFilesAndEnvironment) {
    // Gives back a setup that holds its own copy of the list, because the rows run long after this
    // call has returned and a reference to its parameter would dangle.
    auto arguments = [](std::vector<std::string> list) { return [list](auto& e) { e.commandLine(list); }; };
    // Both names are pinned for the whole test, so the envvar rows do not depend on the
    // environment the tests are started from.
    ostra_test::ScopedEnvironment set("OSTRA_TEST_DEFVALUE", "from env");
    ostra_test::ScopedEnvironment unset("OSTRA_TEST_DEFVALUE_UNSET", nullptr);
    auto data = [](auto& e) { previous(e, "DATA", R"(C:\data)"); };
    // Name and alias rank alike, and whichever is given last wins: "-dir=A -d=B -DIR=C -d=D" gives
    // D. This differs from the VARIABLE_ arguments, where the first of one name wins.
    const char* both = R"(<Value Name="C" DataType="cmdlinearg" ArgName="dir" ArgAlias="d">none</Value>)";
    // With arguments but no match the element's text "none" becomes the value; with no argument
    // list at all the value stays empty and the text is just the default. Without ArgName the
    // variable's own name is looked for in any case, so "-c" sets C to 1. A checkfile gives the
    // path with its slashes turned, or 0 when the file is missing, and it overrides UseOld with a
    // warning: the planted C:\old.txt does not survive.
    const Case cases[] = {
        {"the alias given later", arguments({"-dir=A", "-d=B", "-DIR=C", "-d=D"}), both, "C", "D||none|0", {}},
        {"the name given later", arguments({"-d=B", "-dir=C"}), both, "C", "C||none|0", {}},
        {"neither given", arguments({"-other=1"}), both, "C", "none||none|0", {}},
        {"no argument list", nullptr, both, "C", "||none|0", {}},
        {"the variable's name, without a value", arguments({"-c"}),
         R"(<Value Name="C" DataType="cmdlinearg">none</Value>)", "C", "1||none|0", {}},
        {"checkfile existing", data,
         R"(<Value Name="F" DataType="checkfile" Default="absent">$DATA/present.txt</Value>)",
         "F", R"(C:\data\present.txt||absent|0)", {}},
        {"checkfile missing", data, R"(<Value Name="F" DataType="checkfile">$DATA\missing.txt</Value>)", "F", "0||0|0",
         {}},
        {"checkfile missing, not replacing a kept value",
         [data](auto& e) { data(e), previous(e, "F", R"(C:\old.txt)"); },
         R"(<Value Name="F" DataType="checkfile" UseOld="1">$DATA\missing.txt</Value>)", "F", "0||0|0",
         {"WARNING: File check variables should NOT be used from previous installations!"}},
        {"checkfile that does not expand", nullptr, R"(<Value Name="F" DataType="checkfile">$NOPE\x</Value>)", "F",
         "||0|0", {}},
        {"envvar set", nullptr, R"(<Value Name="V" DataType="envvar" Default="D">OSTRA_TEST_DEFVALUE</Value>)", "V",
         "from env||D|0", {}},
        {"envvar unset, with Default", nullptr,
         R"(<Value Name="V" DataType="envvar" Default="D">OSTRA_TEST_DEFVALUE_UNSET</Value>)", "V", "D||D|0", {}},
        {"envvar unset, without Default", nullptr,
         R"(<Value Name="V" DataType="envvar">OSTRA_TEST_DEFVALUE_UNSET</Value>)",
         "V", "||OSTRA_TEST_DEFVALUE_UNSET|0", {}},
    };
    for (const Case& c : cases) run(c);
}

// The index counts from 0 over all children, whatever their tag. The Trigger takes 0, so the three
// faulty values are reported as 1, 2 and 3. None of them stops the read, and OK behind them still
// gets its value.
TEST_F(DefValues, AMissingAttributeIsReportedWithTheIndexAmongAllChildren) {
    DefaultsEngine engine;
    ASSERT_TRUE(engine.describe(description(R"(<Trigger Variable="T" Value="1"/><Value DataType="value">x</Value>)"
                                            R"(<Value Name="N">x</Value><Value>x</Value>)"
                                            R"(<Value Name="OK" DataType="value">y</Value>)")));
    EXPECT_EQ(engine.readDefValues(engine.description_), 0);
    EXPECT_EQ(engine.log.lines(),
              Lines({R"(WARNING: A variable in <DefValues> is missing "Name" attribute! (Value index: 1))",
                     R"(WARNING: A variable in <DefValues> is missing "Type" attribute! (Value index: 2 with name: N))",
                     "WARNING: A variable in <DefValues> is missing \"Type\" and \"Name\" attribute! "
                     "(Value index: 3)"}));
    EXPECT_EQ(engine.variable("N"), "||x|0") << "registered in the first pass, which needs no data type";
    EXPECT_EQ(engine.variable("OK"), "y|y|y|0");
}

// The triggers come first in the description but refer to B, which is set further down. "[B]-x"
// can give b-x only because they are held back until the values are done.
TEST_F(DefValues, TriggersRunOnceAfterEveryValue) {
    DefaultsEngine engine;
    // UseOld keeps "kept" while the values are read, so the b-r found at the end is the work of
    // the VarReset alone. The reset evaluates the expression $B-r again and leaves flag 1 set,
    // although the value has no Recalculate attribute.
    previous(engine, "R", "kept");
    ASSERT_TRUE(engine.describe(description(R"(<Trigger Variable="A" Value="[B]-x"/>)"
                                            R"(<Trigger Type="VarReset" Variable="R"/>)"
                                            R"(<Trigger Variable="C" Value="no" Condition="0"/>)"
                                            R"(<Trigger Value="1"/><Trigger Type="VarChange" Variable="D"/>)"
                                            R"(<Trigger Type="Reset" Variable="R"/><Unknown/>)"
                                            R"(<Value Name="B" DataType="value">b</Value>)"
                                            R"(<Value Name="R" DataType="value" UseOld="1">$B-r</Value>)")));
    EXPECT_EQ(engine.readDefValues(engine.description_), 0);
    EXPECT_EQ(engine.variable("A"), "b-x|||0") << "run after the value it names was set";
    EXPECT_EQ(engine.variable("R"), "b-r|$B-r|b-r|1") << "a VarReset needs no Value";
    EXPECT_EQ(engine.variable("C"), "<unknown>");
    EXPECT_EQ(engine.variable("D"), "<unknown>");
    // Each fault is logged once and in the order of the description, although the children are
    // gone through in more than one pass. The trigger for C, whose Condition does not hold, is
    // passed over without a message.
    EXPECT_EQ(engine.log.lines(), Lines({"ERROR: Insufficient trigger attributes in DefValues!",
                                         "ERROR: Insufficient trigger attributes in DefValues!",
                                         "WARNING: Unrecognized trigger type in DefValues: Reset",
                                         "WARNING: Unrecognized tag type \"Unknown\" in <DefValues> tag!"}));
}

// A missing element gives -1, and the engine has to stay usable afterwards.
TEST_F(DefValues, WithoutTheElement) {
    DefaultsEngine engine;
    ASSERT_TRUE(engine.describe("<OstraGroupInstallation><Values/></OstraGroupInstallation>"));
    EXPECT_EQ(engine.readDefValues(engine.description_), -1);
    EXPECT_EQ(engine.setVariable("A", "1", "", 0, ""), 0);
    EXPECT_EQ(engine.setVariable("B", "", "$A", InstallVariable::kRecalculate, ""), 0);
    // B is tied to A by the expression $A and the recalculate flag, so setting A to 2 has to carry
    // over to B. An early return that left recalculation switched off would show here as a B that
    // does not follow.
    EXPECT_EQ(engine.SetVariable("A", "2"), 0);
    EXPECT_EQ(engine.variable("B"), "2|$A||1") << "recalculation is not left suspended";

    DefaultsEngine lower;
    ASSERT_TRUE(lower.describe("<OstraGroupInstallation><defValues><Value Name=\"A\" DataType=\"value\">x</Value>"
                               "</defValues></OstraGroupInstallation>"));
    EXPECT_EQ(lower.readDefValues(lower.description_), -1) << "the element's name compares with case";
    EXPECT_EQ(lower.variable("A"), "<unknown>");
}

}  // namespace
