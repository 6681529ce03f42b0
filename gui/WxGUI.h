// The graphical front end. run enters the toolkit, whose application (InstallerApp) runs the
// launcher's procedure inside its start hook; an installation then initialises on a worker
// (startInitialization) behind the splash screen while the event loop runs, and the wizard opens
// when the worker's notification arrives (onInitializationFinished); an uninstallation opens it
// from the procedure. It never falls back to the console on its own: the user asked for a window,
// and the console is chosen with -gui=0.
//
// The wizard is one main window (MainFrame) in which the engine has each page built: showDialog
// and showSubDialog make the page's buttons, controls and fields from the dialog model through
// the factories (MainFrame::createButton, MainFrame::createControl, createField), which fill the
// frame's lists; the refresh operations keep the page in step with the variables, conditions and
// run state. Window ids of a page: buttons from 100 (a sub-dialog's from 150), fields from 200,
// controls from 300 (a sub-dialog's from 350, or above a control it kept).
//
// Every page operation returns -1 (or does nothing) without an installer or main window, skips a
// record the engine does not have, and counts a condition that cannot be evaluated (-1) as true.
#pragma once

#include <cstdint>
// The toolkit's weak reference uses the standard traits without including them.
#include <type_traits>

#include <wx/weakref.h>

#include "gui/DesktopCalls.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/StringBuilder.h"
#include "textui/GenericUI.h"

class DialogField;
class FullInstallerInitializationProcedure;
class MainFrame;
class ProgressBarInterface;
struct ButtonEntry;
struct ControlEntry;
struct ErrorChain;
struct PayloadData;
class wxCommandEvent;
class wxFrame;
class wxStaticText;
class wxTextCtrl;
namespace TUtils {
class ThreadManager;
}

class WxGUI : public GenericUI {
public:
    static constexpr const char* kNoDisplay =
        "The graphical installer cannot open a display. Run with -gui=0, -auto or -configFile=<file>.";
    // The event pump lets the toolkit run at most this often.
    static constexpr uint64_t kPumpMilliseconds = 64;
    // Room of the toolkit's one argument, the program's path, in wide characters with the
    // terminator.
    static constexpr int32_t kArgumentSize = 520;

    explicit WxGUI(int32_t uninstallMode);
    // Stops the initialisation worker before its procedure goes, then deletes the splash screen.
    ~WxGUI() override;

    // Enters the toolkit with the program's path as its only argument and runs the procedure in
    // the application's start hook. The result: the stored exit code when one was stored; -1
    // when the start hook failed or no display could be opened (which is said on standard
    // error, and then no procedure runs); 1 when the event loop ran and the installer did not
    // finish (the user left); else the loop's result. When the options ask for the usage text,
    // the procedure runs without the toolkit, since no window is needed.
    int32_t run(RunProcedure procedure, InstallerRunContext* context) override;
    // Starts the engine's initialisation on a worker of a new thread manager and returns at
    // once; a manager and procedure held from before are stopped and deleted first.
    void startInitialization(InstallerRunContext* context, PFileConsole* log) override;
    // The worker's notification, on the GUI thread: the wizard on success; on failure the log
    // line, the error's box and the end of the event loop with -1 unless a code was stored. A
    // notification of a procedure since replaced is ignored.
    void onInitializationFinished(wxCommandEvent& event);

    // Opens the wizard: the main window, made and shown with the engine's first page in it, is the
    // application's top window, and the splash screen goes. 0; without an installer nothing can
    // be shown: -1, which from the event loop is also stored (unless a code was) and ends it.
    int32_t startDialogs() override;
    void endDialogs() override;

