// The page probe of the end-to-end tests: with OSTRA_GUI_PROBE_DIR=<dir> in the environment, a
// graphical run records every page it shows, once the frame is on screen and has been painted and
// the page has been quiet for kQuietMilliseconds, and again whenever what it shows has changed, as <dir>/NNN.json (the page's structure: the frame, every window
// under the content panel in creation order with its state and value) and <dir>/NNN.png (the
// frame's client area), each written whole under a temporary name and renamed, then "NNN name"
// appended to <dir>/pages.log (the page's name: the sub-dialog's while its dialog shows one, else
// the dialog's); every message box is appended to <dir>/messages.log (one JSON
// object a line) before it shows. A test waits for those lines and then sends its input.
//
// Only a build with its tests has it; elsewhere every call is empty.
#pragma once

#include <string>

class WxGUI;
class wxWindow;

namespace pageProbe {

#ifdef OSTRA_TEST_HOOKS

constexpr unsigned kQuietMilliseconds = 300;

// A page (dialog, sub-dialog, the exit page or back from it) was built: it is recorded once it
// is quiet. The exit page is recorded as "ExitConfirmation".
void pageBuilt(WxGUI& gui);
// The buttons were set for the run state (the copy page's operation began or ended).
void navigationUpdated(WxGUI& gui);
// The page may have changed (progress, log, status text, tasks, a refresh, the mnemonics): its
// quiet time starts again, after which it is recorded if it shows something new.
void pageTouched();
// A message box is about to show.
void messageShown(const std::string& caption, const std::string& text, long style);
// The splash screen is on screen: it is recorded once, as "splash", once quiet, or when it goes
// before that.
void splashShown(WxGUI& gui, wxWindow* splash);
void splashGoing(WxGUI& gui, wxWindow* splash);
// The toolkit is about to go: nothing more is recorded.
void finish();

#else

inline void pageBuilt(WxGUI&) {}
inline void navigationUpdated(WxGUI&) {}
inline void pageTouched() {}
inline void messageShown(const std::string&, const std::string&, long) {}
inline void splashShown(WxGUI&, wxWindow*) {}
inline void splashGoing(WxGUI&, wxWindow*) {}
inline void finish() {}

#endif

}  // namespace pageProbe
