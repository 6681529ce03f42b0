// The harness of the graphical front end's tests.
//
// Running. tests/gui/*Test.cpp make the program ostra_gui_tests (a source that includes thread
// headers goes to ostra_gui_thread_tests, which the ThreadSanitizer step runs too); the other
// sources here are the harness, linked into both. Each program is one CTest entry, run by
// tests/gui/on-display.sh on a display of its own (Xvfb, 1280 x 1024 x 24) with the environment
// the toolkit needs and the leak suppressions of tests/gui/lsan.supp. One case by hand:
//     tests/gui/on-display.sh build/asan/tests/ostra_gui_tests --gtest_filter='CustomControl*'
// Programs that send real input must never share a display.
//
// The main (GuiTestMain.cpp) starts the toolkit without its event loop; a failed toolkit
// assertion prints itself and aborts (exit 134), since the modal box it would open hangs the
// run. The desktop calls (gui/DesktopCalls.h) fail the test unless a test installs its own:
// RecordedDesktop records them and answers, so no modal window ever opens.
//
// Engine. GuiBackEnd.h is a back end over a description given as XML text (so pages are
// written as a description) that records the front end's calls into the engine.
//
// Events. Most tests make an event and hand it to the window (sendMouse, sendKey, sendFocus);
// what a window queues (wxQueueEvent, AddPendingEvent) runs only when the test pumps the
// toolkit: settle(ms, holds) yields and sleeps 10 ms until the condition holds or the time is
// up (at least kLeastSettleMilliseconds, since a loaded machine is slow). The keyboard focus and
// real input (realClick and the like, through XTest) need a shown frame (showFrame, or
// showWindow for a window the test made), whose first ~300 ms lose input; after SetFocus or real
// input, settle until the window shows its effect. Idle events come with every settle.
//
// Pixels. drawnImage paints into a memory bitmap of a given size (a control's creationSize) and
// gives the picture; test text only as "pixels of the text colour inside the label box"
// (countPixels), never by the bytes of glyphs. saveScreenshot writes a shown window's client area
// as a PNG under <build>/gui-shots/ for a person to look at; never compare it (a covered window
// comes out black).
//
// Scale. guiScale is 1.0 unless a test sets it; GuiTest puts it back after each test. Under
// Xvfb with DejaVu fonts the default GUI font is "Sans 10", and the start-up measures 293/237:
// a row that uses an example worked out at 1.0 sets 1.0, any other computes from guiScale.
//
// Cost. A source that includes the toolkit and gtest takes seconds to compile under the
// sanitizers, and every shown frame and real input costs a few hundred milliseconds: group the
// cases of a topic in one source and one test where they share a shown frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/toplevel.h>

#include "gui/DesktopCalls.h"
#include "model_common/CallLog.h"

class wxDC;

namespace ostra_test {

// Pumps the toolkit (its queued events and idle handlers) until holds() is true or the time
// has passed; whether it held at the end.
// The least time a settle with a condition waits before it gives up: its condition is expected
// to hold, and the time only bounds a hang.
constexpr int kLeastSettleMilliseconds = 20000;
bool settle(int milliseconds, const std::function<bool()>& holds);
// Pumps the toolkit for that long.
void settle(int milliseconds);

// Shows the top-level window, raises it and waits until it can take input; false when it did
// not appear.
bool showWindow(wxTopLevelWindow& window);

// A test with a frame of its own (800 x 600 at the screen's top left, not shown) and its content
// panel, the usual parent of the controls under test. At the end of the test every top-level
// window goes, guiScale comes back, and a pointer that real input moved goes to a corner of the
// screen.
class GuiTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the frame at the top left of the screen, raises it and waits until it can take
    // input; false when it did not appear.
    bool showFrame();

    wxFrame* frame = nullptr;
    wxPanel* page = nullptr;

private:
    double savedScale_ = 1.0;
};

// Installs recording desktop calls for its lifetime and puts back what was there. Each call is
// written to calls ("messageBox(caption, text, style)", "chooseDirectory(message, start)",
// "openUrl(url)"); the answers are the members below. The clock is now, which only the test moves.
class RecordedDesktop {
public:
    RecordedDesktop();
    ~RecordedDesktop();
    RecordedDesktop(const RecordedDesktop&) = delete;
    RecordedDesktop& operator=(const RecordedDesktop&) = delete;

    CallLog calls;
    // The buttons the next boxes answer, first first; wxOK once they are used up.
    std::vector<int> boxAnswers;
    std::optional<std::string> chosenDirectory;
    bool urlOpens = true;
    uint64_t now = 0;

private:
    DesktopCalls saved_;
};

// A mouse event of that type at the window's client position, handed to the window; whether a
// handler took it (did not skip it). The event carries the window's id, as the toolkit's do.
bool sendMouse(wxWindow& window, wxEventType type, wxPoint at, bool leftDown = false);
// A key event (wxEVT_KEY_DOWN, wxEVT_KEY_UP) with the key code and modifiers (wxMOD_ALT ...).
bool sendKey(wxWindow& window, wxEventType type, int keyCode, int modifiers = wxMOD_NONE);
// wxEVT_SET_FOCUS or wxEVT_KILL_FOCUS, without moving the real focus.
void sendFocus(wxWindow& window, wxEventType type);

// Real input through the X server (the window must be shown): a move to the window's centre and
// a left click; a press there, a move to the point of the screen and a release; a key pressed and
// released with the modifiers held; typing.
void realClick(wxWindow& window);
void realDrag(wxWindow& window, wxPoint releaseOnScreen);
void realKey(int keyCode, int modifiers = wxMOD_NONE);
// Types the text (ASCII) into the window that has the focus.
void realType(const char* text);

// The theme colour word of an opaque colour (red in the low byte, the opacity on top), as the
// owner-drawn controls take their colour pairs.
constexpr uint32_t themeWord(unsigned red, unsigned green, unsigned blue) {
    return 0xFF000000U | blue << 16 | green << 8 | red;
}

// The picture that paint draws into a memory bitmap of that size, cleared to the ground colour
// first.
wxImage drawnImage(wxSize size, const std::function<void(wxDC&)>& paint, const wxColour& ground = *wxBLACK);
// The pixels of exactly that colour inside the rectangle (cut to the picture).
int countPixels(const wxImage& image, const wxRect& box, const wxColour& colour);
// The pixels inside the rectangle (cut to the picture) that read on the ground (contrastRatio at
// least kLeastTextContrast): a label's or a glyph's, whatever colour it was drawn in.
int countReadablePixels(const wxImage& image, const wxRect& box, const wxColour& ground);
wxColour pixelAt(const wxImage& image, int x, int y);

// Writes the window's client area to <build>/gui-shots/<name>.png; its path, or an empty text
// when nothing could be written.
std::string saveScreenshot(wxWindow& window, const std::string& name);
// The same for a rectangle of the screen, whichever program's windows it shows, as xwd reads it
// (the toolkit's own screen device shows other programs' windows as it first saw them).
std::string saveScreenArea(const wxRect& area, const std::string& name);

}  // namespace ostra_test
