// Ctrl+C comes on the console control thread while the main thread holds an Automated page.
#include <future>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Time.h"
#include "model/dialogs/DialogDesc.h"
#include "textui/ConsoleUI.h"

#include "textui/PageWalkEngine.h"

namespace {

using ostra_test::PageWalkEngine;

TEST(ConsoleCancel, CtrlCFromAnotherThreadEndsAnAutomatedHold) {
    PageWalkEngine engine;
    engine.addPage("Welcome");
    engine.addPage("RunningApps", kSpecialAutomated, [] { return 0; });
    engine.addPage("Finish");
    std::promise<void> holding;
    bool told = false;
    engine.onCheck = [&] {
        // The page's first test decides that it is held: the confirmation may come before or
        // during the hold.
        if (!told && engine.checks.size() == 2) {
            told = true;
            holding.set_value();
        }
    };
    ConsoleUI ui(0, 0, 1);
    ui.setInstaller(&engine);
    ASSERT_EQ(ui.selectInputProvider("autoInstall"), 0);

    uint64_t confirmedAt = 0;
    std::future<bool> control = std::async(std::launch::async, [&] {
        holding.get_future().wait();
        // What the engine's exit confirmation does with the front end's answer.
        bool confirmed = ui.confirmCancel();
        confirmedAt = host::monotonicMilliseconds();
        if (confirmed) engine.exitConfirmed = 1;
        return confirmed;
    });
    testing::internal::CaptureStdout();
    int32_t result = ui.startDialogs();
    const uint64_t endedAt = host::monotonicMilliseconds();
    ASSERT_TRUE(control.get());
    ui.endDialogs();
    EXPECT_EQ(result, ConsoleUI::kWalkCancelled) << "the page that still fails is not left";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n[CTRL-C] Aborting installation...\nThe automatic installer has encountered an ERROR!\n");
    // One poll of 100 ms at most; the bound only tells a hang from an end.
    EXPECT_LT(endedAt - confirmedAt, 5000u);
}

}  // namespace
