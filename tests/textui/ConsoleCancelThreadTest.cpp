// Ctrl+C comes on the console control thread, through the engine's exit confirmation, while the
// main thread holds an Automated page, waits at a prompt, or answers fields.
#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Time.h"
#include "model/dialogs/DialogDesc.h"
#include "textui/ConsoleUI.h"

#include "textui/DescribedPages.h"
#include "textui/FakeConsole.h"
#include "textui/InteractiveConsole.h"
#include "textui/PageWalkEngine.h"

namespace {

using ostra_test::DescribedPages;
using ostra_test::FakeConsole;
using ostra_test::InteractiveConsole;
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

// The abort texts of the description; each names a variable, which the control thread expands.
constexpr const char* kAbortTexts =
    "<ProductDesc><AbortMessages><Cancel>Stop [PRODUCT]?</Cancel><AbortInstall>Installing [PRODUCT], wait."
    "</AbortInstall><AbortBusy>Busy with [PRODUCT].</AbortBusy></AbortMessages></ProductDesc>";
constexpr const char* kSkippedTexts =
    "<ProductDesc><AbortMessages><Cancel Skip='1'>Stop?</Cancel><AbortInstall Skip='[PRODUCT] == Product'>Wait."
    "</AbortInstall><AbortBusy Skip='1'>Busy.</AbortBusy></AbortMessages></ProductDesc>";

TEST(ConsoleCancel, CtrlCAtAPromptByRunState) {
    const std::string aborting = "\n[CTRL-C] Aborting installation...\n";
    struct Case {
        const char* name;
        const char* messages;
        int32_t state;
        bool confirmed;
        std::string printed;
    } cases[] = {
        {"ready, no text", "", 0, true, aborting},
        {"installing, no text", "", 1, false, "\n[CTRL-C] The installation is running and can not be aborted!\n"},
        {"check failed, no text", "", 3, true, aborting},
        {"busy, no text", "", 5, false, "\n[CTRL-C] The installer is busy and cannot be interrupted\n"},
        {"ready, a text", kAbortTexts, 0, true, "Stop Product?\n"},
        {"installing, a text", kAbortTexts, 1, false, "Installing Product, wait.\n"},
        {"check failed, a text", kAbortTexts, 3, true, "Stop Product?\n"},
        {"busy, a text", kAbortTexts, 5, false, "Busy with Product.\n"},
        {"ready, skipped", kSkippedTexts, 0, true, ""},
        {"installing, skipped", kSkippedTexts, 1, false, ""},
        {"check failed, skipped", kSkippedTexts, 3, true, ""},
        {"busy, skipped", kSkippedTexts, 5, false, ""},
    };
    uint64_t slowest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DescribedPages engine;
        ASSERT_TRUE(engine.load(std::string(c.messages) + "<Dialogs><Welcome/></Dialogs>"));
        ASSERT_EQ(engine.setVariable("PRODUCT", "Product", "", 0, ""), 0);
        engine.SetState(c.state);
        InteractiveConsole interactive(engine, 0, "", true);
        FakeConsole& console = interactive.console;
        ConsoleUI& ui = interactive.ui;

        std::atomic<uint64_t> pressed{0};
        std::thread control([&] {
            ASSERT_TRUE(console.waitForReader());
            pressed = host::monotonicMilliseconds();
            // What the console control handler does on Ctrl+C.
            (void)engine.ConfirmExit(&ui);
            // A refused Ctrl+C leaves the prompt waiting for its answer.
            if (!c.confirmed) console.type("typed\n");
        });
        char answer[32] = "x";
        const bool answered = ui.inputProvider()->getString("Name", answer, sizeof answer, "", "", true);
        const uint64_t released = host::monotonicMilliseconds();
        control.join();
        EXPECT_EQ(answered, !c.confirmed);
        EXPECT_STREQ(answer, c.confirmed ? "" : "typed");
        EXPECT_EQ(engine.IsExitConfirmed(), c.confirmed ? 1 : 0);
        EXPECT_EQ(ui.inputProvider()->aborted(), c.confirmed);
        EXPECT_EQ(console.output(), "Name:" + c.printed);
        if (c.confirmed) slowest = std::max(slowest, released - pressed.load());
    }
    // Measured at 0 ms; the bound only tells a release from a hang on a loaded machine.
    EXPECT_LT(slowest, 5000u);
}

