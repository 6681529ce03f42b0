// The packed installer in its graphical wizard, on this program's display, driven as a person
// drives it: its page probe (OSTRA_GUI_PROBE_DIR) tells when each page is on screen and what it
// holds, and real X input (xdotool) clicks, types and answers its message boxes. Every wait has
// a deadline and fails, saying what it saw, when the program ends first.
//
// The probe's files of a scenario stay in <build>/gui-e2e/<scenario>/ (NNN.json, NNN.png,
// pages.log, messages.log) for a person to open; the reference shots of the pages are in
// tests/e2e/gui/reference/ (scripts/gui-shots.sh makes them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/InstallerRun.h"
#include "Json.h"
#include "host/Process.h"

namespace e2e {

// One record of the probe: a page as it was on screen.
struct PageShot {
    int sequence = 0;
    std::string name;
    Json json;
    std::string shotPath;
    std::string jsonPath;
    // The variant of the wizard ("plain", "themed", "plain-uninstall"), which names the reference
    // shots of its pages.
    std::string variant;

    // Where a failure on this page is to be looked into: the page, its record, its shot and the
    // reference shot of its name.
    std::string where() const;
};

// An item of a list control: its text and the index of its image (-1: none).
struct ExpectedItem {
    std::string text;
    int image;
};

// What a window of a page must be. kind is the window's class ("wxButton", "wxSpecialCheckBox");
// label is its label, or its window name when no window of the kind has that label. The
// optional members are checked when set.
struct ExpectedWindow {
    const char* kind;
    const char* label;
    bool shown = true;
    bool enabled = true;
    const char* text = nullptr;
    int checked = -1;
    // The left edge on the page, in design units (scaled by the page's GUI scale); -1: not checked.
    int x = -1;
    // A progress bar's value; -1: not checked.
    int progress = -1;
    // A list control's items, all of them in order, and the images of its image list; checked
    // when listed is set.
    bool listed = false;
    std::vector<ExpectedItem> items = {};
    int imageCount = 0;
};

// A list control of the kind and name (or label) with exactly these items and images.
ExpectedWindow listWith(const char* kind, const char* label, std::vector<ExpectedItem> items, int imageCount);
// A progress bar of the kind and name at that value.
ExpectedWindow progressAt(const char* kind, const char* label, int value);

class WizardDriver {
public:
    // The scenario names the folder of the probe's files, emptied first; the variant names the
    // reference shots of the pages it records.
    WizardDriver(const std::string& scenario, const std::string& variant);
    // A program still running (a scenario that stopped early) is ended; its logs are kept too.
    ~WizardDriver();
    WizardDriver(const WizardDriver&) = delete;
    WizardDriver& operator=(const WizardDriver&) = delete;

    InstallerRun& installer() { return installer_; }
    const std::string& probeDirectory() const { return probe_; }
    // Where the reference shot of the page of that variant is kept.
    static std::string referencePath(const std::string& variant, const std::string& page);

    // Starts the packed installer under `timeout 120` with the arguments, on this display unless
    // withDisplay is false, with the probe on; wrapper words come after the time-out (setpriv).
    bool start(const std::vector<std::string>& arguments, bool withDisplay = true,
               const std::vector<std::string>& wrapper = {});
    // Starts the machine tool the same way, with the arguments (`run COMMAND-LINE`): the programs
    // it starts inherit the display and the probe.
    bool startMachineTool(const std::vector<std::string>& arguments);
    // The program's end within the deadline (it is ended otherwise); its outcome.
    Outcome finish(int milliseconds = 60000);
    bool running();

    // The next record after the last one returned whose page has that name and for which the
    // test holds (none: any); false, with a failure that says what came, at the deadline or when
    // the program ended.
    bool waitForPage(const std::string& name, PageShot& page, bool (*test)(const Json&) = nullptr,
                     int milliseconds = 60000);
    // Every record so far, in order.
    std::vector<PageShot> pages() const;
    // The message boxes so far (caption, text, style), in order; waits until there are count.
    std::vector<Json> messages() const;
    bool waitForMessages(size_t count, int milliseconds = 60000);

    // Real input. A click in the middle of the window's rectangle on the screen.
    bool click(const Json& window);
    bool type(const std::string& text);
    bool key(const std::string& keys);
    // The key once a visible window with that title is on screen (a message box), focused first.
    bool keyInWindow(const std::string& title, const std::string& keys);
    // Waits until no visible window has that title (the box has closed).
    bool waitForWindowGone(const std::string& title, int milliseconds = 30000);

    // The first window of the page that matches the expected one; a Null value when none.
    static const Json& find(const PageShot& page, const ExpectedWindow& wanted);
    // Checks the page against the table: its name, each window's presence, state, value and
    // place, and the shot's size and colours. A failure names the page, the first window that
    // differs and both shots' paths.
    static bool check(const PageShot& page, const std::string& expectedName, const std::vector<ExpectedWindow>& table);

private:
    // Runs xdotool; its exit code, or -1 when it could not run. A failure is reported unless quiet.
    int xdotool(const std::vector<std::string>& arguments, bool quiet = false);
    std::string readProbeFile(const char* name) const;
    // The run's debug logs and standard error beside the shots.
    void keepLogs(const Outcome& outcome) const;

    // The probe's directory, and the display unless withDisplay is false, for the next start.
    void useProbe(bool withDisplay);

    InstallerRun installer_;
    std::string probe_;
    std::string variant_;
    host::Process process_;
    bool started_ = false;
    int lastSequence_ = 0;
};

// The text of a window's JSON ("text", or the label).
std::string describe(const Json& window);

}  // namespace e2e
