// The graphical front end. run enters the toolkit, whose application (InstallerApp) runs the
// launcher's procedure inside its start hook; an installation then initialises on a worker
// (startInitialization) behind the splash screen while the event loop runs, and the wizard opens
// when the worker's notification arrives (onInitializationFinished).
//
// This build has no wizard window yet: startDialogs says so and ends the run with -1. It never
// falls back to the console on its own: the user asked for a window, and the console is chosen
// with -gui=0.
#pragma once

#include <cstdint>

#include "gui/DesktopCalls.h"
#include "support/strings/StringBuilder.h"
#include "textui/GenericUI.h"

class FullInstallerInitializationProcedure;
class MainFrame;
class ProgressBarInterface;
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
    static constexpr const char* kNoWizard = "The graphical wizard is not in this build yet.";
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

    // Until the wizard is built: the message, -1; from the event loop it also stores -1 (unless
    // a code was stored) and ends the loop.
    int32_t startDialogs() override;
    void endDialogs() override;
    // The current dialog and sub-dialog's; -1 without an installer.
    int32_t refreshFields() override;
    int32_t refreshControls() override;
    int32_t refreshFields(int32_t dialog, int32_t sub);
    int32_t refreshControls(int32_t dialog, int32_t sub);
    bool confirmCancel() override;
    int32_t appendLog(const char* text, bool flush) override;
    int32_t messageBox(const char* text, int32_t type) override;
    int32_t beginProgress() override;
    int32_t endProgress() override;
    int32_t isGraphical() override;
    const char* getName() override;
    // A message box captioned by the title, else (unless untitled) the kind's default title.
    void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) override;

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
    int32_t runToolkit();

    DesktopStopwatch pumpStopwatch_;
    uint8_t pumping_ = 0;
    // Made by the wizard's start and destroyed by the toolkit, never deleted here.
    MainFrame* mainFrame_ = nullptr;
    StringBuilder logBuffer_{1024, 0.0f};
    // The page's log, status text and progress bar; borrowed, null when the page has none.
    wxTextCtrl* logWindow_ = nullptr;
    wxStaticText* statusText_ = nullptr;
    ProgressBarInterface* progress_ = nullptr;
    RunProcedure runProcedure_ = nullptr;
    InstallerRunContext* runContext_ = nullptr;
    wxFrame* splashScreen_ = nullptr;
    TUtils::ThreadManager* threadManager_ = nullptr;
    FullInstallerInitializationProcedure* initialization_ = nullptr;
    // Numbers the initialisation procedures, so that a replaced one's notification is told apart.
    long initializations_ = 0;
};
