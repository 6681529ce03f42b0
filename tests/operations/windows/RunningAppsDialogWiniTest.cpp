// The "RunningApps" dialog with the real back end: a program that the test starts holds the
// dialog while it runs, and the dialog lets the user go once it has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/ScopedMachineRoot.h"
#include "host/Process.h"
#include "model/InstallExchangeInfo.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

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

TEST(RunningAppsDialogWini, AProgramThatRunsHoldsTheDialogUntilItEnds) {
    ostra_test::ScopedMachineRoot machine;
    fs::create_directories(machine.path() + "/drive_c/App");
    // A name of this test's own, so that other tests' programs are never taken for it.
    fs::copy_file(fs::canonical("/bin/sleep"), machine.path() + "/drive_c/App/NavigationProbe.exe");

    DescribedWini engine;
    ASSERT_TRUE(engine.describe("<OstraGroupInstallation><Dialogs><Welcome/><RunningApps>"
                                "<TestApp Directory=\"C:\\App\">navigationprobe.exe</TestApp>"
                                "</RunningApps><Ready/></Dialogs></OstraGroupInstallation>"));
    for (const char* name : {"Welcome", "RunningApps", "Ready"}) ASSERT_TRUE(engine.addDialog(name));
    ostra_test::RecordingUI ui;
    ASSERT_EQ(engine.StartDialogs(&ui), 0);

    host::Process program;
    ASSERT_TRUE(host::startProcess({"C:\\App\\NavigationProbe.exe", "600"}, {}, program).ok());
    // Ended on every way out of the test, a failed assertion included.
    struct Stopper {
        host::Process& process;
        ~Stopper() {
            (void)process.terminate(0);
            (void)process.wait();
        }
    } stopper{program};
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    EXPECT_EQ(engine.GetCurrentDialog(), 1) << "the dialog holds while the program runs";
    EXPECT_EQ(engine.GetState(), InstallExchangeInfo::kStateCheckFailed);
    EXPECT_EQ(engine.CheckDialogCondition(&ui), 0);
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), -1) << "entered once more and still held";
    EXPECT_EQ(engine.GetCurrentDialog(), 1);

    ASSERT_TRUE(program.terminate(0).ok());
    ASSERT_TRUE(program.wait().ok());
    EXPECT_EQ(engine.CheckDialogCondition(&ui), 1);
    EXPECT_EQ(engine.ShiftDialogNext(&ui, 1), 0);
    EXPECT_EQ(engine.GetCurrentDialog(), 2);
    EXPECT_EQ(engine.HasErrors(), 0);
}

}  // namespace
