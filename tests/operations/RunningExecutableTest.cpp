/*
 * Checks the deletion of a program file that may be running, with real files and a real process.
 * The calls share one back end, whose debug log and recording front end show whether a program was
 * asked to stop or waited for.
 */
#include "operations/RunningExecutable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/ScopedMachineRoot.h"
#include "host/Process.h"
#include "operations/windows/Wini.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;

TEST(RunningExecutable, OnlyAProgramFileIsDeletedAndOnlyItsOwnProgramIsAskedToStop) {
    ostra_test::ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    ostra_test::writeNativeFile(c + "/App/notes.txt", "notes");
    // The extension is compared with its case: .EXE is not taken for a program, so the file stays
    // and the call returns false.
    ostra_test::writeNativeFile(c + "/App/setup.EXE", "upper case");
    ostra_test::writeNativeFile(c + "/App/tool.exe", "a program");
    // A program of the same name runs from elsewhere.
    fs::create_directories(c + "/Other");
    // A copy of sleep gives a process that really runs under the name tool.exe, so a match by name
    // alone would find it.
    fs::copy_file(fs::canonical("/bin/sleep"), c + "/Other/tool.exe");
    host::Process other;
    ASSERT_TRUE(host::startProcess({"C:\\Other\\tool.exe", "1000"}, {}, other).ok());

    Wini wini(0, 0, 0);
    ostra_test::CapturedLog log;
    wini.setDebugLog(&log, 1);
    ostra_test::RecordingUI ui;
    EXPECT_FALSE(waitForRunningExecutable(wini, &ui, "C:\\App\\notes.txt", 2000));
    EXPECT_FALSE(waitForRunningExecutable(wini, &ui, "C:\\App\\setup.EXE", 2000));
    EXPECT_TRUE(fs::exists(c + "/App/notes.txt"));
    EXPECT_TRUE(fs::exists(c + "/App/setup.EXE"));

    EXPECT_TRUE(waitForRunningExecutable(wini, &ui, "C:\\App\\tool.exe", 2000));
    EXPECT_FALSE(fs::exists(c + "/App/tool.exe"));
    // The other program was not asked to stop, nor waited for.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("stopApp"), std::string::npos) << line;
    EXPECT_TRUE(ui.calls.of("processEvents").empty());
    // A wait of zero length only looks: the timeout means that the process has not ended.
    EXPECT_EQ(other.wait(0).code, host::kErrorWaitTimeout) << "the other program still runs";
    // Nothing is there to delete any more.
    EXPECT_FALSE(waitForRunningExecutable(wini, &ui, "C:\\App\\tool.exe", 10));

    // The process would otherwise go on for 1000 seconds, from a file inside the throwaway root.
    ASSERT_TRUE(other.terminate(0).ok());
    ASSERT_TRUE(other.wait().ok());
}

}  // namespace
