// The "RunningApps" dialog with the real back end: a program that the test starts holds the
// dialog while it runs, and the dialog lets the user go once it has ended; a TerminateApp entry
// ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/Process.h"
#include "model/InstallExchangeInfo.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;

class DescribedWini : public Wini {
public:
    DescribedWini() : Wini(0, 0, 0) {}

    bool describe(std::string xml) {
        PBufStream stream;
        stream.Attach(xml.data(), static_cast<int32_t>(xml.size()));
        ScopedErrorChain error;
        description_.ParseStreamStrict(error.out(), &stream, PXML::kStrict);
        return !error;
    }
    bool addDialog(const char* name) {
        DialogDesc dialog;
        dialog.set(name, "");
        dialog.tagIndex = description_.FindTag(name, -1);
        return dialogs_.append(dialog);
    }
};

// A program of the machine, started from a copy of a program that waits, under a name of the
// test's own so that other tests' programs are never taken for it; ended on every way out of the
// test, a failed assertion included.
class Probe {
public:
    Probe(const ostra_test::ScopedMachineRoot& machine, const std::string& name) {
        fs::create_directories(machine.path() + "/drive_c/App");
        fs::copy_file(fs::canonical("/bin/sleep"), machine.path() + "/drive_c/App/" + name);
        started_ = host::startProcess({"C:\\App\\" + name, "600"}, {}, process).ok();
    }
    ~Probe() {
        (void)process.terminate(0);
        (void)process.wait();
    }
    bool started() const { return started_; }
    host::Process process;

private:
    bool started_ = false;
};

// The back end on a description of three pages whose second is a RunningApps page with the
// child, entered on its first page.
bool startOnPages(DescribedWini& engine, ostra_test::RecordingUI& ui, const std::string& child) {
    if (!engine.describe("<OstraGroupInstallation><Dialogs><Welcome/><RunningApps>" + child +
                         "</RunningApps><Ready/></Dialogs></OstraGroupInstallation>"))
        return false;
    for (const char* name : {"Welcome", "RunningApps", "Ready"})
        if (!engine.addDialog(name)) return false;
    return engine.StartDialogs(&ui) == 0;
}

TEST(RunningAppsDialogWini, AProgramThatRunsHoldsTheDialogUntilItEnds) {
    ostra_test::ScopedMachineRoot machine;
    DescribedWini engine;
    ostra_test::RecordingUI ui;
    ASSERT_TRUE(startOnPages(engine, ui, "<TestApp Directory=\"C:\\App\">navigationprobe.exe</TestApp>"));
    Probe program(machine, "NavigationProbe.exe");
    ASSERT_TRUE(program.started());

    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    EXPECT_EQ(engine.GetCurrentDialog(), 1) << "the dialog holds while the program runs";
    EXPECT_EQ(engine.GetState(), InstallExchangeInfo::kStateCheckFailed);
    EXPECT_EQ(engine.CheckDialogCondition(&ui), 0);
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), -1) << "entered once more and still held";
    EXPECT_EQ(engine.GetCurrentDialog(), 1);

    ASSERT_TRUE(program.process.terminate(0).ok());
    ASSERT_TRUE(program.process.wait().ok());
    EXPECT_EQ(engine.CheckDialogCondition(&ui), 1);
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    EXPECT_EQ(engine.GetCurrentDialog(), 2);
    EXPECT_EQ(engine.HasErrors(), 0);
}

TEST(RunningAppsDialogWini, ATerminateAppEntryAskedAsAServiceEndsTheProgram) {
    ostra_test::ScopedMachineRoot machine;
    DescribedWini engine;
    ostra_test::CapturedLog log;
    engine.setDebugLog(&log, 1);
    ostra_test::RecordingUI ui;
    ASSERT_TRUE(startOnPages(engine, ui,
                             "<TerminateApp Directory=\"C:\\App\" Service=\"TRUE\">terminationprobe.exe</TerminateApp>"));
    Probe program(machine, "TerminationProbe.exe");
    ASSERT_TRUE(program.started());

    // The program is run with "-stop" first, which this one does not know (it says so and ends
    // with 1); then it is ended.
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    ASSERT_TRUE(program.process.wait(60000).ok()) << "the program still runs";
    uint32_t code = 0;
    ASSERT_TRUE(program.process.exitCode(code).ok());
    EXPECT_EQ(code, 137u) << "killed";
    const std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "WARNING: Wini::stopApp(..): \"C:\\App\\TerminationProbe.exe\" -stop: [Wini::createProcess] "
                        "Created process exit code: 1"),
              lines.end());
    EXPECT_EQ(engine.GetCurrentDialog(), 2);
    EXPECT_EQ(engine.HasErrors(), 0);
}

}  // namespace
