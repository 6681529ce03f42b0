// The console front end: runs the installer's dialogs one page after another on the main thread.
// Each page prints its texts (plain labels, rich text converted from RTF or from the markup
// dialect, paged to the console's height) and asks its fields through the input provider; the
// front end also shows the engine's status lines, log lines, messages and questions, and answers
// Ctrl+C from the console control thread. Everything it prints goes through its ConsoleIO.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/InstallExchangeInfo.h"
#include "support/strings/StringBuilder.h"
#include "textui/GenericUI.h"

class DialogButtonDesc;
class DialogControlDesc;

class ConsoleUI : public GenericUI {
public:
    // How long an Automated page waits between two tests of its condition.
    static constexpr uint32_t kAutomatedPollMilliseconds = 100;
    // The walk's results besides the move's own: the exit was confirmed (a cancelled run ends
    // with 1), or the walk ended with the installer's error flag set.
    static constexpr int32_t kWalkCancelled = InstallExchangeInfo::kCancelledRun;
    static constexpr int32_t kWalkFailed = -1;
    // The room of the last status text, its terminator included.
    static constexpr int32_t kStatusTextSize = 304;
    // The block size of the builder that collects one console page of a paged text.
    static constexpr int64_t kPageBlockSize = 1024;
    // The console width taken when the console's size cannot be read; the RTF of a rich-text
    // control is wrapped two columns narrower, markup never narrower than this.
    static constexpr int32_t kDefaultWidth = 80;
    static constexpr const char* kContinuePrompt = "Press Enter to continue...";
    static constexpr const char* kNextPagePrompt = "\nPress ENTER for the next page...";
    // The key of a control's Details that makes its text markup rather than RTF.
    static constexpr const char* kMarkupKey = "OstraMarkdown";

    ConsoleUI(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet);
    ~ConsoleUI() override;

    // Enters the first dialog, then moves to the next page until the installer is finished, a
    // move fails or the walk is stopped: the exit confirmed, or the input provider's answers
    // ended (Ctrl+C, or the end of the input at a question without a default), which confirms
    // the exit. A page flagged Automated is held until its condition holds or the walk is
    // stopped. A move is the press of the page's forward button, as in the wizard: while the
    // button is hidden or disabled by its conditions (a licence not accepted), a line says so
    // and the page's fields are asked again; the end of the input there cancels the walk, and
    // a page without a field to ask ends it with kWalkFailed. An unattended walk presses the
    // buttons as they stand: its options are the user's answers. In quiet mode the lines the
    // page logged (why it holds, and on what) are printed once when the hold begins, and when
    // its move is refused. 0 when the walk reached its end without errors; kWalkCancelled for a
    // stopped walk; the refused move's result; else kWalkFailed when the installer's error flag
    // is set (a walk that ran off its last dialog).
    int32_t startDialogs() override;
    // Clears the progress line and lets the input provider report the end of the run: an error
    // when the walk did not succeed, the installer has errors or the exit was confirmed. A walk
    // stopped before the installer finished stores the exit code 1, unless a code was stored.
    void endDialogs() override;
    // Dialog 0 prints the banner first, unless quiet; then the dialog as its own page.
    int32_t showDialog(int32_t dialog) override;
    // Prints the page's texts and asks its fields (askPageFields). Texts print when quiet is off
    // or the page has a dialog condition (its reason to hold shows in quiet mode too). Shown
    // again (the same page, a refused move), the page prints only the controls it did not
    // handle before (a text skipped by its condition, by quiet mode or by its Details, or one
    // whose pause met the exit) and asks its fields again. 0.
    int32_t showSubDialog(int32_t dialog, int32_t sub) override;
    // Ctrl+C: refused while an operation runs or the installer is busy (states 1 and 5), else
    // the input provider is aborted and the exit confirmed. Before the input provider is chosen
    // (the start-up) the engine's texts are not read: the plain abort line is printed and the
    // exit confirmed, which the start-up obeys at its next step. Runs on the console control
    // thread.
    bool confirmCancel() override;
    // Keeps the percentage; it is not shown.
    int32_t setProgress(int32_t percent) override;
    // Unless quiet: keeps the text (cut to 303 bytes) without one closing line feed, and prints
    // it on a line of its own unless the progress line is on.
    int32_t setStatusText(const char* text) override;
    // Prints the line unless quiet; in quiet mode the page's lines are kept for a hold or a
    // refused move. A page shown again (its move refused, which enters it once more) does not
    // print again the lines it printed before: while its lines repeat them from the first on,
    // they are held back; the first that differs prints those held and goes on, and so do those
    // held when the page is left with fewer lines than before. So a list of running programs
    // and the reason the page holds show once, and again only when they changed.
    int32_t appendLog(const char* text, bool flush) override;
    // Forgets the lines kept for a hold.
    void clearLog() override;
    // 0 OK/Cancel and 2 yes/no ask the input provider (1 for the first answer or an aborted
    // one), 1 shows the text; 1 at once in quiet mode, 0 for an empty text.
    int32_t messageBox(const char* text, int32_t type) override;
    // The progress line goes on; the status lines are kept, not printed, until it is cleared.
    int32_t beginProgress() override;
    // Clears the progress line.
    int32_t endProgress() override;
    int32_t isGraphical() override;
    const char* getName() override;
    // The title in brackets in the kind's colour on a line of its own (the kind's default title
    // when none is given, unless untitled), then the text.
    void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) override;

    // Asks the page's fields in order through the input provider, each with the prompt of its
    // type (types without one are passed over), and runs the page's field-change triggers after
    // an answer that fields of the page depend on. Stops when the walk is stopped. -1 without an
    // input provider or an engine, else 0.
    virtual int32_t askPageFields(int32_t dialog, int32_t sub);
    virtual int32_t askDialogFields(int32_t dialog);

    // Prints the text a console page at a time: whenever the lines printed of it are a multiple
    // of (height - 2), unless quiet, the provider pauses for the next page. The height is read
    // again at each pause and the lines are counted on: a console resized there pauses next
    // where the lines printed make a multiple of its new page. A last pause follows the end of
    // the text unless its length less one is a multiple of (height - 2), in quiet mode too.
    // Without a console, or with a height of 2 or less, the text is printed whole. Nothing once
    // the walk is stopped, and the rest is dropped when it is stopped during a pause.
    void printPaged(const char* text);
    // Prints a text of the markup dialect as console text, word-wrapped to the console width
    // less 2 (80 at least), paged; nothing for a text that does not parse cleanly.
    void printRichText(const char* text);

    // The last status text kept.
    const char* statusText() const { return statusText_; }
    bool progressLineOn() const { return progressLine_ != 0; }

    // For tests: forgets the colour switch, so that the next message reads
    // OSTRA_INSTALLER_COLOR_OUTPUT again.
    static void resetColourSwitch();

