// The harness itself: what the tests of the graphical front end rely on.
#include "gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "common/ChildTest.h"
#include "common/ScopedMachineRoot.h"
#include "gui/GuiBackEnd.h"
#include "host/Process.h"
#include "host/Time.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::GuiTest;
using ostra_test::settle;

// The DISABLED_ prefix keeps this test out of an ordinary run, where its assertion would abort the
// whole program; the next test starts it by name in a child process. A default-made wxImage holds
// no data, so asking for its width trips the toolkit's check.
TEST(GuiHarnessChild, DISABLED_TripsAToolkitAssertion) {
    wxImage invalid;
    invalid.GetWidth();
}

// The abort takes its whole process down, so it happens in a child whose output goes to files,
// read once the child has ended.
TEST(GuiHarness, AFailedToolkitAssertionEndsTheProgramAtOnce) {
    ostra_test::ScopedMachineRoot scratch;
    std::string errors = scratch.path() + "/stderr.txt";
    host::ProcessOptions options;
    options.output = host::StandardStream::file(scratch.path() + "/stdout.txt", host::StreamOpen::CreateOrTruncate);
    options.error = host::StandardStream::file(errors, host::StreamOpen::CreateOrTruncate);
    host::Process child;
    ASSERT_TRUE(
        host::startProcess(ostra_test::childTestArguments("GuiHarnessChild.DISABLED_TripsAToolkitAssertion"), options,
                           child)
            .ok());
    uint64_t started = host::monotonicMilliseconds();
    // The child is terminated before FAIL, which returns from the test at once and would leave it
    // running.
    if (!child.wait(60000).ok()) {
        child.terminate(1);
        FAIL() << "the program still ran after a minute: the assertion's box is waiting for a person";
    }
    uint32_t code = 0;
    ASSERT_TRUE(child.exitCode(code).ok());
    // 134 is 128 plus 6, the number of SIGABRT.
    EXPECT_EQ(code, 134u) << "aborted";
    EXPECT_LT(host::monotonicMilliseconds() - started, 30000u);
    std::optional<std::string> text = ostra_test::readNativeFile(errors);
    ASSERT_TRUE(text.has_value());
    // The first text is the prefix that abortOnAssertion prints, the second the toolkit's own
    // message; together they tell this abort from one with another cause.
    EXPECT_NE(text->find("toolkit assertion failed: "), std::string::npos) << *text;
    EXPECT_NE(text->find("invalid image"), std::string::npos) << *text;
}

// The numbers that the tests' expected sizes are worked out from: the default GUI font of the
// test display (DejaVu, from fonts-dejavu-core) and the width that the start-up measures.
TEST(GuiHarness, TheTestDisplaysDefaultFontMeasuresTheSentenceAsExpected) {
    wxBitmap bitmap(512, 512);
    // A memory DC needs a valid bitmap selected before it can measure text; the bitmap's size has
    // no part in the result.
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    EXPECT_EQ(dc.GetTextExtent("The quick brown fox jumps over the lazy dog"), wxSize(293, 17));
    EXPECT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetNativeFontInfoUserDesc(), "Sans 10");
}

// GoogleTest does not let TEST and TEST_F share a suite name, and GuiHarness is already used with
// TEST, so the cases that need a frame have their own suite.
class GuiHarnessFrame : public GuiTest {};

TEST_F(GuiHarnessFrame, AScreenshotIsAPngOfTheClientAreaUnderTheBuildDirectory) {
    page->SetBackgroundColour(wxColour(40, 120, 200));
    ASSERT_TRUE(showFrame());
    std::string path = ostra_test::saveScreenshot(*frame, "harness-screenshot");
    ASSERT_FALSE(path.empty());
    const char* build = std::getenv("OSTRA_TEST_BINARY_DIR");
    // Without the variable the exact path is not compared, only the picture behind it.
    if (build != nullptr) {
        EXPECT_EQ(path, std::string(build) + "/gui-shots/harness-screenshot.png");
    }
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(shot.GetSize(), frame->GetClientSize());
}

TEST_F(GuiHarnessFrame, SettleRunsQueuedEventsUntilTheConditionHolds) {
    int handled = 0;
    page->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++handled; });
    wxQueueEvent(page, new wxCommandEvent(wxEVT_BUTTON, 1));
    wxQueueEvent(page, new wxCommandEvent(wxEVT_BUTTON, 2));
    // wxQueueEvent only stores the event, and takes ownership of it, so no handler has run before
    // settle pumps the toolkit.
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(settle(5000, [&] { return handled == 2; }));
    // The 100 ms asked for are raised to kLeastSettleMilliseconds, so this check alone takes at
    // least 20 s.
    uint64_t started = host::monotonicMilliseconds();
    EXPECT_FALSE(settle(100, [] { return false; }));
    EXPECT_GE(host::monotonicMilliseconds() - started, uint64_t(ostra_test::kLeastSettleMilliseconds));
}

