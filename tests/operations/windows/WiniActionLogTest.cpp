// The installer variables in the action log through the real back end: the block as written,
// read back, rewritten at the end of an installation and loaded by a later run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DescribedWini.h"
#include "RegistryFixture.h"
#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "common/ShownChain.h"
#include "operations/ActionLogBlock.h"
#include "operations/ActionLogVariable.h"
#include "operations/ActionLogWriter.h"
#include "operations/windows/UninstallEntries.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::DescribedWini;
using ostra_test::readNativeFile;
using ostra_test::shownChain;
using ostra_test::writeNativeFile;

// The text an InstallerError carries, or "nothing thrown".
std::string thrownBy(const std::function<void()>& call) {
    // Only a GenericError is turned into text. Any other exception passes through and fails the
    // test, and a call that returns normally gives a text that no expected message equals.
    try {
        call();
    } catch (const GenericError& failure) {
        return failure.getText();
    }
    return "nothing thrown";
}

class WiniActionLog : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return root_.path() + "/" + name; }
    // A back end whose description places the action log in the machine root.
    void describeLog(DescribedWini& wini) {
        // The four entries cover each form of ExcludeFrom. The rows of the first test show the
        // effect: "log", "all" and no attribute keep a variable out of the action log, while
        // "config" does not.
        wini.describe("<OstraGroupInstallation><Installation><Uninstall><InstallLogFile>" + logPath_ +
                      "</InstallLogFile></Uninstall></Installation>"
                      "<InstallerExcludeVariables><V ExcludeFrom=\"log\">LOG_ONLY</V><V ExcludeFrom=\"all\">ALL</V>"
                      "<V ExcludeFrom=\"config\">ANSWER_ONLY</V><V>DEFAULT</V></InstallerExcludeVariables>"
                      "</OstraGroupInstallation>");
        // The exclusions come from the description, so this call has to follow describe().
        wini.readExcludeVariables();
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_.path())) names.push_back(entry.path().filename());
        // A directory iterator gives its entries in no fixed order, so the names are sorted before
        // they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    ostra_test::ScopedMachineRoot root_;
    // Members are built in the order they are declared, and at() uses root_, so this one has to
    // stay below it.
    const std::string logPath_ = at("install.log");
};

