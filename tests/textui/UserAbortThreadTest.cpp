// Ctrl+C aborts the interactive provider from the console control thread while the main thread
// waits for an answer.
#include <thread>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"
#include "textui/ConsoleUI.h"
#include "textui/User.h"

#include "textui/FakeConsole.h"
#include "textui/InteractiveConsole.h"
#include "textui/PageWalkEngine.h"

namespace {

using ostra_test::FakeConsole;

// Each kind of question is asked twice of one user: first with a second thread aborting it in the
// middle of the read, then again with the abort already standing. Both must give -1, so the abort
// holds for the life of the user and not just for the read it broke off.
TEST(UserAbort, AnAbortFromAnotherThreadEndsTheQuestionWaitingAndEveryLaterOne) {
    GrowableArray<String> options(2);
    ASSERT_TRUE(options.append(String("One")));
    const uint8_t enabled[] = {1};
    char buffer[16] = "x";
    struct Case {
        const char* name;
        std::function<int32_t(User&)> ask;  // the result, with false as -1
        bool string;
    } cases[] = {
        {"line", [&](User& u) { return u.getString("Dir", buffer, sizeof buffer, "C:\\A", "", true) ? 0 : -1; }, true},
        {"hidden", [&](User& u) { return u.getString("Pass", buffer, sizeof buffer, "s3cret", "", false) ? 0 : -1; },
         true},
        {"yes/no", [](User& u) { return u.getYesNo("Go on?", 0, "yes", "no", false, false); }, false},
        {"choice", [&](User& u) { return u.getChoice("Pick", 0, options, enabled); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole console("half an ans");  // no line end: the read waits
        // Otherwise the read would meet the end of the input and the question could end by itself,
        // before the abort.
        console.holdAtEnd(true);
        User user(false, console);
        std::thread control([&] {
            // The abort must find the main thread inside the read; sent earlier, it would test
            // just the flag.
            ASSERT_TRUE(console.waitForReader());
            user.abort();
        });
        const int32_t result = c.ask(user);
        // The join comes before the checks, and before the console and user that the thread refers
        // to are destroyed at the end of the pass.
        control.join();
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(user.aborted());
        EXPECT_TRUE(console.abortCalled());
        EXPECT_FALSE(console.hidden());
        if (c.string) {
            EXPECT_EQ(std::string(buffer), "") << "an aborted answer leaves nothing, not even the value kept";
        }
        // Nothing more is asked.
        EXPECT_EQ(c.ask(user), -1);
        EXPECT_EQ(console.output().find("s3cret"), std::string::npos);
    }
}

TEST(UserAbort, CtrlCAtAQuestionOfTheConsoleAbortsTheInteractiveProvider) {
    ostra_test::PageWalkEngine engine;
    engine.addPage("Welcome");
    ostra_test::InteractiveConsole interactive(engine, 0, "", true);
    FakeConsole& console = interactive.console;
    ConsoleUI& ui = interactive.ui;
    bool confirmed = false;
    // A plain bool is enough for confirmed, since it is read after the join.
    std::thread control([&] {
        ASSERT_TRUE(console.waitForReader());
        confirmed = ui.confirmCancel();
    });
    // A message box with OK and Cancel: the aborted answer is the first.
    const int32_t answer = ui.messageBox("Replace the file?", InstallerUI::kMessageBoxOkCancel);
    control.join();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(ui.inputProvider()->aborted());
    EXPECT_EQ(engine.exitConfirmed.load(), 1) << "confirmed before the answer reaches the engine";
    // The question stays on one line with OK marked as the default, and the line feed that opens
    // the abort text ends that line.
    EXPECT_EQ(console.output(), "\nReplace the file? ([OK] or Cancel): \n[CTRL-C] Aborting installation...\n");
}

}  // namespace
