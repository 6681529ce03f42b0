/*
 * Drives ConsoleUI without a terminal or a user and compares what it prints, returns and asks for
 * with fixed expectations. Output is caught by capturing stdout or, after setConsoleIO, read from
 * a FakeConsole. On the other side stand a scripted engine given to setInstaller, which supplies
 * pages, conditions and run state, and a ScriptedProvider that gives the answers and records the
 * calls made to it. The last constructor argument is the quiet flag, and many tests set it so that
 * only the lines that must get through remain. The walk tests choose a provider first, then call
 * startDialogs, then endDialogs, which reports how the walk ended.
 */
#include "textui/ConsoleUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Time.h"
#include "model/dialogs/DialogDesc.h"
#include "support/tutils/console/ConsolePrint.h"
#include "textui/Automated.h"

#include "common/ScopedEnvironment.h"
#include "model_common/DescribedBackEnd.h"
#include "textui/FakeConsole.h"
#include "textui/PageWalkEngine.h"
#include "textui/ScriptedProvider.h"

namespace {

using ostra_test::DescribedBackEnd;
using ostra_test::FakeConsole;
using ostra_test::PageWalkEngine;
using ostra_test::ScopedEnvironment;
using ostra_test::ScriptedConsole;
using ostra_test::ScriptedProvider;

// What showMessage printed, with the colour switch read afresh from the variable's value.
std::string shownMessage(const char* colourValue, const char* text, const char* title, int32_t kind,
                         int32_t flags) {
    ScopedEnvironment colour("OSTRA_INSTALLER_COLOR_OUTPUT", colourValue);
    // The switch keeps the value of its first read, so one cached by an earlier call must be
    // dropped after the variable is set and before anything is printed. Without this the "0" run
    // of a case would still print in colour after the unset run.
    ConsoleUI::resetColourSwitch();
    resetColouredPrintState();
    ConsoleUI ui(0, 0, 0);
    testing::internal::CaptureStdout();
    ui.showMessage(text, title, kind, flags);
    std::string printed = testing::internal::GetCapturedStdout();
    // The value read here must not stay cached either, or a later test that prints a message would
    // inherit this call's colour setting.
    ConsoleUI::resetColourSwitch();
    resetColouredPrintState();
    return printed;
}

// Each row is printed twice, once with the variable unset (a null value) and once with it "0", so
// the coloured and the plain form of one message are checked side by side.
TEST(ConsoleUI, ShowMessageTitlesAndColours) {
    struct Case {
        const char* text;
        const char* title;
        // 0, 1 and 2 choose the default title and its colour: green information, yellow warning,
        // red error. Any other kind has no default title, so 7 prints the bare text, and a title
        // of its own gets only the reset code in place of a colour.
        int32_t kind;
        // 1 leaves out the default title only: "Untitled." loses its error heading, while "Setup"
        // is still printed with the same flag. An empty title counts as none, as the warning row
        // shows.
        int32_t flags;
        const char* coloured;  // with OSTRA_INSTALLER_COLOR_OUTPUT unset, less the print's closing reset
        const char* plain;     // with it 0
    } cases[] = {
        {"Done.", nullptr, 0, 0, "\x1b[0;32m[Ostra Group Installer Information]\x1b[0m\nDone.\n",
         "[Ostra Group Installer Information]\nDone.\n"},
        {"Careful.", "", 1, 0, "\x1b[0;33m[Ostra Group Installer Warning]\x1b[0m\nCareful.\n",
         "[Ostra Group Installer Warning]\nCareful.\n"},
        {"Failed.", nullptr, 2, 0, "\x1b[0;31m[Ostra Group Installer Error]\x1b[0m\nFailed.\n",
         "[Ostra Group Installer Error]\nFailed.\n"},
        {"Own title.", "Setup", 2, 0, "\x1b[0;31m[Setup]\x1b[0m\nOwn title.\n", "[Setup]\nOwn title.\n"},
        {"Own title, untitled flag.", "Setup", 0, 1, "\x1b[0;32m[Setup]\x1b[0m\nOwn title, untitled flag.\n",
         "[Setup]\nOwn title, untitled flag.\n"},
        {"Untitled.", nullptr, 2, 1, "Untitled.\n", "Untitled.\n"},
        {"Other kind.", nullptr, 7, 0, "Other kind.\n", "Other kind.\n"},
        {"Other kind, own title.", "T", 7, 0, "\x1b[0m[T]\x1b[0m\nOther kind, own title.\n",
         "[T]\nOther kind, own title.\n"},
        {"", "Setup", 0, 0, "", ""},
        {nullptr, "Setup", 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        // A coloured print puts the console's colours back at its end.
        const bool printed = c.text != nullptr && c.text[0] != '\0';
        // The closing reset follows every text that is printed, even one without a coloured title:
        // "Untitled." comes out as its line and then the reset code. A null or empty text prints
        // nothing at all, not even the reset.
        EXPECT_EQ(shownMessage(nullptr, c.text, c.title, c.kind, c.flags),
                  std::string(c.coloured) + (printed ? "\x1b[0m" : ""));
        // With colour off the closing reset must be gone too, so the plain text is compared whole.
        EXPECT_EQ(shownMessage("0", c.text, c.title, c.kind, c.flags), c.plain);
    }
    // Only an integer 0 turns colour off.
    EXPECT_EQ(shownMessage("no", "X", nullptr, 2, 0), "\x1b[0;31m[Ostra Group Installer Error]\x1b[0m\nX\n\x1b[0m");
}

TEST(ConsoleUI, ColourSwitchIsReadOnceForTheProcess) {
    ScopedEnvironment colour("OSTRA_INSTALLER_COLOR_OUTPUT", "0");
    ConsoleUI::resetColourSwitch();
    resetColouredPrintState();
    ConsoleUI ui(0, 0, 0);
    testing::internal::CaptureStdout();
    ui.showMessage("first", nullptr, 0, 0);
    // The variable disappears between the two messages. If the switch were read for each message,
    // the second title would turn green, because unset means coloured; the expected text has both
    // plain.
    host::unsetEnv("OSTRA_INSTALLER_COLOR_OUTPUT");
    ui.showMessage("second", nullptr, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Ostra Group Installer Information]\nfirst\n[Ostra Group Installer Information]\nsecond\n");
    ConsoleUI::resetColourSwitch();
    resetColouredPrintState();
}

TEST(ConsoleUI, AppendLogPrintsUnlessQuiet) {
    for (int32_t quiet : {0, 1}) {
        ConsoleUI ui(0, 0, quiet);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui.appendLog("a line", false), 0);
        EXPECT_EQ(ui.appendLog("flushed", true), 0);
        // A null line is accepted and adds nothing, not even a line feed, whether quiet or not.
        EXPECT_EQ(ui.appendLog(nullptr, true), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), quiet != 0 ? "" : "a line\nflushed\n");
    }
}