TEST_F(WiniActionLog, TheVariablesBlockAsWrittenRewrittenAndReadBack) {
    // 1559 characters is the longest value the reader accepts; the test of malformed lines shows
    // 1560 refused.
    const std::string longValue(1559, 'l');
    // The same rows drive the writing, the expected text and the reading back, so a change to a
    // row changes all three. A row that is not logged keeps "kept", because the reader finds no
    // line for it.
    struct Row {
        const char* name;
        std::string value;
        int32_t flags;     // InstallVariable flags
        bool secret;       // kept out as a password's variable
        bool logged;       // has its line in the block
        std::string read;  // what a reader that had "kept" before has afterwards
    } rows[] = {
        {"INSTALL_DIR", "C:\\Program Files\\P", 0, false, true, "C:\\Program Files\\P"},
        {"EMPTY", "", 0, false, true, "kept"},
        {"LOG_ONLY", "x", 0, false, false, "kept"},
        {"ALL", "x", 0, false, false, "kept"},
        {"ANSWER_ONLY", "in the log", 0, false, true, "in the log"},
        {"DEFAULT", "x", 0, false, false, "kept"},
        {"SCRATCH", "x", InstallVariable::kTemporary, false, false, "kept"},
        {"PASSWORD", "s3cret", 0, true, false, "kept"},
        {"CRLF", "a\r\nFILE\tCREATE\tC:\\Windows\\explorer.exe", 0, false, false, "kept"},
        {"LF", "a\nREGKEY\t1\tHKEY_LOCAL_MACHINE\tSoftware", 0, false, false, "kept"},
        {"CR", "a\rb", 0, false, false, "kept"},
        {"TAB", "a\tb", 0, false, false, "kept"},
        {"LONG", longValue, 0, false, true, longValue},
        {"SPACES", "  inner  ", 0, false, true, "inner"},
    };
    // The rows are captured by reference, so the same lambda gives the new block after a row is
    // changed below. Five rows are logged, so the block begins with NUMVARS, a TAB and 5.
    auto expectedBlock = [&] {
        std::string lines;
        int32_t count = 0;
        for (const Row& row : rows) {
            if (!row.logged) continue;
            lines += std::string("VAR\t") + row.name + "\t" + row.value + "\r\n";
            ++count;
        }
        return "NUMVARS\t" + std::to_string(count) + "\r\n" + lines;
    };
    DescribedWini wini;
    describeLog(wini);
    for (const Row& row : rows) {
        ASSERT_EQ(wini.setVariable(row.name, row.value.c_str(), "", row.flags, ""), 0) << row.name;
        // The password's variable is kept out by an exclusion added in code, not by the
        // description. It must be there before the block is written.
        if (row.secret)
            wini.addExclusion(row.name, Installer::kActionLog | Installer::kAnswerFile | Installer::kSecret);
    }
    // The first line of the header holds the word NUMVARS inside a path, so the rewrite further
    // down has to tell it from the line with the count.
    const std::string header = "C:\\P\\NUMVARS\\install.xml\r\nC:\\P\\backup.bak\r\n";
    const std::string records = "DIR\t1\tC:\\P\\\r\n";
    {
        // The braces end the writer's life, so the log is no longer open for writing when it is
        // read and rewritten below.
        ActionLogWriter writer;
        ScopedErrorChain error;
        writer.create(error.out(), logPath_.c_str());
        writer.line(error.out(), "C:\\P\\NUMVARS\\install.xml");
        writer.line(error.out(), "C:\\P\\backup.bak");
        ASSERT_FALSE(error) << shownChain(error.get());
        EXPECT_EQ(wini.writeActionLogVariables(writer), 0);
        writer.record(error.out(), "DIR", {"1", "C:\\P\\"});
        ASSERT_FALSE(error);
    }
    EXPECT_EQ(readNativeFile(logPath_).value_or(""), header + expectedBlock() + records);
    // Written as it is, the CRLF row's value would put a line into the log that reads as a FILE
    // record of its own, and a TAB would add a field. Such variables are left out whole, with one
    // message each in the order of the list. Excluded variables are left out without a message.
    const std::string leftOut = " holds a line break or a TAB; it is left out of the action log";
    EXPECT_EQ(wini.log.lines(),
              (std::vector<std::string>{"ERROR: Variable CRLF" + leftOut, "ERROR: Variable LF" + leftOut,
                                        "ERROR: Variable CR" + leftOut, "ERROR: Variable TAB" + leftOut}));

    // The end of the installation: the present values, by the same rule, and the rest kept.
    rows[0].value = rows[0].read = "D:\\Other";
    ASSERT_EQ(wini.SetVariable(rows[0].name, rows[0].value.c_str()), 0);
    // Cleared so that the four messages counted below come from the rewrite alone.
    wini.log.clear();
    wini.rewriteActionLogVariables();
    EXPECT_EQ(readNativeFile(logPath_).value_or(""), header + expectedBlock() + records);
    EXPECT_EQ(wini.log.lines().size(), 4u);
    EXPECT_EQ(entries(), std::vector<std::string>{"install.log"}) << "nothing is left beside the log";

    // Read back by a later run.
    DescribedWini reader;
    // The reader starts with "kept" in each variable, so a line that is missing or refused can be
    // told from one that was read.
    for (const Row& row : rows) ASSERT_EQ(reader.setVariable(row.name, "kept", "", 0, ""), 0);
    // Opened in binary mode, so the line ends reach the reader as they stand in the file.
    ActionLogBlock::OpenLog file(std::fopen(logPath_.c_str(), "rb"));
    ASSERT_NE(file, nullptr);
    // The result 1 tells that some line was malformed. EMPTY is written with nothing after its
    // second TAB, which the reader does not take as a value, so an empty variable does not survive
    // the round trip. The message shows the line without its trailing TAB.
    EXPECT_EQ(reader.readVariablesFromLog(file.get()), 1) << "the empty value";
    for (const Row& row : rows) EXPECT_EQ(reader.value(row.name), row.read) << row.name;
    EXPECT_EQ(reader.log.lines(),
              std::vector<std::string>{"ERROR: Format error in variable format in log file (Read buff: VAR\tEMPTY)"});

    // readLogVariable finds the same values, its names compared with case.
    char buffer[2048];
    ASSERT_TRUE(readLogVariable(logPath_.c_str(), "INSTALL_DIR", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "D:\\Other");
    EXPECT_FALSE(readLogVariable(logPath_.c_str(), "install_dir", buffer, sizeof buffer));
    EXPECT_FALSE(readLogVariable(logPath_.c_str(), "LOG_ONLY", buffer, sizeof buffer));
}

TEST_F(WiniActionLog, WithoutExclusionsTheCountIsThatOfTheWholeList) {
    DescribedWini wini;
    // The names are given out of alphabetical order, and the block keeps the order in which they
    // were set.
    for (const char* name : {"C", "A", "B"}) ASSERT_EQ(wini.setVariable(name, name, "", 0, ""), 0);
    ActionLogWriter writer;
    ScopedErrorChain error;
    writer.create(error.out(), logPath_.c_str());
    ASSERT_EQ(wini.writeActionLogVariables(writer), 0);
    // The log is read while the writer is still open, so the lines have to be in the file by the
    // time the call returns and not only when the writer goes.
    EXPECT_EQ(readNativeFile(logPath_).value_or(""), "NUMVARS\t3\r\nVAR\tC\tC\r\nVAR\tA\tA\r\nVAR\tB\tB\r\n");
}

TEST_F(WiniActionLog, MalformedVariableLinesAreLoggedAndCountedAndTheirVariablesKept) {
    // One character longer than the longest accepted name; the 1023-character name in the table is
    // the last that fits.
    const std::string longName(1024, 'N');
    const std::string longValue(1560, 'v');
    // Far longer than the accepted limits, to show that the rest of such a line is skipped and not
    // taken for further lines.
    const std::string hugeValue(5000, 'h');
    // A null name marks the rows with very long names, which are looked up separately after the
    // loop. For a malformed line the expected value is the "kept" set beforehand.
    struct Case {
        const char* what;
        std::string line;
        const char* name;  // the variable asked afterwards
        std::string value;
        bool malformed;
    } cases[] = {
        {"a plain line", "VAR\tPLAIN\tvalue", "PLAIN", "value", false},
        {"blanks around the value", "VAR\tBLANKS\t  value  ", "BLANKS", "value", false},
        {"blanks before the name", "VAR\t  SPACED\tvalue", "SPACED", "value", false},
        {"a name of 1023 characters", "VAR\t" + std::string(1023, 'M') + "\tfits", nullptr, "", false},
        {"a value of 1559 characters", "VAR\tFULL\t" + std::string(1559, 'f'), "FULL", std::string(1559, 'f'), false},
        {"no value", "VAR\tNOVALUE", "NOVALUE", "kept", true},
        {"only blanks after the name", "VAR\tBLANK\t   ", "BLANK", "kept", true},
        {"a TAB in the value", "VAR\tTABBED\ta\tb", "TABBED", "kept", true},
        {"a name of 1024 characters", "VAR\t" + longName + "\tvalue", nullptr, "", true},
        {"a value of 1560 characters", "VAR\tOVER\t" + longValue, "OVER", "kept", true},
        {"a value line of 5000 characters", "VAR\tHUGE\t" + hugeValue, "HUGE", "kept", true},
    };
    // The count is 12: the eleven lines of the table and the AFTER line. Malformed lines count
    // towards it; if they did not, the reader would go on and take the DIR record for a variable.
    std::string log =
        "C:\\P\\install.xml\r\nC:\\P\\backup.bak\r\nNUMVARS\t" + std::to_string(std::size(cases) + 1) + "\r\n";
    for (const Case& c : cases) log += c.line + "\r\n";
    log += "VAR\tAFTER\tread\r\nDIR\t1\tC:\\P\\\r\n";
    writeNativeFile(logPath_, log);

    DescribedWini reader;
    for (const char* name :
         {"PLAIN", "BLANKS", "SPACED", "FULL", "NOVALUE", "BLANK", "TABBED", "OVER", "HUGE", "AFTER"}) {
        ASSERT_EQ(reader.setVariable(name, "kept", "", 0, ""), 0);
    }
    ActionLogBlock::OpenLog file(std::fopen(logPath_.c_str(), "rb"));
    // Six lines are malformed, yet the result is 1, so it is a flag and not a number of errors.
    EXPECT_EQ(reader.readVariablesFromLog(file.get()), 1);
    std::vector<std::string> expectedLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.name != nullptr) {
            EXPECT_EQ(reader.value(c.name), c.value);
        }
        if (!c.malformed) continue;
        // The message shows the line without blanks and TABs at its end: for the BLANK row it
        // stops after the name.
        std::string shown = c.line;
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
        expectedLog.push_back("ERROR: Format error in variable format in log file (Read buff: " + shown + ")");
    }
    // The name that is too long is not cut to fit and stored; no variable of the full name exists.
    // The one with 1023 characters was not set before, so the reader created it.
    EXPECT_EQ(reader.findVariable(longName.c_str()), -1);
    EXPECT_GE(reader.findVariable(std::string(1023, 'M').c_str()), 0);
    // The line after the long ones is read as the line it is.
    EXPECT_EQ(reader.value("AFTER"), "read");
    EXPECT_EQ(reader.log.lines(), expectedLog);
}

