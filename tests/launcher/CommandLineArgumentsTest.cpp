/*
 * Tests how the words of a command line become fields of a CommandLineArguments record, and how
 * bad values become an error chain. The words go through parseInto into a ParamList, which
 * initArguments reads while a LineConsole collects the log lines; the tests then look at the
 * record, the lines or the chain. Records are compared as text against a new one, and a chain by
 * its codes, which are the one-based positions of the refused parameters. Where debug matters, it
 * is set on the record before the call, because the option of that name is not taken here.
 */
#include "launcher/CommandLineArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptionTestSupport.h"
#include "launcher/CommandLineOverride.h"

namespace {

using launcher_test::chainRecords;
using launcher_test::LineConsole;
using launcher_test::parseInto;

// Every field that differs from a new record, in the record's order, so that a row shows all
// that its arguments changed and nothing can change unnoticed.
std::string changedFields(const CommandLineArguments& r) {
    // Serves as the baseline, so defaults other than zero, such as -1 for gui and 1 for backup,
    // need no mention here.
    const CommandLineArguments fresh;
    std::string out;
    auto add = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    // The value and its given flag are judged apart, so a flag that is set without a new value, or
    // a value without its flag, still shows. The texts are compared by content, not by address.
    auto text = [&](const char* name, const char* value, const char* original, bool given, bool wasGiven) {
        if (std::string(value) != original) add(std::string(name) + "=\"" + value + "\"");
        if (given != wasGiven) add(std::string(name) + "Given");
    };
    // A number shows only when it ends up different from its default: gui going from -1 to 0 gives
    // "gui=0", while ignoreErrors set to 1 and then back to 0 gives nothing.
    auto number = [&](const char* name, int32_t value, int32_t original) {
        if (value != original) add(std::string(name) + "=" + std::to_string(value));
    };
    text("bin", r.bin, fresh.bin, r.binGiven, fresh.binGiven);
    text("configFile", r.configFile, fresh.configFile, r.configFileGiven, fresh.configFileGiven);
    text("log", r.log, fresh.log, r.logGiven, fresh.logGiven);
    text("uninstallApp", r.uninstallApp, fresh.uninstallApp, r.uninstallAppGiven, fresh.uninstallAppGiven);
    number("debug", r.debug, fresh.debug);
    number("gui", r.gui, fresh.gui);
    number("auto", r.autoMode, fresh.autoMode);
    number("quiet", r.quiet, fresh.quiet);
    number("child", r.child, fresh.child);
    number("testRun", r.testRun, fresh.testRun);
    number("help", r.help, fresh.help);
    number("binaryOffset", r.binaryOffset, fresh.binaryOffset);
    number("backup", r.backup, fresh.backup);
    number("ignoreErrors", r.ignoreErrors, fresh.ignoreErrors);
    return out;
}

// The codes of the chain, newest first.
std::vector<int32_t> codes(const ErrorChain* chain) {
    std::vector<int32_t> out;
    // Each cause is the error recorded before it, so refusals of parameters 1 and 3 come out as
    // {3, 1}. A null chain gives an empty list.
    for (; chain != nullptr; chain = chain->cause) out.push_back(chain->code);
    return out;
}

TEST(CommandLineArguments, ANewRecordHasTheDefaults) {
    CommandLineArguments r;
    EXPECT_STREQ(r.bin, "");
    EXPECT_FALSE(r.binGiven || r.configFileGiven || r.logGiven || r.uninstallAppGiven);
    EXPECT_EQ(r.debug, 0);
    // With -1 as the default, an option that was not given can be told from an explicit 0.
    EXPECT_EQ(r.gui, -1);
    EXPECT_EQ(r.quiet, -1);
    EXPECT_EQ(r.autoMode + r.child + r.testRun + r.help + r.binaryOffset + r.ignoreErrors, 0);
    EXPECT_EQ(r.backup, 1);
}

TEST(CommandLineArguments, EachKindOfOptionSetsItsFieldOrIsRefused) {
    const std::string long2000(2000, 'c');
    // The longest value that a text field keeps; the 2000 characters above are cut to this.
    const std::string kept1559(1559, 'c');
    struct Case {
        std::vector<std::string> words;
        // Fields appear in the order of changedFields, not of the words: in the last row bin comes
        // first though it was given last.
        std::string changed;           // changedFields afterwards
        // A code counts the valid parameters too: in {"-auto", "-uninstallApp"} the bad one is the
        // second, hence 2.
        std::vector<int32_t> invalid;  // the chain's codes, newest first
    } cases[] = {
        // Text options.
        {{"-bin=payload.dat"}, "bin=\"payload.dat\" binGiven", {}},
        // Without their value: refused, the record as it was.
        {{"-bin"}, "", {1}},
        {{"-configFile"}, "", {1}},
        {{"-configFile="}, "", {1}},
        {{"-auto", "-uninstallApp"}, "auto=1", {2}},
        {{"-log=a.log", "-uninstall"}, "log=\"a.log\" logGiven", {2}},
        {{"-configFile=a.xml"}, "configFile=\"a.xml\" configFileGiven", {}},
        {{"-CONFIGFILE", "b.xml"}, "configFile=\"b.xml\" configFileGiven", {}},
        {{"-log=a.log"}, "log=\"a.log\" logGiven", {}},
        {{"-log=a.log", "-uninstall=b.log"}, "log=\"b.log\" logGiven", {}},
        {{"-uninstallApp=Product X"}, "uninstallApp=\"Product X\" uninstallAppGiven", {}},
        {{"-configFile=" + kept1559}, "configFile=\"" + kept1559 + "\" configFileGiven", {}},
        // Longer than the record holds: kept cut, but the run must not act on it.
        {{"-configFile=" + long2000}, "configFile=\"" + kept1559 + "\" configFileGiven", {1}},
        // Numbers that default to 1.
        {{"-gui"}, "gui=1", {}},
        {{"-gui=0"}, "gui=0", {}},
        {{"-gui=0", "-gui=1"}, "gui=1", {}},
        {{"-gui=0", "-gui=abc"}, "gui=1", {2}},
        {{"-quiet=0"}, "quiet=0", {}},
        {{"-quiet=yes"}, "quiet=1", {1}},
        {{"-help"}, "help=1", {}},
        {{"-h=2"}, "help=2", {}},
        {{"-ignoreErrors"}, "ignoreErrors=1", {}},
        {{"-ignoreErrors=1", "-ignoreErrors=0"}, "", {}},
        // Flags.
        {{"-auto=0"}, "auto=1", {}},
        {{"-child", "-testRun"}, "child=1 testRun=1", {}},
        // Numbers that need their value.
        {{"-binaryOffset=4096"}, "binaryOffset=4096", {}},
        {{"-binaryOffset=abc"}, "", {1}},
        {{"-binaryOffset=4096", "-binaryOffset"}, "binaryOffset=4096", {2}},
        {{"-backup=0"}, "backup=0", {}},
        {{"-backup"}, "", {1}},
        {{"-backup=x"}, "", {1}},
        {{"-backup= 1"}, "", {1}},  // the integer test allows no blanks
        // Names of no option here, debug among them.
        {{"-debug=3", "-VARIABLE_X=1", "-unknown"}, "", {}},
        // Every invalid parameter is reported, the last one newest.
        {{"-backup=yes", "-auto", "-gui=x", "-bin=a"}, "bin=\"a\" binGiven gui=1 auto=1", {3, 1}},
    };
    for (const Case& c : cases) {
        // Only the start of the first word goes into the trace, as some rows carry values of 2000
        // characters.
        SCOPED_TRACE(c.words.empty() ? "" : c.words[0].substr(0, 40) + (c.words.size() > 1 ? " ..." : ""));
        ParamList list;
        parseInto(list, c.words);
        CommandLineArguments r;
        LineConsole console;
        ScopedErrorChain error;
        r.initArguments(error.out(), list, console);
        // The record is checked for refused rows as well, because a refusal can still change it:
        // "-quiet=yes" leaves quiet at 1 along with code 1, while "-binaryOffset=abc" leaves the
        // field as it was.
        EXPECT_EQ(changedFields(r), c.changed);
        EXPECT_EQ(codes(error.get()), c.invalid);
    }
}

TEST(CommandLineArguments, InitArgumentsLogsTheArgumentsAndNamesEachInvalidParameter) {
    ParamList list;
    // The first two are valid; the third and fourth are not, and the chain must name both.
    parseInto(list, {"-gui=0", "-auto", "-backup=yes", "-h=x"});
    struct Case {
        // At 0 only the opening line is logged; at 1 the count and the list follow. The list
        // numbers from 0 and the error messages from 1, so "-backup=yes" is ARG 02 but parameter
        // 3.
        int32_t debug;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {"Parsing command line arguments"}},
        {1,
         {"Parsing command line arguments", "Installation command line arguments (4):", "  [ARG 00] -gui=0",
          "  [ARG 01] -auto", "  [ARG 02] -backup=yes", "  [ARG 03] -h=x"}},
    };
    for (const Case& c : cases) {
        CommandLineArguments r;
        r.debug = c.debug;
        LineConsole console;
        ScopedErrorChain error;
        r.initArguments(error.out(), list, console);
        EXPECT_EQ(console.lines(), c.lines);
        // The same chain is expected at both debug levels: refusals are reported even when the
        // arguments are not listed.
        EXPECT_EQ(chainRecords(error.get()),
                  (std::vector<std::string>{
                      "4 CommandLineArguments::initArguments: Invalid value set to parameter 4 (h)",
                      "3 CommandLineArguments::initArguments: Invalid value set to parameter 3 (backup)"}));
    }
}

