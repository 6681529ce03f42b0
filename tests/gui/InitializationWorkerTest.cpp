// The initialisation worker of the graphical installation, in this program's own toolkit: its
// notification reaches the front end on the GUI thread, a replaced worker's notification is
// ignored, and the front end never goes while its worker still runs. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/event.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/FullInstallerInitializationProcedure.h"
#include "gui/GuiHarness.h"
#include "gui/WxGUI.h"
#include "host/MessageBox.h"
#include "launcher/InstallerRunContext.h"
#include "model_common/CapturedLog.h"

namespace {

std::atomic<int> initializations{0};
std::atomic<bool> released{true};
std::atomic<bool> initializationReturned{false};

void countingInitialization(ErrorChain**, InstallerRunContext&) {
    ++initializations;
    while (!released) std::this_thread::yield();
    // Long enough that a front end which did not wait for its worker is gone before the worker
    // ends; the test waits for nothing here.
    if (initializations == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    initializationReturned = true;
}

class CountingGUI : public WxGUI {
public:
    using WxGUI::WxGUI;
    ~CountingGUI() override { released = true; }
    int32_t startDialogs() override {
        ++wizards;
        onGuiThread = wxThread::IsMain();
        return 0;
    }
    int wizards = 0;
    bool onGuiThread = false;
};

class InitializationWorker : public testing::Test {
protected:
    void SetUp() override {
        initializations = 0;
        released = true;
        initializationReturned = false;
        replaced_ = FullInstallerInitializationProcedure::replaceInitialization(countingInitialization);
        host::setMessageBoxCapture([this](std::string_view caption, std::string_view text) {
            boxes.emplace_back(std::string(caption), std::string(text));
        });
    }
    void TearDown() override {
        host::setMessageBoxCapture(nullptr);
        FullInstallerInitializationProcedure::replaceInitialization(replaced_);
    }

    std::vector<std::pair<std::string, std::string>> boxes;
    ostra_test::CapturedLog log;
    InstallerRunContext context;

private:
    FullInstallerInitializationProcedure::Initialization replaced_ = nullptr;
};

TEST_F(InitializationWorker, StartedTwiceOnlyTheLatestOpensTheWizard) {
    CountingGUI gui(0);
    int notifications = 0;
    auto deliver = [&](wxCommandEvent& event) {
        ++notifications;
        gui.onInitializationFinished(event);
    };
    wxTheApp->Bind(wxEVT_TEXT, deliver, kInitializationDoneId);
    gui.startInitialization(&context, &log);
    gui.startInitialization(&context, &log);
    ASSERT_NE(gui.threadManager(), nullptr);
    ASSERT_NE(gui.initializationProcedure(), nullptr);
    EXPECT_EQ(gui.initializationProcedure()->number(), 2);

    EXPECT_TRUE(ostra_test::settle(10000, [&] { return notifications == 2; }));
    EXPECT_EQ(initializations, 2);
    EXPECT_EQ(gui.wizards, 1);
    EXPECT_TRUE(gui.onGuiThread);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(log.lines().empty());
    wxTheApp->Unbind(wxEVT_TEXT, deliver, kInitializationDoneId);
}

TEST_F(InitializationWorker, TheFrontEndWaitsForAWorkerThatStillRuns) {
    released = false;
    auto* gui = new CountingGUI(0);
    gui->startInitialization(&context, &log);
    while (initializations == 0) std::this_thread::yield();
    // The worker is held until the front end's destruction has begun (the test class lets it
    // go), so the procedure is still in use when the front end goes.
    delete gui;
    EXPECT_TRUE(initializationReturned);
}

}  // namespace
