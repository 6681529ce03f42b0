// The calls of the graphical front end that leave its own windows: a modal message box, the
// modal directory chooser, handing a web address to the desktop, and the clock of its
// stopwatches. They go through one process-wide table of functions, which holds the real calls
// unless a test put its own in, so that a test sees every box and never blocks on a modal window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class wxWindow;

struct DesktopCalls {
    // Shows the text under the caption with the toolkit's style bits (buttons and icon, wxOK,
    // wxYES_NO, wxICON_ERROR ...), without a parent window, and returns the button chosen
    // (wxOK, wxYES, wxNO, wxCANCEL).
    std::function<int(const std::string& caption, const std::string& text, long style)> messageBox;
    // Lets the user pick a folder of the machine, starting at the given engine path ("C:\" when
    // empty): the drive's path chosen, or none when the user cancelled (chooseMachineFolder).
    std::function<std::optional<std::string>(wxWindow* parent, const std::string& message, const std::string& start)>
        chooseDirectory;
    // Hands the address to the desktop's opener; true when the opener was started.
    std::function<bool(const std::string& url)> openUrl;
    // Milliseconds that never go backwards: the one clock of the front end's stopwatches.
    std::function<uint64_t()> milliseconds;

    static DesktopCalls real();
};

// The table in force, the real calls at start.
DesktopCalls& desktopCalls();

// A stopwatch on the table's clock, started when made.
class DesktopStopwatch {
public:
    DesktopStopwatch() { start(); }
    void start() { startedAt_ = desktopCalls().milliseconds(); }
    // The milliseconds since the last start.
    uint64_t elapsed() const { return desktopCalls().milliseconds() - startedAt_; }

private:
    uint64_t startedAt_ = 0;
};