// The Welcome page, then a page whose prompt waits when Ctrl+C comes, then the copy of the
// files: with or without AutoNext on the prompt's page, the copy never begins.
TEST(ConsoleCancel, CtrlCAtTheLastPromptNeverStartsTheOperationAfterIt) {
    int entries = 0;
    int walks = 0;
    for (const char* special : {"AutoNext", ""}) {
        SCOPED_TRACE(special);
        const std::string dialogs = std::string("<Dialogs><Welcome/><Settings Special='") + special +
                                    "'><Field Type='EditBox' Label='Name'>NAME</Field></Settings>"
                                    "<CopyProgress/><Finish Special='Finish'/></Dialogs>";
        DescribedPages engine;
        ASSERT_TRUE(engine.load(dialogs));
        for (int round = 0; round < 1000; ++round) {
            engine.restart();
            InteractiveConsole interactive(engine, 1, "", true);
            FakeConsole& console = interactive.console;
            ConsoleUI& ui = interactive.ui;
            std::thread control([&] {
                ASSERT_TRUE(console.waitForReader());
                (void)engine.ConfirmExit(&ui);
            });
            const int32_t result = ui.startDialogs();
            ui.endDialogs();
            control.join();
            ++walks;
            if (engine.entered != std::vector<std::string>{"Welcome", "Settings"}) ++entries;
            if (result != ConsoleUI::kWalkCancelled || ui.exitCode() != 1 || !ui.exitCodeSet()) {
                ADD_FAILURE() << "round " << round << ": result " << result << ", exit code " << ui.exitCode();
                break;
            }
        }
    }
    EXPECT_EQ(entries, 0) << "walks that entered another dialog, of " << walks;
}

// The main thread answers the fields of a page, each a new variable, while Ctrl+C comes again
// and again during an operation: each is refused, and its text is made of the variables the
// answers are growing. The answers are typed a few at a time, each batch after one more Ctrl+C,
// so the presses fall among the answers however the two threads are scheduled.
TEST(ConsoleCancel, RefusedCtrlCWhileFieldsAreAnswered) {
    constexpr int kFields = 100;
    constexpr int kBatch = 10;
    std::string fields;
    std::vector<std::string> batches;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kFields; ++i) {
            if (pass == 0) fields += "<Field Type='EditBox' Label='F'>V" + std::to_string(i) + "</Field>";
            if (i % kBatch == 0) batches.emplace_back();
            batches.back() += "a" + std::to_string(i) + "\n";
        }
    }
    DescribedPages engine;
    ASSERT_TRUE(engine.load("<ProductDesc><AbortMessages><AbortInstall Skip='[V50] == x'>[V10] [V99] [PRODUCT]"
                            "</AbortInstall></AbortMessages></ProductDesc><Dialogs><Welcome>" +
                            fields + "</Welcome></Dialogs>"));
    // A read that has used every answer typed so far waits for the next batch.
    InteractiveConsole interactive(engine, 1, "", true);
    ConsoleUI& ui = interactive.ui;
    engine.SetState(InstallExchangeInfo::kStateOperation);

    std::atomic<bool> answered{false};
    std::atomic<int> presses{0};
    std::atomic<int> refusals{0};
    std::thread control([&] {
        size_t typed = 0;
        while (!answered.load()) {
            if (engine.ConfirmExit(&ui) == 0 && engine.IsExitConfirmed() == 0) ++refusals;
            ++presses;
            // Typed whatever the press gave, so that a failing press fails the test, not hangs it.
            if (typed < batches.size()) interactive.console.type(batches[typed++]);
            std::this_thread::yield();
        }
    });
    for (int pass = 0; pass < 2; ++pass) {
        engine.SetState(InstallExchangeInfo::kStateOperation);
        EXPECT_EQ(ui.askDialogFields(0), 0);
        (void)engine.setVariable("PRODUCT", pass == 0 ? "Product" : "Product 2", "", 0, "");
    }
    answered = true;
    control.join();
    EXPECT_GE(presses.load(), static_cast<int>(batches.size()));
    EXPECT_EQ(refusals.load(), presses.load());
    EXPECT_EQ(engine.IsExitConfirmed(), 0);
    EXPECT_FALSE(ui.inputProvider()->aborted());
    EXPECT_EQ(engine.value("V0"), "a0");
    EXPECT_EQ(engine.value("V99"), "a99");
}

}  // namespace