private:
    // The page printed last and which of its controls were handled (printed, or passed over
    // for good): shown again, it tries only the others.
    struct PageState {
        int32_t dialog = -1;
        int32_t sub = -1;
        std::vector<bool> handled;
        bool hasCondition = false;
        // The log lines printed since the page was shown, as many as the page-log limit holds
        // (whole when none was left out).
        std::vector<std::string> logged;
        size_t loggedBytes = 0;
        bool loggedWhole = true;
        // Shown again: the lines it printed before, and how many of them the lines logged since
        // repeat from the first on (held back) while they do; empty once the comparison is over.
        std::vector<std::string> earlier;
        size_t repeated = 0;
    };

    // Blanks the progress line, unless quiet.
    void clearProgressLine();
    // A log line on the console, unless it repeats what the page shown again printed before.
    void printLogLine(const char* text);
    // The page's log line kept for the next time it is shown.
    void keepLogLine(const char* text);
    // The page is shown again: its lines from now on are compared with those it printed.
    void beginRepeat();
    // The lines logged since the page was shown again differ from those it printed before (a
    // line that differs, or fewer lines): the ones held back are printed, and the comparison
    // is over. Nothing while no comparison runs.
    void endRepeat();
    // The walk, whose result startDialogs keeps for endDialogs.
    int32_t walkPages();
    // Whether a button's condition holds: an empty one does, a malformed one (-1) too.
    bool holds(const char* condition);
    // The button the console presses to leave the page: of the dialog's buttons, then the
    // sub-dialog's, that move forward, the first Default one shown, else the first one shown,
    // else the first; null for a page without one.
    const DialogButtonDesc* forwardButton(int32_t dialog, int32_t sub);
    // Until the current page's forward button is shown and enabled (or the page has none, or
    // ends the run, or the walk is unattended): says why it cannot be pressed and asks the
    // page's fields again. False when no other answer can come, or the walk was stopped.
    bool awaitForwardButton();
    // Asks the page's fields (askPageFields); how many took an answer, -1 without an input
    // provider or an engine.
    int32_t askFields(int32_t dialog, int32_t sub);
    // Holds an Automated page until its condition holds or the walk is stopped.
    void holdPage();
    // In quiet mode, prints the lines the page logged since the last move, once.
    void showPageLog();
    // Whether the walk is to stop: the exit is confirmed, or the input provider's answers have
    // ended. Ctrl+C aborts the provider, which releases its read, before the engine confirms
    // the exit on the control thread, and the end of the input aborts it alone: either way the
    // exit is confirmed here, before the engine gets control back, so that no move enters
    // another page and the page shown starts no operation.
    bool stopRequested();
    // One control of the page; true when it was handled.
    bool showControl(const DialogControlDesc& control, bool printing);
    // A Text control's text, expanded and without control characters but white space.
    void printText(const char* text);
    // What a control's payload text is: RTF, the markup dialect, plain text or a page of HTML.
    enum class TextKind { Rtf, Markup, Plain, Html };
    // The payload text of a control after the pause, as console text wrapped to the console
    // width less 2 (markup: as printRichText wraps it), paged; false when the walk was stopped
    // during the pause.
    bool printAliasText(const DialogControlDesc& control, TextKind kind);
    // The console's width, or kDefaultWidth when it cannot be read.
    int32_t consoleWidth();

    uint8_t progressLine_ = 0;
    int32_t quiet_ = 0;
    int32_t progress_ = 0;
    char statusText_[kStatusTextSize] = {};
    StringBuilder pageBuilder_{kPageBlockSize, 0.0f};
    PageState page_;
    // While a page's controls are printed: the progress line was on when they began.
    bool progressWasOn_ = false;
    int32_t walkResult_ = 0;
    // In quiet mode, the lines logged since the last move, printed when the page is held.
    std::string pageLog_;
};