TEST_F(WiniActionLog, AReaderStopsAtTheEndOfTheBlock) {
    // A line that does not begin as a variable ends the block early: with a count of 3, the FILE
    // record after A is logged, reading stops with result 1 and nothing is thrown. A last line
    // without its line end is refused too, so half a value is never stored. The count is looked
    // for at the start of a line and before a TAB, and LF alone is accepted as a line end.
    struct Case {
        const char* what;
        std::string log;
        int32_t result;
        std::vector<std::string> logged;
    } cases[] = {
        {"a short block ended by a record",
         "NUMVARS\t3\r\nVAR\tA\tset\r\nFILE\tCREATE\tC:\\VAR\\b.exe\r\n",
         1,
         {"ERROR: Format error in variable format in log file (Read buff: FILE\tCREATE\tC:\\VAR\\b.exe)"}},
        {"a line with blanks for its TABs",
         "NUMVARS\t2\r\nVAR\tA\tset\r\nVAR B value\r\n",
         1,
         {"ERROR: Format error in variable format in log file (Read buff: VAR B value)"}},
        {"a last line cut off",
         "NUMVARS\t2\r\nVAR\tA\tset\r\nVAR\tB\tcut",
         1,
         {"ERROR: Format error in variable format in log file (Read buff: VAR\tB\tcut)"}},
        {"a first line that holds the word", "NUMVARS\\install.xml\r\nNUMVARS\t1\r\nVAR\tA\tset\r\n", 0, {}},
        {"LF lines", "x\nNUMVARS\t1\nVAR\tA\tset\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeNativeFile(logPath_, c.log);
        DescribedWini reader;
        // B is set beforehand and must keep its value, while A is not, so its value below can only
        // come from the file.
        ASSERT_EQ(reader.setVariable("B", "kept", "", 0, ""), 0);
        ActionLogBlock::OpenLog file(std::fopen(logPath_.c_str(), "rb"));
        EXPECT_EQ(reader.readVariablesFromLog(file.get()), c.result);
        EXPECT_EQ(reader.value("A"), "set");
        EXPECT_EQ(reader.value("B"), "kept");
        EXPECT_EQ(reader.log.lines(), c.logged);
    }
}

TEST_F(WiniActionLog, AReaderThrowsWhenTheFileHasNoUsableBlock) {
    // The cases run from no stream at all to a block that ends too soon. A count that is not a
    // number is an error of its own, apart from a missing count line, and the text for early end
    // of file names the announced count.
    struct Case {
        const char* what;
        const char* log;  // null: no file
        std::string thrown;
    } cases[] = {
        {"no file", nullptr, "ERROR: Invalid file handle for reading values from log!"},
        {"no count line", "C:\\P\\install.xml\r\nDIR\t1\tC:\\P\\\r\n",
         "ERROR: No variable number found in the provided log file!"},
        {"an empty file", "", "ERROR: No variable number found in the provided log file!"},
        {"only a malformed count", "C:\\P\\install.xml\r\nNUMVARS\tmany\r\nVAR\tA\tset\r\n",
         "ERROR: Error parsing the number of variables in log file!"},
        {"fewer lines than announced", "NUMVARS\t3\r\nVAR\tA\tset\r\n",
         "ERROR: Encountered EOF before expected number of variables (3)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DescribedWini reader;
        // Left empty when the case has no log, so get() passes a null stream to the reader.
        ActionLogBlock::OpenLog file;
        if (c.log != nullptr) {
            writeNativeFile(logPath_, c.log);
            file.reset(std::fopen(logPath_.c_str(), "rb"));
        }
        // The result is dropped on purpose, since these calls are expected to throw before giving
        // one.
        EXPECT_EQ(thrownBy([&] { (void)reader.readVariablesFromLog(file.get()); }), c.thrown);
    }
    // The lines before the end of the file were read all the same.
    DescribedWini reader;
    // The log of the last case is still in place: it announces three variables and holds one.
    ActionLogBlock::OpenLog file(std::fopen(logPath_.c_str(), "rb"));
    (void)thrownBy([&] { (void)reader.readVariablesFromLog(file.get()); });
    // Each variable is stored as its line is read, and the exception does not undo it. A caller
    // that catches it has to expect some variables to be changed.
    EXPECT_EQ(reader.value("A"), "set");

    // A stream that cannot go back to its start.
    std::FILE* pipe = ::popen("echo NUMVARS", "r");
    ASSERT_NE(pipe, nullptr);
    // A pipe cannot seek, and the reader goes back to the start of its stream before it looks for
    // the count.
    EXPECT_EQ(thrownBy([&] { (void)reader.readVariablesFromLog(pipe); }),
              "ERROR: The file handle for reading values from log could not be reset!");
    ::pclose(pipe);
}

TEST_F(WiniActionLog, TheRewriteKeepsEveryByteAroundTheBlock) {
    // Both words of the block occur here inside paths, where they must not be taken for the start
    // of the block.
    const std::string before = "C:\\P\\NUMVARS\\install.xml\r\nC:\\P\\VAR\\backup.bak\r\n";
    // Each line could upset a copy made line by line: the words inside paths, a VAR line outside
    // the block, one of 40000 characters, one ended by LF alone, an empty one, and a last line
    // without a line end. They must come through byte for byte.
    const std::string after =
        "DIR\t2\tC:\\NUMVARS\\VAR\\\r\n"
        "FILE\tCREATE\tC:\\NUMVARS\\VAR\\NUMVARS.exe\r\n"
        "VAR\tSTRAY\tafter the block\r\n"
        "ENV\tADD\tPATH\t" +
        std::string(40000, 'p') +
        "\r\n"
        "INI\tNONE\n"
        "\r\n"
        "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\P\tcut";
    // The old block has two variables and the new one a single variable of another name. The block
    // is replaced and not merged, so OLD and GONE disappear and the records move up.
    writeNativeFile(logPath_, before + "NUMVARS\t2\r\nVAR\tOLD\t1\r\nVAR\tGONE\t2\r\n" + after);
    // A mode unlike the usual default shows that the rewritten log takes over the permissions of
    // the old one.
    fs::permissions(logPath_, fs::perms(0640));
    DescribedWini wini;
    describeLog(wini);
    ASSERT_EQ(wini.setVariable("NEW", "C:\\Program Files\\P", "", 0, ""), 0);
    wini.rewriteActionLogVariables();
    EXPECT_EQ(readNativeFile(logPath_).value_or(""),
              before + "NUMVARS\t1\r\nVAR\tNEW\tC:\\Program Files\\P\r\n" + after);
    EXPECT_EQ(fs::status(logPath_).permissions(), fs::perms(0640));
    EXPECT_EQ(entries(), std::vector<std::string>{"install.log"});
}

TEST_F(WiniActionLog, AFailedRewriteThrowsAndLeavesTheLogWholeAndNothingBesideIt) {
    const std::string log =
        "C:\\P\\install.xml\r\nC:\\P\\backup.bak\r\nNUMVARS\t1\r\nVAR\tOLD\t1\r\nDIR\t1\tC:\\P\\\r\n";
    DescribedWini wini;
    describeLog(wini);
    ASSERT_EQ(wini.setVariable("NEW", "2", "", 0, ""), 0);
    // Each case fails the replacement at one step. Failures in writing and renaming carry the
    // system's code and text, while a failure to make the new file, or a read-only log, gives a
    // message with the path alone.
    struct Case {
        const char* what;
        bool readOnly;
        host::ReplaceFaultHook fault;
        std::string thrown;
    } cases[] = {
        {"the rename fails", false, ostra_test::failingStep(host::ReplaceStep::Rename, host::kErrorAccessDenied),
         "ERROR: Writing the new action file (" + logPath_ + "): (5) Access is denied."},
        {"a write fails", false, ostra_test::failingStep(host::ReplaceStep::Write, host::kErrorDiskFull),
         "ERROR: Writing the new action file (" + logPath_ + "): (112) There is not enough space on the disk."},
        {"the new file cannot be made", false,
         ostra_test::failingStep(host::ReplaceStep::Create, host::kErrorAccessDenied),
         "ERROR: Creating temp file for new log (" + logPath_ + ")"},
        {"a read-only log", true, {}, "ERROR: Creating temp file for new log (" + logPath_ + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first gives each case a new one with default permissions and the
        // original text, whatever the case before left behind.
        fs::remove(logPath_);
        writeNativeFile(logPath_, log);
        // On POSIX a rename asks for write permission on the directory and not on the file
        // replaced, so the read-only mode would not stop the replacement by itself; the rewrite
        // has to refuse it.
        if (c.readOnly) fs::permissions(logPath_, fs::perms(0444));
        // Lives for one pass of the loop, so a fault does not reach the next case. The read-only
        // case passes an empty hook and fails on the permissions alone.
        ostra_test::ScopedReplaceFault fault(c.fault);
        EXPECT_EQ(thrownBy([&] { wini.rewriteActionLogVariables(); }), c.thrown);
        // The old log must still be complete after any of the failures, and the check after it
        // shows that no temporary file stays beside it.
        EXPECT_EQ(readNativeFile(logPath_).value_or(""), log);
        EXPECT_EQ(entries(), std::vector<std::string>{"install.log"});
    }
}

TEST_F(WiniActionLog, TheRewriteThrowsWithoutALogOrABlock) {
    DescribedWini unnamed;
    // Without a description there is no file name to work with, so this fails before a file is
    // opened.
    EXPECT_EQ(thrownBy([&] { unnamed.rewriteActionLogVariables(); }), "ERROR: Obtaining install actionlog filename");
    DescribedWini wini;
    describeLog(wini);
    // The log is named by the description but has not been written yet.
    EXPECT_EQ(thrownBy([&] { wini.rewriteActionLogVariables(); }), "ERROR: Opening action file (" + logPath_ + ")");
    // A first line that holds the word is not the block.
    const std::string log = "C:\\P\\NUMVARS\t1\\install.xml\r\nNUMVARS\\x\r\nDIR\t1\tC:\\NUMVARS\\\r\n";
    writeNativeFile(logPath_, log);
    // The first line has the word with a TAB and a digit after it, but in the middle of the line;
    // the second begins with the word but goes on with a backslash. Neither counts as the start of
    // a block, and the file must stay as it is.
    EXPECT_EQ(thrownBy([&] { wini.rewriteActionLogVariables(); }), "ERROR: No variables in action file");
    EXPECT_EQ(readNativeFile(logPath_).value_or(""), log);
    EXPECT_EQ(entries(), std::vector<std::string>{"install.log"});
}

TEST_F(WiniActionLog, APreviousInstallationsVariablesComeFromItsLog) {
    writeNativeFile(at("previous.log"), "C:\\P\\install.xml\r\nC:\\P\\b\r\nNUMVARS\t1\r\nVAR\tINSTALL_DIR\tD:\\P\r\n");
    DescribedWini wini;
    // A path given by the caller is used directly, so no description is needed.
    wini.loadPreviousInstallationVariables(at("previous.log").c_str());
    EXPECT_EQ(wini.value("INSTALL_DIR"), "D:\\P");

    // Without a path: the installed product's log, from its uninstall entry.
    DescribedWini unnamed;
    // With no path the log is found through the product's name, which this back end does not have.
    EXPECT_EQ(thrownBy([&] { unnamed.loadPreviousInstallationVariables(nullptr); }), "ERROR: Obtaining app name");
    DescribedWini named;
    // The full name given here is also the name of the uninstall entry that is looked up, so the
    // next call fails until that entry is written.
    named.describe(
        "<OstraGroupInstallation><Desc><ProductDesc><Fullname>Ostra Tool</Fullname></ProductDesc></Desc>"
        "</OstraGroupInstallation>");
    EXPECT_EQ(thrownBy([&] { named.loadPreviousInstallationVariables(nullptr); }),
              "ERROR: Obtaining actionlog filename (Ostra Tool)");
    // The log's path is taken from the quoted -uninstall argument of this command, and the other
    // parts of the command must not get in the way.
    ostra_test::putRegistryString(host::RegRoot::LocalMachine, std::string(kUninstallKeyPath) + "\\Ostra Tool",
                                  "UninstallString",
                                  "\"C:\\P\\uninstall.exe\" -uninstall=\"" + at("previous.log") + "\" -uninstallApp=x");
    named.loadPreviousInstallationVariables(nullptr);
    EXPECT_EQ(named.value("INSTALL_DIR"), "D:\\P");

    EXPECT_EQ(thrownBy([&] { wini.loadPreviousInstallationVariables(at("missing.log").c_str()); }),
              "ERROR: Opening action file (" + at("missing.log") + ")");
    // The file is closed also when the reader throws.
    writeNativeFile(at("broken.log"), "NUMVARS\t2\r\n");
    // Counts the open descriptors of this process through /proc, so it depends on Linux. The
    // iterator opens one itself, but it does so in both counts, which leaves the comparison valid.
    const auto openFiles = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto open = openFiles();
    // The log announces two variables and holds none, so the reader throws while the file is open.
    EXPECT_EQ(thrownBy([&] { wini.loadPreviousInstallationVariables(at("broken.log").c_str()); }),
              "ERROR: Encountered EOF before expected number of variables (2)!");
    EXPECT_EQ(openFiles(), open);
}

TEST_F(WiniActionLog, AnUninstallationLoadsTheVariablesOfItsOpenLog) {
    writeNativeFile(logPath_, "C:\\P\\install.xml\r\nC:\\P\\b\r\nNUMVARS\t1\r\nVAR\tINSTALL_DIR\tD:\\P\r\n");
    DescribedWini wini;
    // The test opens this stream and closes it again below; loading the variables must leave it
    // open.
    wini.openActionLog_ = std::fopen(logPath_.c_str(), "rb");
    ASSERT_NE(wini.openActionLog_, nullptr);
    // The position is put at the end, so loading works only if the reader goes back to the start
    // first.
    std::fseek(wini.openActionLog_, 0, SEEK_END);
    EXPECT_EQ(wini.loadActionLogVariables(), 0);
    EXPECT_EQ(wini.value("INSTALL_DIR"), "D:\\P");
    std::fclose(wini.openActionLog_);

    writeNativeFile(logPath_, "C:\\P\\install.xml\r\n");
    wini.openActionLog_ = std::fopen(logPath_.c_str(), "rb");
    // Here the reader's exception does not reach the caller: the call returns -1 and the
    // exception's text becomes the last line of the log.
    EXPECT_EQ(wini.loadActionLogVariables(), -1);
    EXPECT_EQ(wini.log.lastLine(), "ERROR: No variable number found in the provided log file!");
    std::fclose(wini.openActionLog_);
    // Set to null after closing, so the last call meets a missing stream and not one already
    // closed.
    wini.openActionLog_ = nullptr;
    EXPECT_EQ(wini.loadActionLogVariables(), -1);
    EXPECT_EQ(wini.log.lastLine(), "ERROR: Invalid file handle for reading values from log!");
}

}  // namespace