    // The page operations the engine calls.
    // Builds the dialog's page: the frame's style and size for it (NoCaption drops the caption),
    // then its buttons, controls and fields, the run state and the buttons' states; the page's log,
    // status text and progress bar are bound.
    int32_t showDialog(int32_t dialog) override;
    // The same for the sub-dialog's lists, in the dialog's frame as it is.
    int32_t showSubDialog(int32_t dialog, int32_t sub) override;
    // The buttons by the run state: state 3 when the dialog's condition is false; 0 enables, 1 and
    // 3 to 5 disable (enableButtons); any other state leaves them.
    int32_t updateNavigation(int32_t dialog, int32_t sub) override;
    // After a change of variables: the state reset (unless an operation runs or the page is busy),
    // the field-change triggers, then what flags names (kUpdateFields: fields stored, laid out and
    // reloaded; kUpdateTasks; kUpdateControls; kUpdateButtons: their conditions), the fields
    // validated (state 4 when one is invalid), the navigation; the focus back when asked, and a
    // repaint for any flag.
    int32_t refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) override;
    // The current dialog and sub-dialog's; -1 without an installer.
    int32_t refreshFields() override;
    int32_t refreshControls() override;
    // Each field of the dialog (and of the sub-dialog when sub >= 0) shows its variable again and
    // is enabled by its enable condition (a radio-buttons field applies its own).
    int32_t refreshFields(int32_t dialog, int32_t sub);
    // The controls of the dialog and of the sub-dialog that have a condition are shown or hidden
    // by it; a picture shown for the first time gets its window.
    int32_t refreshControls(int32_t dialog, int32_t sub);
    // The controls of the dialog (sub < 0) or of the sub-dialog: shown when show is true and their
    // condition (if any) holds, else hidden; then the focus goes to the default and the page is
    // repainted.
    void showControls(int32_t dialog, int32_t sub, bool show) override;
    // The page is left: its fields store their values, the fields' event table is emptied of
    // them, the events pending are handled once, and the frame's focus, keyboard flags and
    // default button start afresh.
    int32_t finishDialog(int32_t dialog) override;
    int32_t finishSubDialog(int32_t dialog, int32_t sub) override;
    // The fields of the dialog, or of the sub-dialog (sub < 0: the dialog's), store their values.
    int32_t commitFields(int32_t dialog) override;
    int32_t commitSubDialogFields(int32_t dialog, int32_t sub) override;
    // "ConfirmExit": the page on screen goes aside (MainFrame::savePage) and the exit-confirmation
    // page's buttons and controls take its place in the same window, each shown by its condition;
    // with a colour theme the accelerators are its buttons'. An error, and nothing changed, when the description has no such page; ignored while it is
    // already shown, since the page aside would be lost.
    void setExitConfirmationDialog(ErrorChain** error) override;
    // "ReturnFromExit": the exit-confirmation page is hidden and the page aside comes back as it
    // was: its fields laid out again (values kept), its controls shown by their conditions and
    // its buttons all shown until the next refresh of the buttons applies their conditions, and
    // with a colour theme their accelerators. Nothing while the exit-confirmation page is not shown.
    void returnFromExitConfirmationDialog(ErrorChain** error) override;
    // The splash screen of the payload's picture (PNG or JPEG) at the GUI scale within width x
    // height, centred and painted at once; it replaces one shown before. Nothing for no data or
    // a picture that cannot be read, nor without a positive width and height. The data stays
    // the caller's.
    void showSplashScreen(const PayloadData* image, int32_t width, int32_t height) override;
    // Before a move to another page while the exit-confirmation page is shown (a button of that
    // page with a dialog shift, or a page built by the engine): the page aside comes back first,
    // so that the move leaves the page the engine knows and never takes down the
    // exit-confirmation page's windows, which live for the whole run. Nothing otherwise.
    void leaveExitPage();

    // The task list's rows go; the list itself stays.
    int32_t clearTasks() override;
    // The sub-dialog's controls, buttons and fields go; the controls it kept stay.
    int32_t destroySubDialog() override;
    // The sub-dialog's controls of that name (without regard to case) are kept, window and state,
    // for the next sub-dialog, which takes them up when it has a control of the same name.
    int32_t retainControl(const char* name) override;
    // Disableable buttons are enabled or disabled as asked; then a button with an enable condition
    // is enabled exactly when it holds.
    int32_t enableButtons(bool enable) override;

    // The steps of the pages, for the exit-confirmation page and the tests.
    // The main window, sized for the first dialog at the GUI scale and styled by the UI
    // configuration (frameless or captioned), and the engine's first page in it.
    void createMainFrame();
    // The exit-confirmation page's buttons (from 500) and controls (from 600), made once and
    // hidden, a picture with its window at once; an error when the description has no such page.
    void createExitConfirmationControls(ErrorChain** error);
    // The list's old buttons are hidden and destroyed when the toolkit is next idle (a page may
    // change from a button's own click), then the records' buttons made, each shown by its
    // condition; with a colour theme the accelerators follow.
    void createButtons(int32_t dialog, int32_t sub, GrowableArray<ButtonEntry>& list);
    // The list's old controls are destroyed and the records' made. A sub-dialog takes up the kept
    // controls first: one that the new records name again keeps its window and state, with the
    // new condition and place.
    void createControls(int32_t dialog, int32_t sub, GrowableArray<ControlEntry>& list);
    // The list's old fields are destroyed and the records' made (createField) down the page from
    // the top margin, each at its own place where it has one.
    void createFields(int32_t dialog, int32_t sub, GrowableArray<DialogField*>& list);
    // The fields placed again down the page, each at its own y where it has one.
    void layoutFields(GrowableArray<DialogField*>& list);
    // The page's log (the text control named "Destfilelist"), status text (the static text named
    // "Destination", or the one inside the text label of that name) and progress bar (the frame's
    // overallProgress), null where the page has none.
    void bindProgressControls();
    // The buttons' show and enable conditions, for every button with a window.
    void applyConditions();

    // The main window; null before the wizard opens and once the toolkit has destroyed it.
    MainFrame* mainFrame() const { return mainFrame_.get(); }
    wxTextCtrl* logWindow() const { return logWindow_.get(); }
    wxStaticText* statusText() const { return statusText_.get(); }
    ProgressBarInterface* progress() const { return progress_; }

    // The services the engine calls during its work (gui/WxGUIServices.cpp). Every box goes
    // through the desktop's message box (gui/DesktopCalls.h), without a parent window.
    // Lets the toolkit handle every pending event (input, repaints, timers) at most once per
    // kPumpMilliseconds, and never from inside a handler that runs in such a pump; sooner it
    // costs one reading of the clock. pumpEvents is the same.
    void processEvents() override;
    int32_t pumpEvents() override;
    // The page's progress bar and status text; dropped when the page has none.
    int32_t setProgress(int32_t percent) override;
    int32_t setStatusText(const char* text) override;
    // A line (a null text adds none) joins the log buffer; a flush hands the whole buffer to the
    // page's log window in one append and empties it. Without a log window nothing is kept.
    int32_t appendLog(const char* text, bool flush) override;
    void clearLog() override;
    // Every row of the task list ("TaskList", a list control) whose task has that name (without
    // regard to case) shows the label and the state's image, in grey (or the theme's inactive
    // text colour) for a disabled task.
    int32_t setTaskState(const char* taskName, const char* label, int32_t state) override;
    // True without an installer; otherwise by the description's abort text for the run state and
    // its skip condition: never while an operation runs or the page is busy, else when the user
    // answers Yes (no question when the skip condition holds).
    bool confirmCancel() override;
    // A box captioned "Installation": OK and Cancel (1 for OK), OK (1), Yes and No (1 for Yes);
    // any other type a plain box and 0.
    int32_t messageBox(const char* text, int32_t type) override;
    // A box captioned by the title, else (unless untitled) the kind's default title, with the
    // kind's icon; nothing for an empty text. Before the toolkit starts (the usage text) it goes
    // to the host's message box.
    void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) override;
    // kWindowShow (shown, updated and repainted), kWindowHide, kWindowIconize, kWindowMaximize
    // (the toolkit's Maximize(false)) on the main window; anything else does nothing.
    void windowCommand(int32_t op) override;
    // The description's help address opened by the desktop under a busy cursor; a box when there
    // is none or it could not be opened.
    void showHelp() override;
    int32_t beginProgress() override;
    int32_t endProgress() override;
    int32_t isGraphical() override;
    const char* getName() override;

    // The procedure and its context that run was given.
    RunProcedure runProcedure() const { return runProcedure_; }
    InstallerRunContext* runContext() const { return runContext_; }
    TUtils::ThreadManager* threadManager() const { return threadManager_; }
    FullInstallerInitializationProcedure* initializationProcedure() const { return initialization_; }
    // The splash screen, owned: replacing it deletes the one held before.
    wxFrame* splashScreen() const { return splashScreen_; }
    void setSplashScreen(wxFrame* splash);

