/*
 * Checks that the action log on disk holds whole lines after each step of its writer, including
 * steps that fail. The tests create a log or open one for appending, write header lines and
 * records, and compare the file's bytes with the expected text while the writer is still open.
 * Offsets reported by record and end are checked against the same text, since takeBack depends on
 * them. Failures are provoked with bad fields, a file size limit run in a child process, and a
 * device that is full.
 */
#include "operations/ActionLogWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ChildTest.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "host/Result.h"
#include "support/errors/ErrorChain.h"

namespace {

using ostra_test::readNativeFile;
using ostra_test::shownChain;

// Gives each test its own machine root and an unopened writer for install.log in it. The member
// order matters: path_ is built from root_, and writer_ is destroyed before the root that holds
// its file.
class ActionLogWriterTest : public ::testing::Test {
protected:
    // A file that cannot be read gives "<missing>", so it is not taken for an empty log.
    std::string contents() const { return readNativeFile(path_).value_or("<missing>"); }
    // A new log with its two header lines.
    void createWithHeader() {
        // A failed ASSERT leaves only this helper and not the calling test, which then goes on and
        // fails at its own checks.
        ScopedErrorChain error;
        writer_.create(error.out(), path_.c_str());
        ASSERT_FALSE(error) << shownChain(error.get());
        writer_.line(error.out(), "C:\\Program Files\\P\\install.xml");
        ASSERT_FALSE(error) << shownChain(error.get());
        // An empty header line is allowed and takes just its CR LF, so the header is 32 + 2 = 34
        // bytes long.
        writer_.line(error.out(), "");
        ASSERT_FALSE(error) << shownChain(error.get());
    }