// Which variable holds a password is known only once the description is read: the argument lines
// come before it, and mask the value of every variable.
TEST(CommandLineArguments, TheArgumentLinesMaskTheValuesOfVariables) {
    ParamList list;
    // The prefix is recognised in either case. The flag has no value to hide, and "-VARIABLE_=x"
    // has no name after the prefix, so it is printed as it stands.
    parseInto(list, {"-variable_DB_PASSWORD=Pay$Day", "-VARIABLE_FLAG", "-VARIABLE_=x", "-configFile=a.xml"});
    CommandLineArguments r;
    // Without this the list would not be logged and there would be nothing to mask.
    r.debug = 1;
    LineConsole console;
    ScopedErrorChain error;
    r.initArguments(error.out(), list, console);
    // The mask is eight asterisks for a value of seven characters, so it does not give away the
    // length.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Parsing command line arguments",
                                                         "Installation command line arguments (4):",
                                                         "  [ARG 00] -variable_DB_PASSWORD=********",
                                                         "  [ARG 01] -VARIABLE_FLAG", "  [ARG 02] -VARIABLE_=x",
                                                         "  [ARG 03] -configFile=a.xml"}));
}

// Cut, the value would name another file: refused, and the message tells why.
TEST(CommandLineArguments, ATextOptionLongerThanItsRoomIsRefusedSayingSo) {
    ParamList list;
    // One byte over the limit next to a value exactly at it: 1560 is refused and 1559 is accepted,
    // so the chain holds a single record, for parameter 2.
    parseInto(list, {"-auto", "-configFile=" + std::string(1560, 'c'), "-bin=" + std::string(1559, 'b')});
    CommandLineArguments r;
    LineConsole console;
    ScopedErrorChain error;
    r.initArguments(error.out(), list, console);
    EXPECT_EQ(chainRecords(error.get()),
              std::vector<std::string>{"2 CommandLineArguments::initArguments: Invalid value set to parameter 2 "
                                       "(configFile): the value is longer than 1559 bytes"});
    ParamList missing;
    parseInto(missing, {"-configFile"});
    CommandLineArguments m;
    // The error still holds the chain of the first run. The check below expects one record, so a
    // new run's chain replaces the old one and is not put on top of it.
    m.initArguments(error.out(), missing, console);
    EXPECT_EQ(chainRecords(error.get()),
              std::vector<std::string>{"1 CommandLineArguments::initArguments: Invalid value set to parameter 1 "
                                       "(configFile): the option needs a value"});
}

TEST(CommandLineArguments, AnEmptyCommandLineChangesNothingAndLogsNoList) {
    ParamList list;
    CommandLineArguments r;
    // High enough for the list to be logged, so its absence below is due to there being no
    // arguments.
    r.debug = 4;
    LineConsole console;
    ScopedErrorChain error;
    r.initArguments(error.out(), list, console);
    EXPECT_FALSE(error);
    // The one difference is the value that the test itself set above.
    EXPECT_EQ(changedFields(r), "debug=4");
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Parsing command line arguments"});
}

}  // namespace
