// The console front end: runs the installer's dialogs one page after another on the main thread,
// answered by the input provider, and shows the engine's log lines, messages and questions.
//
// This build walks the pages without printing them or asking their fields: the input provider
// answers only the engine's message boxes. The other operations of the interface keep
// GenericUI's neutral bodies.
#pragma once

#include <cstdint>
#include <string>

#include "model/InstallExchangeInfo.h"
#include "textui/GenericUI.h"

class ConsoleUI : public GenericUI {
public:
    // How long an Automated page waits between two tests of its condition.
    static constexpr uint32_t kAutomatedPollMilliseconds = 100;
    // The walk's results besides the move's own: the exit was confirmed (a cancelled run ends
    // with 1), or the walk ended with the installer's error flag set.
    static constexpr int32_t kWalkCancelled = InstallExchangeInfo::kCancelledRun;
    static constexpr int32_t kWalkFailed = -1;

    ConsoleUI(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet);

    // Enters the first dialog, then moves to the next page until the installer is finished, a
    // move fails or the exit is confirmed. A page flagged Automated is held until its condition
    // holds or the exit is confirmed. In quiet mode the lines the page logged (why it holds, and
    // on what) are printed once when the hold begins, and when its move is refused. 0 when the
    // walk reached its end without errors; kWalkCancelled for a confirmed exit; the refused
    // move's result; else kWalkFailed when the installer's error flag is set (a walk that ran
    // off its last dialog).
    int32_t startDialogs() override;
    // Clears the progress line and lets the input provider report the end of the run: an error
    // when the walk did not succeed, the installer has errors or the exit was confirmed.
    void endDialogs() override;
    // Ctrl+C: refused while an operation runs or the installer is busy (states 1 and 5), else
    // the input provider is aborted and the exit confirmed. Before the input provider is chosen
    // (the start-up) the engine's texts are not read: the plain abort line is printed and the
    // exit confirmed, which the start-up obeys at its next step. Runs on the console control
    // thread.
    bool confirmCancel() override;
    // Keeps the percentage; it is not shown.
    int32_t setProgress(int32_t percent) override;
    // Prints the line unless quiet; in quiet mode the page's lines are kept for a hold or a
    // refused move.
    int32_t appendLog(const char* text, bool flush) override;
    // Forgets the lines kept for a hold.
    void clearLog() override;
    // 0 OK/Cancel and 2 yes/no ask the input provider (1 for the first answer or an aborted
    // one), 1 shows the text; 1 at once in quiet mode, 0 for an empty text.
    int32_t messageBox(const char* text, int32_t type) override;
    int32_t beginProgress() override;
    int32_t endProgress() override;
    int32_t isGraphical() override;
    const char* getName() override;
    // The title in brackets in the kind's colour on a line of its own (the kind's default title
    // when none is given, unless untitled), then the text.
    void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) override;

    // For tests: forgets the colour switch, so that the next message reads
    // OSTRA_INSTALLER_COLOR_OUTPUT again.
    static void resetColourSwitch();

private:
    // Blanks the progress line, unless quiet.
    void clearProgressLine();
    // The walk, whose result startDialogs keeps for endDialogs.
    int32_t walkPages();
    // Holds an Automated page until its condition holds or the exit is confirmed.
    void holdPage();
    // In quiet mode, prints the lines the page logged since the last move, once.
    void showPageLog();

    uint8_t progressLine_ = 0;
    int32_t quiet_ = 0;
    int32_t progress_ = 0;
    int32_t walkResult_ = 0;
    // In quiet mode, the lines logged since the last move, printed when the page is held.
    std::string pageLog_;
};