    ostra_test::ScopedMachineRoot root_;
    const std::string path_ = root_.path() + "/install.log";
    ActionLogWriter writer_;
};

TEST_F(ActionLogWriterTest, EachRecordIsWholeInTheFileWhenRecordReturns) {
    createWithHeader();
    std::string expected = "C:\\Program Files\\P\\install.xml\r\n\r\n";
    ASSERT_EQ(contents(), expected);
    // Makes one record of more than 40000 bytes, to show that a long line also reaches the file
    // whole.
    const std::string longValue(40000, 'v');
    struct Row {
        const char* kind;
        // A TAB precedes each field, so one empty field gives "ENV\t" and no fields give "ENV". A
        // null field is written like an empty one.
        std::vector<const char*> fields;
        std::string line;
    } rows[] = {
        {"NUMVARS", {"1"}, "NUMVARS\t1\r\n"},
        {"VAR", {"EMPTY", ""}, "VAR\tEMPTY\t\r\n"},
        {"DIR", {"2", "C:\\Program Files\\P\\bin\\"}, "DIR\t2\tC:\\Program Files\\P\\bin\\\r\n"},
        {"FILE",
         {"OVER", "C:\\Program Files\\P\\bin\\\xc3\xa9t\xc3\xa9.exe"},
         "FILE\tOVER\tC:\\Program Files\\P\\bin\\\xc3\xa9t\xc3\xa9.exe\r\n"},
        {"ENV", {""}, "ENV\t\r\n"},
        {"ENV", {}, "ENV\r\n"},
        {"MODIFYFILE", {nullptr}, "MODIFYFILE\t\r\n"},
        {"ENV", {"REPLACE", "PATH", longValue.c_str()}, "ENV\tREPLACE\tPATH\t" + longValue + "\r\n"},
        {"REGVAL", {"HKEY_LOCAL_MACHINE", "Software\\P", ""}, "REGVAL\tHKEY_LOCAL_MACHINE\tSoftware\\P\t\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.substr(0, 40));
        ScopedErrorChain error;
        // A value that no record can start at, so the check below fails if record does not set it.
        int64_t start = -1;
        writer_.record(error.out(), row.kind, row.fields.data(), static_cast<int32_t>(row.fields.size()), &start);
        ASSERT_FALSE(error) << shownChain(error.get());
        // A record starts where the file ended before it: the first at 34, and after its 11 bytes
        // the next at 45.
        EXPECT_EQ(start, static_cast<int64_t>(expected.size()));
        expected += row.line;
        // Read back before the next call: nothing waits in a buffer.
        EXPECT_EQ(contents(), expected);
        EXPECT_EQ(writer_.end(), static_cast<int64_t>(expected.size()));
    }
    writer_.close();
    // Closing a second time is allowed and changes nothing.
    writer_.close();
    EXPECT_FALSE(writer_.isOpen());
    EXPECT_EQ(contents(), expected);
}

TEST_F(ActionLogWriterTest, AFieldThatWouldBreakItsLineIsRefusedAndNothingIsWritten) {
    createWithHeader();
    ScopedErrorChain error;
    writer_.record(error.out(), "DIR", {"1", "C:\\P\\"});
    ASSERT_FALSE(error);
    // The refusals below are compared with this text, which already holds one good record, so a
    // damaged or shortened log would show as well.
    const std::string before = contents();
    // A TAB would shift the fields that follow, and a line break would start a new line: the first
    // row's key would leave a second line that reads as a FILE record. The message counts fields
    // from 1 and names the first column as field 1, not the record's kind.
    struct Row {
        std::vector<const char*> fields;
        const char* message;
    } rows[] = {
        {{"HKEY_LOCAL_MACHINE", "Software\\P\r\nFILE\tCREATE\tC:\\Windows\\x.dll", "v"},
         "Field 2 of the REGVAL record holds a line break or a TAB"},
        {{"HKEY_LOCAL_MACHINE", "Software\\P", "line\nfeed"},
         "Field 3 of the REGVAL record holds a line break or a TAB"},
        {{"HKEY_LOCAL_MACHINE\tx", "Software\\P", "v"}, "Field 1 of the REGVAL record holds a line break or a TAB"},
        {{"HKEY_LOCAL_MACHINE", "Software\\P", "cr\r"}, "Field 3 of the REGVAL record holds a line break or a TAB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // An arbitrary mark that has to survive the call, because a refused record must not hand
        // out an offset that takeBack could be given.
        int64_t start = 12345;
        writer_.record(error.out(), "REGVAL", row.fields.data(), static_cast<int32_t>(row.fields.size()), &start);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -1);
        EXPECT_STREQ(error.get()->location, "ActionLogWriter::record");
        EXPECT_STREQ(error.get()->message, row.message);
        EXPECT_EQ(start, 12345) << "no start for a line that was not written";
        EXPECT_EQ(contents(), before);
    }
    // Header lines follow the same rule, though they have no fields to number in the message.
    writer_.line(error.out(), "C:\\a\tb.xml");
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->message, "A header line of the action log holds a line break or a TAB");
    EXPECT_EQ(contents(), before);
    // The writer goes on after a refusal.
    writer_.record(error.out(), "FILE", {"CREATE", "C:\\P\\a.exe"});
    EXPECT_FALSE(error);
    EXPECT_EQ(contents(), before + "FILE\tCREATE\tC:\\P\\a.exe\r\n");
}

TEST_F(ActionLogWriterTest, TakeBackLeavesTheFileByteForByteAsBeforeTheRecord) {
    createWithHeader();
    ScopedErrorChain error;
    writer_.record(error.out(), "NUMVARS", {"0"});
    writer_.record(error.out(), "DIR", {"1", "C:\\P\\"});
    ASSERT_FALSE(error);
    const std::string before = contents();
    int64_t start = 0;
    // The start given here is the only thing takeBack needs: it cuts the file at that offset.
    writer_.record(error.out(), "SHORTCUT", {"CREATE", "C:\\Users\\u\\Desktop\\P.lnk"}, &start);
    ASSERT_FALSE(error);
    writer_.takeBack(error.out(), start);
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(contents(), before);
    // The next record goes where the taken one was.
    writer_.record(error.out(), "FILE", {"CREATE", "C:\\P\\a.exe"}, &start);
    // The end moved back with the cut, so the new record starts at the old length and leaves no
    // gap.
    EXPECT_EQ(start, static_cast<int64_t>(before.size()));
    EXPECT_EQ(contents(), before + "FILE\tCREATE\tC:\\P\\a.exe\r\n");

    // The nearest offsets outside the file on either side. The end is read once, when the list is
    // built, and a refused takeBack leaves the file as it is.
    for (int64_t outside : {int64_t{-1}, writer_.end() + 1}) {
        writer_.takeBack(error.out(), outside);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(std::string(error.get()->message),
                  "No record of the action log starts at " + std::to_string(outside));
    }
    EXPECT_EQ(contents(), before + "FILE\tCREATE\tC:\\P\\a.exe\r\n");
}

TEST_F(ActionLogWriterTest, AppendingGoesAfterTheLastWholeLine) {
    struct Case {
        const char* what;
        std::string log;
        // The part of the log that stays after opening: everything up to and including the last
        // line end. In the long case that is 18 + 11 = 29 bytes, and the 10013 bytes of the
        // unfinished ENV record are dropped. The last line end is then far from the end of the
        // file, so looking at a short tail would not find it.
        std::string kept;
    } cases[] = {
        {"a whole log", "C:\\P\\install.xml\r\nC:\\P\\backup\r\nNUMVARS\t0\r\nDIR\t1\tC:\\P\\\r\n",
         "C:\\P\\install.xml\r\nC:\\P\\backup\r\nNUMVARS\t0\r\nDIR\t1\tC:\\P\\\r\n"},
        {"a record cut off", "C:\\P\\install.xml\r\nC:\\P\\backup\r\nNUMVARS\t0\r\nFILE\tCREATE\tC:\\P\\pa",
         "C:\\P\\install.xml\r\nC:\\P\\backup\r\nNUMVARS\t0\r\n"},
        {"a long record cut off", "C:\\P\\install.xml\r\nNUMVARS\t0\r\nENV\tADD\tPATH\t" + std::string(10000, 'p'),
         "C:\\P\\install.xml\r\nNUMVARS\t0\r\n"},
        {"an empty log", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostra_test::writeNativeFile(path_, c.log);
        ScopedErrorChain error;
        writer_.openForAppend(error.out(), path_.c_str());
        ASSERT_FALSE(error) << shownChain(error.get());
        // The unfinished line is already left out once the log is open, before anything new is
        // written.
        EXPECT_EQ(writer_.end(), static_cast<int64_t>(c.kept.size()));
        int64_t start = -1;
        writer_.record(error.out(), "REGKEY", {"1", "HKEY_CURRENT_USER", "Software\\P"}, &start);
        ASSERT_FALSE(error) << shownChain(error.get());
        EXPECT_EQ(start, static_cast<int64_t>(c.kept.size()));
        EXPECT_EQ(contents(), c.kept + "REGKEY\t1\tHKEY_CURRENT_USER\tSoftware\\P\r\n");
        // The next case writes the same path anew and opens it with the same writer.
        writer_.close();
    }
}

// The child's role: the log it writes, whose size the system limits to 512 bytes.
constexpr const char* kLimitedLogVariable = "OSTRA_TEST_LIMITED_LOG";

// The DISABLED_ prefix keeps this out of an ordinary run; the test below starts it in a process of
// its own, where the size limit does not affect the other tests.
TEST(ActionLogWriterChild, DISABLED_WritesPastTheSizeLimit) {
    const char* path = std::getenv(kLimitedLogVariable);
    // Without the variable there is no log to write, so a run started by hand without it stops
    // here.
    ASSERT_NE(path, nullptr);
    ActionLogWriter writer;
    ScopedErrorChain error;
    writer.create(error.out(), path);
    writer.line(error.out(), "C:\\P\\install.xml");
    writer.record(error.out(), "DIR", {"1", "C:\\P\\"});
    // The two lines take 18 + 13 = 31 bytes, well inside the limit, so an error up to here has
    // another cause.
    ASSERT_FALSE(error) << shownChain(error.get());
    // The system takes the part of the line that fits and then refuses the rest.
    const std::string value(1000, 'p');
    // This line needs 1015 bytes and would end at 1046, so it cannot fit. The writer has to report
    // the error and remove the part that was written.
    writer.record(error.out(), "ENV", {"ADD", "PATH", value.c_str()});
    EXPECT_TRUE(error);
    // These 24 bytes fit only if the part of the ENV line is gone, since the file would otherwise
    // still stand at its limit.
    writer.record(error.out(), "FILE", {"CREATE", "C:\\P\\a.exe"});
    EXPECT_FALSE(error) << shownChain(error.get());
}

TEST_F(ActionLogWriterTest, ARecordThatReachesTheFileInPartIsCutOffAgain) {
    // The limit stops the write with an error instead of the signal that would end the process.
    const std::string command =
        "trap '' XFSZ; ulimit -f 1; " +
        ostra_test::childTestCommand("ActionLogWriterChild.DISABLED_WritesPastTheSizeLimit", kLimitedLogVariable, path_);
    // The shell hands on the child's exit status, so a failed check in the child makes this differ
    // from 0. An ignored signal stays ignored in the programs the shell starts, which is why the
    // trap reaches the child.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The two good records follow each other directly, with nothing left of the ENV line between
    // them.
    EXPECT_EQ(contents(), "C:\\P\\install.xml\r\nDIR\t1\tC:\\P\\\r\nFILE\tCREATE\tC:\\P\\a.exe\r\n");
}

TEST_F(ActionLogWriterTest, OpeningAndWritingFailuresAreTheHostsErrors) {
    ostra_test::writeNativeFile(path_, "C:\\P\\install.xml\r\n");
    ScopedErrorChain error;
    // An existing log is never started anew.
    writer_.create(error.out(), path_.c_str());
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), static_cast<int32_t>(host::kErrorFileExists));
    EXPECT_FALSE(writer_.isOpen());
    EXPECT_EQ(contents(), "C:\\P\\install.xml\r\n");

