// What the engine asks of a front end: show dialogs and sub-dialogs, report progress, ask a
// question, show a message. The console and graphical front ends implement it; the engine
// holds a front end only as a pointer to this interface, passed into every engine operation
// that may touch the screen.
//
// The operations without a body here are the contract every front end fulfils; the few with
// a body have the neutral default that most front ends keep.
#pragma once

#include <cstdint>

struct ErrorChain;
struct PayloadData;

class InstallerUI {
public:
    // Message kinds of showMessage, and its flag that asks for no title at all (otherwise a
    // message without a title gets the kind's default title).
    static constexpr int32_t kMessageInformation = 0;
    static constexpr int32_t kMessageWarning = 1;
    static constexpr int32_t kMessageError = 2;
    static constexpr int32_t kMessageUntitled = 1;

    // Button sets of messageBox.
    static constexpr int32_t kMessageBoxOkCancel = 0;
    static constexpr int32_t kMessageBoxOk = 1;
    static constexpr int32_t kMessageBoxYesNo = 2;

    // Operations of windowCommand.
    static constexpr int32_t kWindowShow = 1;
    static constexpr int32_t kWindowHide = 2;
    static constexpr int32_t kWindowIconize = 3;
    static constexpr int32_t kWindowMaximize = 4;

    // The refreshDialog flags that name every part of a page.
    static constexpr int32_t kRefreshEverything = 31;

    InstallerUI() = default;
    InstallerUI(const InstallerUI&) = delete;
    InstallerUI& operator=(const InstallerUI&) = delete;
    virtual ~InstallerUI();

    // Runs the dialogs on the calling thread; 0 on success.
    virtual int32_t startDialogs() = 0;
    virtual void endDialogs() = 0;
    // Shows the dialog that has just become current.
    virtual int32_t showDialog(int32_t dialog) = 0;
    virtual int32_t showSubDialog(int32_t dialog, int32_t sub) = 0;
    // Enables or disables the buttons by the engine's run state.
    virtual int32_t updateNavigation(int32_t dialog, int32_t sub) = 0;
    // Refreshes the parts of the page that flags names; restoreFocus puts the focus back where
    // the user left it.
    virtual int32_t refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) = 0;
    virtual int32_t refreshFields() = 0;
    virtual int32_t refreshControls() = 0;
    virtual void setExitConfirmationDialog(ErrorChain** error);
    virtual void returnFromExitConfirmationDialog(ErrorChain** error);
    virtual void showControls(int32_t dialog, int32_t sub, bool show) = 0;
    virtual int32_t finishDialog(int32_t dialog) = 0;
    virtual int32_t finishSubDialog(int32_t dialog, int32_t sub) = 0;
    // Stores the values of the page's fields into their variables.
    virtual int32_t commitFields(int32_t dialog) = 0;
    virtual int32_t commitSubDialogFields(int32_t dialog, int32_t sub) = 0;
    virtual int32_t clearTasks() = 0;
    virtual int32_t destroySubDialog() = 0;
    // Keeps the named control on screen across the next change of dialog.
    virtual int32_t retainControl(const char* name) = 0;
    // True when the user confirms leaving; refused while an operation runs or the engine is busy.
    virtual bool confirmCancel() = 0;
    virtual int32_t enableButtons(bool enable) = 0;
    // Keeps the screen alive during long work.
    virtual void processEvents() = 0;
    virtual int32_t setProgress(int32_t percent) = 0;
    virtual int32_t setStatusText(const char* text) = 0;
    virtual int32_t pumpEvents() = 0;
    // A line of the visible log; a null text with flush only flushes.
    virtual int32_t appendLog(const char* text, bool flush) = 0;
    virtual void clearLog() = 0;
    // Waits for the user's answer.
    virtual int32_t messageBox(const char* text, int32_t type) = 0;
    virtual int32_t beginProgress();
    virtual int32_t endProgress();
    virtual int32_t isGraphical() = 0;
    virtual int32_t getIgnoreErrors() = 0;
    // Shows one entry of the task list with its label and its state (0 to 4).
    virtual int32_t setTaskState(const char* taskName, const char* label, int32_t state) = 0;
    virtual void windowCommand(int32_t op) = 0;
    virtual void showHelp();
    // The front end's name, for the log.
    virtual const char* getName();
    // Stores the process exit code.
    virtual void setExitCode(int32_t code) = 0;
    virtual void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) = 0;
    // The image belongs to the caller and is freed when the call returns: a front end copies
    // what it keeps.
    virtual void showSplashScreen(const PayloadData* image, int32_t width, int32_t height);
};
