/*
 * Covers three things a program start is made of: its command line, its environment and the files
 * for its streams. The first two are compared as exact text, because blanks, quotes and the order
 * of the entries count. FilePipe works on real files below a throwaway machine root; the test
 * looks at the stream it describes and afterwards at what became of the files.
 */
#include "operations/windows/RunProgram.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "model/Installer.h"
#include "model/InstallerRecords.h"

namespace {

using ostra_test::ScopedEnvironment;
using ostra_test::shownChain;

TEST(RunProgramCommandLine, QuotesTheProgramAndAddsTheArgumentsAsEachRoadWantsThem) {
    struct Case {
        const char* program;
        const char* arguments;
        int32_t flags;
        // The two columns belong to the last argument of runCommandLine, false here and true for a
        // worker; they differ only where the arguments are empty but not null.
        const char* onThisThread;
        const char* onAWorker;
    } cases[] = {
        {"C:\\My Tools\\run.exe", "-a \"b c\"", 0, "\"C:\\My Tools\\run.exe\" -a \"b c\"",
         "\"C:\\My Tools\\run.exe\" -a \"b c\""},
        {"C:\\My Tools\\run.exe", nullptr, 0, "\"C:\\My Tools\\run.exe\"", "\"C:\\My Tools\\run.exe\""},
        // Empty arguments still give their blank on this thread, never on a worker.
        {"C:\\My Tools\\run.exe", "", 0, "\"C:\\My Tools\\run.exe\" ", "\"C:\\My Tools\\run.exe\""},
        {"C:\\My Tools\\run.exe", "-x", Installer::kRunUnquoted, "C:\\My Tools\\run.exe -x",
         "C:\\My Tools\\run.exe -x"},
        {"run.exe", "", Installer::kRunUnquoted | Installer::kRunWait, "run.exe ", "run.exe"},
    };
    for (const Case& c : cases) {
        // Null cannot be added to a std::string, hence the word in its place.
        SCOPED_TRACE(std::string(c.program) + " / " + (c.arguments != nullptr ? c.arguments : "null"));
        EXPECT_EQ(runCommandLine(c.program, c.arguments, c.flags, false), c.onThisThread);
        EXPECT_EQ(runCommandLine(c.program, c.arguments, c.flags, true), c.onAWorker);
    }
}

// A null value leaves the entry's value as constructed, which comes out as "EMPTY=" in the block.
// The function is void because ASSERT_TRUE needs that.
void addEntry(RunProgramDesc& desc, int32_t flags, const char* name, const char* value) {
    RunProgramEnvironment entry;
    entry.flags = flags;
    entry.name.assign(name);
    if (value != nullptr) entry.value.assign(value);
    ASSERT_TRUE(desc.environment.append(entry));
}

TEST(RunProgramEnvironmentBlock, HoldsOnlyTheEntriesInTheirOrderWithTheInstallersValuesWhereAsked) {
    ScopedEnvironment current("OSTRA_RUN_TEST_VALUE", "cur");
    ScopedEnvironment unset("OSTRA_RUN_TEST_UNSET", nullptr);
    using E = RunProgramEnvironment;
    RunProgramDesc desc;
    // B stands before A to show that the block is not sorted; the repeated names below show that
    // entries of one name are not merged either.
    addEntry(desc, 0, "B", "2");
    addEntry(desc, 0, "A", "1");
    // kKeepCurrent wins over kAppend: the entry's own text is dropped and "cur" stays.
    addEntry(desc, E::kKeepCurrent | E::kAppend, "OSTRA_RUN_TEST_VALUE", "ignored");
    // With both flags set the text goes behind the current value, giving "cur+add"; kPrepend alone
    // gives "add+cur".
    addEntry(desc, E::kAppend | E::kPrepend, "OSTRA_RUN_TEST_VALUE", "+add");
    addEntry(desc, E::kPrepend, "OSTRA_RUN_TEST_VALUE", "add+");
    // An unset variable counts as empty: keeping it gives a bare "NAME=", and appending to it
    // gives just the entry's text.
    addEntry(desc, E::kKeepCurrent, "OSTRA_RUN_TEST_UNSET", "ignored");
    addEntry(desc, E::kAppend, "OSTRA_RUN_TEST_UNSET", "alone");
    addEntry(desc, 0, "EMPTY", nullptr);
    std::optional<std::vector<std::string>> environment;
    buildEnvironmentBlock(environment, desc);
    ASSERT_TRUE(environment.has_value());
    EXPECT_EQ(*environment, (std::vector<std::string>{"B=2", "A=1", "OSTRA_RUN_TEST_VALUE=cur",
                                                      "OSTRA_RUN_TEST_VALUE=cur+add", "OSTRA_RUN_TEST_VALUE=add+cur",
                                                      "OSTRA_RUN_TEST_UNSET=", "OSTRA_RUN_TEST_UNSET=alone",
                                                      "EMPTY="}));

    // Without entries the program keeps the installer's environment.
    RunProgramDesc none;
    // The optional still holds the eight entries from above, so this also shows that the call
    // clears an earlier result.
    buildEnvironmentBlock(environment, none);
    EXPECT_FALSE(environment.has_value());
}

TEST(RunProgramFilePipe, OpensAFileAsTheProgramWillHaveIt) {
    ostra_test::ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    ostra_test::writeNativeFile(c + "/in.txt", "input");
    // The old text is there to be lost: opening for writing has to empty an existing file.
    ostra_test::writeNativeFile(c + "/out.txt", "old contents");
    struct Case {
        const char* file;
        bool forReading;
        const char* error;
    } cases[] = {
        {"C:\\in.txt", true, "no error"},
        {"C:\\out.txt", false, "no error"},
        {"C:\\new.txt", false, "no error"},
        {"C:\\missing.txt", true, "2 Failed to open file pipe"},
        {"C:\\no such dir\\out.txt", false, "3 Failed to open file pipe"},
        {nullptr, true, "3 Failed to open file pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "null");
        FilePipe pipe;
        ScopedErrorChain error;
        pipe.init(error.out(), c.file, c.forReading);
        EXPECT_EQ(shownChain(error.get()), c.error);
        EXPECT_EQ(pipe.opened(), !error);
        if (error) {
            EXPECT_STREQ(error.get()->location, "FilePipe::init");
            // After a failure the stream is still Inherit, so a pipe that did not open names no
            // file.
            EXPECT_EQ(pipe.stream().kind, host::StandardStream::Kind::Inherit);
            continue;
        }
        // The stream keeps the path as the caller gave it, with its drive letter, not the native
        // one.
        EXPECT_EQ(pipe.stream().path, c.file);
        EXPECT_EQ(pipe.stream().open, c.forReading ? host::StreamOpen::ReadExisting : host::StreamOpen::CreateOrTruncate);
    }
    // No program was started, so the emptied out.txt and the new new.txt are the work of the pipe
    // alone, while the file opened for reading keeps its text.
    EXPECT_EQ(ostra_test::readNativeFile(c + "/in.txt"), std::optional<std::string>("input"));
    EXPECT_EQ(ostra_test::readNativeFile(c + "/out.txt"), std::optional<std::string>(""));
    EXPECT_EQ(ostra_test::readNativeFile(c + "/new.txt"), std::optional<std::string>(""));
}

}  // namespace