// Types 0 and 2 ask a question with different button texts and default arguments, type 1 only
// shows the text and gives 0, and an unknown type gives 1 without a call to the provider.
TEST(ConsoleUI, MessageBoxAsksTheProvider) {
    struct Case {
        const char* text;
        int32_t type;
        int32_t quiet;
        // For the two asking types, answer 1 becomes result 0, while 0 and -1 both become 1. The
        // answer is set to 1 in the quiet, empty and null rows as well, where it must have no
        // influence: quiet gives 1, a missing text gives 0.
        int32_t answer;
        int32_t result;
        const char* call;  // the provider's call, or ""
    } cases[] = {
        {"Go on?", 0, 0, 0, 1, "getYesNo(Go on?, 0, OK, Cancel, true, true)"},
        {"Go on?", 0, 0, 1, 0, "getYesNo(Go on?, 0, OK, Cancel, true, true)"},
        {"Go on?", 0, 0, -1, 1, "getYesNo(Go on?, 0, OK, Cancel, true, true)"},
        {"Note this.", 1, 0, 0, 0, "showMessage(Note this.)"},
        {"Remove?", 2, 0, 0, 1, "getYesNo(Remove?, 0, yes, no, false, false)"},
        {"Remove?", 2, 0, 1, 0, "getYesNo(Remove?, 0, yes, no, false, false)"},
        {"Remove?", 2, 0, -1, 1, "getYesNo(Remove?, 0, yes, no, false, false)"},
        {"Other type", 9, 0, 0, 1, ""},
        {"Go on?", 0, 1, 1, 1, ""},
        {"", 0, 0, 1, 0, ""},
        {nullptr, 2, 0, 1, 0, ""},
    };
    for (const Case& c : cases) {
        // The null row needs its own text here, since building a std::string from a null pointer
        // is undefined.
        SCOPED_TRACE(std::string(c.text != nullptr ? c.text : "(null)") + " type " + std::to_string(c.type));
        ScriptedConsole ui(0, c.quiet);
        ScriptedProvider& provider = ui.script();
        provider.answer = c.answer;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui.messageBox(c.text, c.type), c.result);
        // The line feed depends on the text and the quiet flag, not on the type: type 9 prints it
        // although no provider call follows.
        const bool asked = c.text != nullptr && c.text[0] != '\0' && c.quiet == 0;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), asked ? "\n" : "");
        // An empty call text means an empty list. A list holding "" would instead demand one call
        // recorded as an empty line.
        EXPECT_EQ(provider.calls.lines(), *c.call != '\0' ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
}