TEST_F(GuiHarnessFrame, RealTypingReachesTheFocusedTextControl) {
    wxTextCtrl* text = new wxTextCtrl(page, wxID_ANY, "", wxPoint(10, 10), wxSize(300, 30));
    ASSERT_TRUE(showFrame());
    text->SetFocus();
    // The focus may arrive later than the SetFocus call, and real keys go to whichever window has
    // it, so typing must wait.
    ASSERT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == text; }));
    ostra_test::realType("C:\\Program Files\\App 1");
    EXPECT_TRUE(settle(5000, [&] { return text->GetValue() == "C:\\Program Files\\App 1"; })) << text->GetValue();
}

TEST(GuiHarness, RecordedDesktopCallsAnswerAndPutTheFormerCallsBack) {
    ostra_test::RecordedDesktop outer;
    {
        // While inner lives it stands in front of outer; the end of the block puts outer's calls
        // back.
        ostra_test::RecordedDesktop inner;
        inner.boxAnswers = {wxYES, wxNO};
        inner.chosenDirectory = "/tmp/chosen";
        inner.urlOpens = false;
        inner.now = 1000;
        DesktopCalls& calls = desktopCalls();
        EXPECT_EQ(calls.messageBox("Setup", "Go on?", wxYES_NO), wxYES);
        EXPECT_EQ(calls.messageBox("Setup", "Really?", wxYES_NO | wxICON_WARNING), wxNO);
        // Both queued answers are used up by now, so this box gets wxOK.
        EXPECT_EQ(calls.messageBox("Setup", "Done", wxOK), wxOK);
        EXPECT_EQ(calls.chooseDirectory(nullptr, "Select a directory", "/tmp/start"), "/tmp/chosen");
        EXPECT_FALSE(calls.openUrl("https://example.org/help"));
        DesktopStopwatch stopwatch;
        // The stopwatch was made at 1000 on the recorded clock, so moving it to 1064 gives exactly
        // 64, however long the test really takes.
        inner.now = 1064;
        EXPECT_EQ(stopwatch.elapsed(), 64u);
        // Styles are recorded as numbers: wxYES_NO is 10, and wxICON_WARNING adds 256 to make 266.
        EXPECT_EQ(inner.calls.lines(),
                  (std::vector<std::string>{"messageBox(Setup, Go on?, 10)", "messageBox(Setup, Really?, 266)",
                                            "messageBox(Setup, Done, 4)",
                                            "chooseDirectory(Select a directory, /tmp/start)",
                                            "openUrl(https://example.org/help)"}));
    }
    // Only this call may show in outer's log, which also proves that inner's five calls did not
    // reach it.
    desktopCalls().openUrl("https://example.org/after");
    EXPECT_EQ(outer.calls.lines(), std::vector<std::string>{"openUrl(https://example.org/after)"});
}

TEST(GuiHarness, TheBackEndRecordsTheFrontEndsCallsAndRunsTheEngine) {
    ostra_test::GuiBackEnd engine;
    ostra_test::RecordingUI ui;
    engine.DoButtonAction(&ui, "[X]='4';EvalTriggers");
    // One action gives three lines: the call itself, then the engine's own calls for its two
    // statements, in their order.
    EXPECT_EQ(engine.calls.lines(),
              (std::vector<std::string>{"DoButtonAction([X]='4';EvalTriggers)", "SetVariable(X, 4)",
                                        "EvaluateTriggers(16, -1, -1)"}));
    char value[16] = {};
    EXPECT_GE(engine.GetVariable("X", value, sizeof value), 0);
    EXPECT_STREQ(value, "4");
    engine.SetState(4);
    EXPECT_EQ(engine.GetState(), 4);
    EXPECT_EQ(engine.calls.of("SetState"), std::vector<std::string>{"SetState(4)"});

    // A set answer holds for this argument only; another name still gets the engine's own result.
    engine.answers.set("GetVariableDependencies", "InstallDir", ostra_test::Answer::of(6));
    EXPECT_EQ(engine.GetVariableDependencies("InstallDir", 0, -1), 6);
    EXPECT_EQ(engine.GetVariableDependencies("Other", 0, -1), 0) << "the engine's answer: nothing refers to it";
}

}  // namespace