    // Opening for append needs an existing log and does not create one.
    writer_.openForAppend(error.out(), (root_.path() + "/missing.log").c_str());
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), static_cast<int32_t>(host::kErrorFileNotFound));

    // After two failed openings the writer holds no file, and record reports that as an error
    // instead of dropping the line silently.
    writer_.record(error.out(), "DIR", {"1", "C:\\P\\"});
    ASSERT_TRUE(error) << "nothing is open";
    EXPECT_EQ(error.code(), static_cast<int32_t>(host::kErrorInvalidHandle));

    // A full disk.
    writer_.openForAppend(error.out(), host::acceptHostFile("/dev/full").c_str());
    // Opening the device succeeds and only writing to it fails, so the error below comes from the
    // write.
    ASSERT_FALSE(error) << shownChain(error.get());
    writer_.record(error.out(), "DIR", {"1", "C:\\P\\"});
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), static_cast<int32_t>(host::kErrorDiskFull));
    EXPECT_STREQ(error.get()->location, "ActionLogWriter::record");
    writer_.line(error.out(), "C:\\P\\install.xml");
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), static_cast<int32_t>(host::kErrorDiskFull));
}

// A block of records (the variables) goes to the file as a record does, and its text comes back
// to the caller as it was, written or not.
TEST_F(ActionLogWriterTest, ABlockOfRecordsIsWrittenWholeAndHandedBack) {
    createWithHeader();
    const std::string header = "C:\\Program Files\\P\\install.xml\r\n\r\n";
    const std::string block = "NUMVARS\t2\r\nVAR\tA\t1\r\nVAR\tB\t\r\n";
    // The writer gets this copy, and block stays as the text to compare it with.
    std::string text = block;
    ScopedErrorChain error;
    writer_.records(error.out(), text);
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(text, block);
    // The end moves by the whole block at once: 34 + 28 = 62, which is where the DIR record then
    // goes.
    EXPECT_EQ(writer_.end(), static_cast<int64_t>(header.size() + block.size()));
    writer_.record(error.out(), "DIR", {"1", "C:\\P\\"});
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(contents(), header + block + "DIR\t1\tC:\\P\\\r\n");

    // The writer still has the first log open; opening another file moves it there without a close
    // in between.
    writer_.openForAppend(error.out(), host::acceptHostFile("/dev/full").c_str());
    ASSERT_FALSE(error) << shownChain(error.get());
    writer_.records(error.out(), text);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), static_cast<int32_t>(host::kErrorDiskFull));
    EXPECT_EQ(text, block);
    // A failed write does not move the end, so the next record would not start after bytes that
    // are not there.
    EXPECT_EQ(writer_.end(), 0);
}

}  // namespace