// States 0 and 3 let the run be cancelled, 1 and 5 refuse. The description can change what is
// printed but not that decision.
TEST(ConsoleUI, ConfirmCancelByRunState) {
    // The Cancel text replaces the plain line in the states that allow a cancel. Skip="1" silences
    // the refusal even where a text is given: "Wait for it." never appears in state 1, and the
    // cancel is still refused.
    constexpr const char* kMessages =
        "<OstraGroupInstallation><ProductDesc><AbortMessages>"
        "<Cancel>Really stop?</Cancel><AbortInstall Skip=\"1\">Wait for it.</AbortInstall>"
        "<AbortBusy Skip=\"1\"/></AbortMessages></ProductDesc></OstraGroupInstallation>";
    struct Case {
        const char* name;
        bool messages;  // the description has the abort texts above
        int32_t state;
        bool confirmed;
        const char* printed;
    } cases[] = {
        {"ready", false, 0, true, "\n[CTRL-C] Aborting installation...\n"},
        {"installing", false, 1, false, "\n[CTRL-C] The installation is running and can not be aborted!\n"},
        {"check failed", false, 3, true, "\n[CTRL-C] Aborting installation...\n"},
        {"busy", false, 5, false, "\n[CTRL-C] The installer is busy and cannot be interrupted\n"},
        {"an abort text", true, 0, true, "Really stop?\n"},
        {"an abort text in state 3", true, 3, true, "Really stop?\n"},
        {"skip while installing", true, 1, false, ""},
        {"skip while busy", true, 5, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DescribedBackEnd engine;
        engine.answerConditions();
        if (c.messages) {
            ASSERT_TRUE(engine.describe(kMessages));
        }
        engine.SetState(c.state);
        // Quiet is on, so the expected lines also show that an answer to CTRL-C gets through in
        // quiet mode.
        ScriptedConsole ui(0, 1);
        ui.setInstaller(&engine);
        ScriptedProvider& provider = ui.script();
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui.confirmCancel(), c.confirmed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // The provider is told to abort once when the cancel is confirmed and not at all when it
        // is refused; otherwise a refused CTRL-C would still break off its input.
        EXPECT_EQ(provider.aborts.load(), c.confirmed ? 1 : 0);
    }
    // Without an engine nothing is asked.
    ScriptedConsole withoutEngine(0, 1);
    ScriptedProvider& provider = withoutEngine.script();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(withoutEngine.confirmCancel());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(provider.aborts.load(), 0);
}

// Before the input provider is chosen the run is still starting: the engine's abort texts are
// not read (the main thread is reading them in), the plain line is printed, and the start-up
// ends at its next step; an operation's state still refuses.
TEST(ConsoleUI, ConfirmCancelDuringTheStartUp) {
    struct Case {
        int32_t state;
        bool confirmed;
        const char* printed;
    } cases[] = {
        {0, true, "\n[CTRL-C] Aborting installation...\n"},
        {1, false, "\n[CTRL-C] The installation is running and can not be aborted!\n"},
    };
    for (const Case& c : cases) {
        DescribedBackEnd engine;
        engine.answerConditions();
        // The Cancel text is there so that it can be ignored: in ConfirmCancelByRunState a text
        // like this is printed in state 0, so the plain line expected here shows that it was not
        // read.
        ASSERT_TRUE(engine.describe("<OstraGroupInstallation><ProductDesc><AbortMessages><Cancel>Really stop?"
                                    "</Cancel></AbortMessages></ProductDesc></OstraGroupInstallation>"));
        engine.SetState(c.state);
        // A plain ConsoleUI on which selectInputProvider is not called stays in the start-up state
        // that this test is about.
        ConsoleUI starting(0, 0, 1);
        starting.setInstaller(&engine);
        testing::internal::CaptureStdout();
        EXPECT_EQ(starting.confirmCancel(), c.confirmed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST(ConsoleUI, WalksThePagesToFinishAndReportsSuccess) {
    PageWalkEngine engine;
    engine.addPage("Welcome");
    engine.addPage("Options", 0, [] { return 1; });
    engine.addPage("Finish");
    ConsoleUI ui(0, 0, 1);
    ui.setInstaller(&engine);
    ASSERT_EQ(ui.selectInputProvider("autoInstall"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ui.startDialogs(), 0);
    ui.endDialogs();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Automatic installation was successful!\n");
    // A move is recorded under the page being left, so three pages make two moves, and Finish,
    // where the walk ends, makes none.
    EXPECT_EQ(engine.calls.lines(), (std::vector<std::string>{"StartDialogs()", "ShiftDialogNext(Welcome, 1)",
                                                               "ShiftDialogNext(Options, 1)"}));
}

// No walk is run here, so the outcome comes from the engine alone: either an error count or a
// confirmed exit is enough to turn the provider's finish call into an error.
TEST(ConsoleUI, EndDialogsReportsErrors) {
    struct Case {
        int32_t errors;
        int32_t exitConfirmed;
        bool error;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}};
    for (const Case& c : cases) {
        PageWalkEngine engine;
        engine.errors = c.errors;
        engine.exitConfirmed = c.exitConfirmed;
        ScriptedConsole ui(0, 1);
        ui.setInstaller(&engine);
        ScriptedProvider& provider = ui.script();
        ui.endDialogs();
        EXPECT_EQ(provider.calls.lines(), std::vector<std::string>{c.error ? "finish(true)" : "finish(false)"});
    }
    // Not quiet: the progress line is wiped first.
    ConsoleUI ui(0, 0, 0);
    testing::internal::CaptureStdout();
    ui.endDialogs();
    // The old line is overwritten with 78 blanks between two carriage returns, and then the line
    // is ended. No engine or provider is set, so nothing follows it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r" + std::string(78, ' ') + "\r\n");
}

// A text of the page, as the dialog reader makes it.
DialogControlDesc textControl(const char* text) {
    DialogControlDesc control;
    control.type = kControlText;
    // The fatal ASSERT form returns without a value and does not compile in a function that
    // returns one, so a failure here is recorded and the test goes on.
    EXPECT_TRUE(control.set("", "", "", text));
    return control;
}

TEST(ConsoleUI, AnAutomatedPageIsHeldUntilItsConditionHolds) {
    // Held: the move waits for the condition that turns true after about 300 ms. Quiet, only
    // the page with a condition prints its text.
    PageWalkEngine engine;
    // The condition captures this by reference and reads the value set just before the walk
    // starts. With 0 the time would count from the clock's own origin, and the page might never be
    // held.
    uint64_t start = 0;
    // The texts of Welcome and Finish are there to be missing from the output: neither page has a
    // condition, so in quiet mode only the held page prints.
    ASSERT_TRUE(engine.addPage("Welcome").controls.append(textControl("Welcome")));
    ASSERT_TRUE(engine
                    .addPage("RunningApps", kSpecialAutomated,
                             [&start] { return host::monotonicMilliseconds() - start >= 300 ? 1 : 0; })
                    .controls.append(textControl("Close Probe.exe")));
    ASSERT_TRUE(engine.addPage("Finish").controls.append(textControl("Done")));
    ConsoleUI ui(0, 0, 1);
    ui.setInstaller(&engine);
    ASSERT_EQ(ui.selectInputProvider("autoInstall"), 0);
    start = host::monotonicMilliseconds();
    testing::internal::CaptureStdout();
    EXPECT_EQ(ui.startDialogs(), 0);
    // The text appears once, however often the condition is tested during the hold.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Close Probe.exe\n");
    EXPECT_GE(host::monotonicMilliseconds() - start, 300u);
    // The first test decides that the page is held, then one test every 100 ms until it holds.
    ASSERT_GE(engine.checks.size(), 4u);
    EXPECT_EQ(engine.calls.of("ShiftDialogNext").size(), 2u) << "the page is left once it holds";

    // A page that is not flagged Automated, or has no condition, is not held.
    PageWalkEngine notHeld;
    notHeld.addPage("Welcome");
    notHeld.addPage("Check", 0, [] { return 0; });
    notHeld.addPage("Finish");
    ui.setInstaller(&notHeld);
    // The same ConsoleUI walks a second engine, with the provider chosen earlier. The failing
    // condition now refuses the move at once, and Finish is never reached or tested.
    EXPECT_EQ(ui.startDialogs(), -1);
    EXPECT_EQ(notHeld.checks, (std::vector<std::string>{"Welcome", "Check"})) << "one test per page, no hold";
}

TEST(ConsoleUI, AConfirmedExitEndsTheHold) {
    // The exit is confirmed while the page is held, between two tests of its condition: the
    // hold ends at the next test, the page that still fails is not left, and the walk ends
    // cancelled.
    PageWalkEngine engine;
    engine.addPage("Welcome");
    engine.addPage("RunningApps", kSpecialAutomated, [] { return 0; });
    engine.addPage("Finish");
    engine.onCheck = [&engine] {
        // Welcome's single test counts as well, so with three entries RunningApps has been tested
        // twice and is surely being held when the exit is confirmed.
        if (engine.checks.size() == 3) engine.exitConfirmed = 1;
    };
    ConsoleUI ui(0, 0, 1);
    ui.setInstaller(&engine);
    ASSERT_EQ(ui.selectInputProvider("autoInstall"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ui.startDialogs(), ConsoleUI::kWalkCancelled);
    ui.endDialogs();
    // The engine has no errors; the confirmed exit alone makes the closing report an error.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The automatic installer has encountered an ERROR!\n");
    EXPECT_EQ(engine.checks.size(), 4u) << "no test of the condition after the one that saw the confirmation";
    EXPECT_EQ(engine.calls.of("ShiftDialogNext"), (std::vector<std::string>{"ShiftDialogNext(Welcome, 1)"}));
}

TEST(ConsoleUI, AnExitConfirmedWhileEnteringTheFirstDialogEndsAtOnce) {
    PageWalkEngine engine;
    engine.addPage("Welcome");
    engine.addPage("Finish");
    // Set before the walk starts, so StartDialogs is still called but no page is left after it.
    engine.exitConfirmed = 1;
    ConsoleUI ui(0, 0, 1);
    ui.setInstaller(&engine);
    EXPECT_EQ(ui.startDialogs(), ConsoleUI::kWalkCancelled);
    EXPECT_EQ(engine.calls.lines(), std::vector<std::string>{"StartDialogs()"});
    ConsoleUI withoutEngine(0, 0, 1);
    EXPECT_EQ(withoutEngine.startDialogs(), -1);
}

// How a walk ends decides what the provider reports and what the run's exit code becomes: only
// a walk that reached a Finish page without errors is a success.
TEST(ConsoleUI, OnlyAWalkToItsFinishWithoutErrorsSucceeds) {
    struct Case {
        const char* name;
        std::vector<const char*> pages;  // "Check" refuses the move, "Finish" ends the walk
        int32_t result;
        const char* reported;
    } cases[] = {
        {"to its Finish", {"Welcome", "Finish"}, 0, "Automatic installation was successful!\n"},
        {"off its last dialog", {"Welcome", "Last"}, ConsoleUI::kWalkFailed,
         "The automatic installer has encountered an ERROR!\n"},
        {"a refused move", {"Welcome", "Check", "Finish"}, -1, "The automatic installer has encountered an ERROR!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageWalkEngine engine;
        // Nothing sets the engine's errors or confirms an exit in these rows, so endDialogs can
        // only take its ERROR line from how the walk before it ended.
        for (const char* page : c.pages) {
            if (std::string(page) == "Check")
                engine.addPage(page, 0, [] { return 0; });
            else
                engine.addPage(page);
        }
        ConsoleUI ui(0, 0, 1);
        ui.setInstaller(&engine);
        ASSERT_EQ(ui.selectInputProvider("autoInstall"), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui.startDialogs(), c.result);
        ui.endDialogs();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.reported);
    }
}

// In quiet mode a page that holds or refuses the move still says why, once: the lines it
// logged when it was entered.
TEST(ConsoleUI, AQuietPageThatStopsTheWalkPrintsItsLinesOnce) {
    // Both rows use a condition that never holds. The Automated flag makes the page wait until the
    // exit is confirmed, and without the flag the move is refused straight away.
    struct Case {
        int32_t flags;
        int32_t result;
    } cases[] = {{kSpecialAutomated, ConsoleUI::kWalkCancelled}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PageWalkEngine engine;
        ConsoleUI ui(0, 0, 1);
        engine.addPage("Welcome");
        engine.addPage("RunningApps", c.flags, [] { return 0; });
        engine.addPage("Finish");
        // Entering the page (and entering it again when its move is refused) logs as a
        // running-programs check does.
        engine.onShift = [&] {
            ui.appendLog("an earlier page's line", true);
            // Drops the line logged just before it. If the log were not cleared, "an earlier
            // page's line" would show up in the expected output.
            ui.clearLog();
            ui.appendLog("Probe.exe", false);
            ui.appendLog(nullptr, true);
            ui.appendLog("The installation can not continue.", true);
        };
        engine.onCheck = [&] {
            // Ends the hold of the flagged row, which would otherwise wait forever. The unflagged
            // row stops at its first refusal, before there are four tests.
            if (engine.checks.size() == 4) engine.exitConfirmed = 1;
        };
        ui.setInstaller(&engine);
        ASSERT_EQ(ui.selectInputProvider("autoInstall"), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui.startDialogs(), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Probe.exe\nThe installation can not continue.\n");
    }
}

TEST(ConsoleUI, TheOtherOperationsDoNothing) {
    // Quiet is off, so the empty output at the end is the operations' own silence and not the
    // flag's doing. setProgress prints nothing here, where no progress line was begun.
    ConsoleUI ui(0, 0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ui.isGraphical(), 0);
    EXPECT_STREQ(ui.getName(), "ConsoleUI");
    EXPECT_EQ(ui.refreshDialog(0, -1, 31, true), 0);
    ui.windowCommand(InstallerUI::kWindowShow);
    EXPECT_EQ(ui.showSubDialog(0, -1), 0) << "nothing to show without an engine";
    EXPECT_EQ(ui.setProgress(40), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// One trailing line feed is taken off, the rest is kept for statusText, and one line feed is added
// when printing: "a\n\n" is kept as "a\n" and printed as "a\n\n" again.
TEST(ConsoleUI, StatusLinesPrintUnlessQuietOrWhileTheProgressLineIsOn) {
    const std::string longText(400, 'x');
    struct Case {
        const char* name;
        int32_t quiet;
        bool progress;
        std::string text;
        std::string printed;
        // What statusText gives back. It is kept even when the progress line stops the printing,
        // but quiet keeps nothing.
        std::string kept;
    } cases[] = {
        {"one line feed goes", 0, false, "a\n", "a\n", "a"},
        {"a line feed is added", 0, false, "a", "a\n", "a"},
        {"only one line feed goes", 0, false, "a\n\n", "a\n\n", "a\n"},
        {"cut to 303 bytes", 0, false, longText, std::string(303, 'x') + "\n", std::string(303, 'x')},
        {"quiet", 1, false, "a\n", "", ""},
        {"the progress line is on", 0, true, "a\n", "", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConsole console;
        ConsoleUI ui(0, 0, c.quiet);
        ui.setConsoleIO(console);
        if (c.progress) {
            EXPECT_EQ(ui.beginProgress(), 0);
        }
        EXPECT_EQ(ui.setStatusText(c.text.c_str()), 0);
        EXPECT_EQ(console.output(), c.printed);
        EXPECT_EQ(ui.statusText(), c.kept);
        EXPECT_EQ(console.unflushedReads(), 0);
        // A printed status line is flushed exactly once, and a suppressed one causes no flush.
        EXPECT_EQ(console.flushes(), c.printed.empty() ? 0 : 1);
    }
    // The end of the progress line blanks it and prints the status lines again.
    FakeConsole console;
    ConsoleUI ui(0, 0, 0);
    ui.setConsoleIO(console);
    EXPECT_EQ(ui.beginProgress(), 0);
    EXPECT_TRUE(ui.progressLineOn());
    EXPECT_EQ(ui.setStatusText("Copying"), 0);
    EXPECT_EQ(ui.appendLog("Create C:\\App\\a.txt", false), 0);
    EXPECT_EQ(ui.endProgress(), 0);
    EXPECT_FALSE(ui.progressLineOn());
    EXPECT_EQ(ui.setStatusText("Done"), 0);
    // The log line gets through while the progress line is on, but "Copying" does not, and it is
    // not printed afterwards either. "Done" comes after the wipe, on a fresh line.
    EXPECT_EQ(console.output(), "Create C:\\App\\a.txt\n\r" + std::string(78, ' ') + "\r\nDone\n");
}

}  // namespace