private:
    void deleteSplashScreen() { setSplashScreen(nullptr); }
    // The end of finishDialog and finishSubDialog, once the fields have stored their values.
    int32_t finishPage();
    int32_t runToolkit();

    DesktopStopwatch pumpStopwatch_;
    uint8_t pumping_ = 0;
    // Made by the wizard's start and destroyed by the toolkit, never deleted here; a weak
    // reference, so that a call after the window has gone finds none.
    wxWeakRef<MainFrame> mainFrame_;
    StringBuilder logBuffer_{1024, 0.0f};
    // The page's log, status text and progress bar; borrowed, null when the page has none. The
    // windows are weak references: a page change destroys them before the next page binds its own.
    wxWeakRef<wxTextCtrl> logWindow_;
    wxWeakRef<wxStaticText> statusText_;
    ProgressBarInterface* progress_ = nullptr;
    RunProcedure runProcedure_ = nullptr;
    InstallerRunContext* runContext_ = nullptr;
    wxFrame* splashScreen_ = nullptr;
    TUtils::ThreadManager* threadManager_ = nullptr;
    FullInstallerInitializationProcedure* initialization_ = nullptr;
    // Numbers the initialisation procedures, so that a replaced one's notification is told apart.
    long initializations_ = 0;
    // The first window id of a sub-dialog's fields: one above the dialog's own, which stay on the
    // page and keep their entries in the frame's table of field controls, so that no control of
    // the two lists shares an id and each event reaches its own field.
    int32_t subDialogFirstFieldId_ = 200;
};
