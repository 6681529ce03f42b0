// A front end for the launcher's tests: the recording front end of the engine's tests (ui) behind
// the operations the launcher drives, which are written down in ui.calls as well. run calls the
// procedure at once and gives the stored exit code when one was stored, as the console front
// end does; selectInputProvider answers from ui.answers (0 without an answer).
#pragma once

#include <cstdint>

#include "launcher/InstallerRunContext.h"
#include "model/InstallerFrontEnd.h"
#include "model_common/RecordingUI.h"

namespace launcher_test {

// Splits the front end in two: the operations that steer a run keep their state in the fields
// below, while the dialog, progress and message operations are handed on to ui. A test sets the
// fields and answers first, runs the launcher's code, then reads ui.calls.
class RecordingFrontEnd : public InstallerFrontEnd {
public:
    // Public, because tests both set its answers before a run and read its calls afterwards.
    ostra_test::RecordingUI ui;
    // What setExitCode stored last.
    bool exitCodeStored = false;
    // Has a meaning only while exitCodeStored is true. Nothing here resets the pair, so a code
    // stored in one run would also decide the result of a later run on the same object.
    int32_t exitCode = 0;
    // The value isGraphical gives.
    int32_t graphical = 0;
    // Borrowed: null until setInstaller is called, and not deleted here.
    Installer* installer = nullptr;

    // The call is noted with the name as it came, while the lookup replaces a null name with an
    // empty string.
    int32_t selectInputProvider(const char* name) override {
        ui.calls.note("selectInputProvider", name);
        const ostra_test::Answer* answer = ui.answers.find("selectInputProvider", name != nullptr ? name : "");
        return answer != nullptr ? answer->result : 0;
    }
    // Noted before the procedure starts, so "run" stands ahead of whatever the procedure itself
    // records. A stored code replaces the procedure's result: with setExitCode(0) and a returned
    // 1, run gives 0.
    int32_t run(RunProcedure procedure, InstallerRunContext* context) override {
        ui.calls.note("run");
        int32_t result = procedure(context);
        return exitCodeStored ? exitCode : result;
    }
    // Starts nothing and keeps neither pointer; it records only whether each was given, as in
    // "startInitialization(true, true)", because addresses would differ from run to run.
    void startInitialization(InstallerRunContext* context, PFileConsole* log) override {
        ui.calls.note("startInitialization", context != nullptr, log != nullptr);
    }
    // Neither the setter nor the getter is written to ui.calls, so expected call lists need no
    // entry for them.
    void setInstaller(Installer* value) override { installer = value; }
    Installer* getInstaller() override { return installer; }

    // The separate flag is needed because 0 is a valid exit code and could not stand for "none
    // stored". A later call overwrites an earlier one.
    void setExitCode(int32_t code) override {
        ui.setExitCode(code);
        exitCodeStored = true;
        exitCode = code;
    }
    // The call to ui is made for the record only; its result is dropped, and the answer comes from
    // the field.
    int32_t isGraphical() override {
        ui.isGraphical();
        return graphical;
    }

    // From here on the operations pass their arguments to ui unchanged and return what it returns,
    // so they need no state in this class.
    int32_t startDialogs() override { return ui.startDialogs(); }
    void endDialogs() override { ui.endDialogs(); }
    int32_t showDialog(int32_t dialog) override { return ui.showDialog(dialog); }
    int32_t showSubDialog(int32_t dialog, int32_t sub) override { return ui.showSubDialog(dialog, sub); }
    int32_t updateNavigation(int32_t dialog, int32_t sub) override { return ui.updateNavigation(dialog, sub); }
    int32_t refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) override {
        return ui.refreshDialog(dialog, sub, flags, restoreFocus);
    }
    int32_t refreshFields() override { return ui.refreshFields(); }
    int32_t refreshControls() override { return ui.refreshControls(); }
    void setExitConfirmationDialog(ErrorChain** error) override { ui.setExitConfirmationDialog(error); }
    void returnFromExitConfirmationDialog(ErrorChain** error) override { ui.returnFromExitConfirmationDialog(error); }
    void showControls(int32_t dialog, int32_t sub, bool show) override { ui.showControls(dialog, sub, show); }
    int32_t finishDialog(int32_t dialog) override { return ui.finishDialog(dialog); }
    int32_t finishSubDialog(int32_t dialog, int32_t sub) override { return ui.finishSubDialog(dialog, sub); }
    int32_t commitFields(int32_t dialog) override { return ui.commitFields(dialog); }
    int32_t commitSubDialogFields(int32_t dialog, int32_t sub) override {
        return ui.commitSubDialogFields(dialog, sub);
    }
    int32_t clearTasks() override { return ui.clearTasks(); }
    int32_t destroySubDialog() override { return ui.destroySubDialog(); }
    int32_t retainControl(const char* name) override { return ui.retainControl(name); }
    // RunProcedureTest sets the answer 1 for this operation before it calls ConfirmExit, which is
    // how it cancels a run.
    bool confirmCancel() override { return ui.confirmCancel(); }
    int32_t enableButtons(bool enable) override { return ui.enableButtons(enable); }
    void processEvents() override { ui.processEvents(); }
    int32_t setProgress(int32_t percent) override { return ui.setProgress(percent); }
    int32_t setStatusText(const char* text) override { return ui.setStatusText(text); }
    int32_t pumpEvents() override { return ui.pumpEvents(); }
    int32_t appendLog(const char* text, bool flush) override { return ui.appendLog(text, flush); }
    void clearLog() override { ui.clearLog(); }
    int32_t messageBox(const char* text, int32_t type) override { return ui.messageBox(text, type); }
    int32_t beginProgress() override { return ui.beginProgress(); }
    int32_t endProgress() override { return ui.endProgress(); }
    int32_t getIgnoreErrors() override { return ui.getIgnoreErrors(); }
    int32_t setTaskState(const char* taskName, const char* label, int32_t state) override {
        return ui.setTaskState(taskName, label, state);
    }
    void windowCommand(int32_t op) override { ui.windowCommand(op); }
    void showHelp() override { ui.showHelp(); }
    const char* getName() override { return ui.getName(); }
    void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) override {
        ui.showMessage(text, title, kind, flags);
    }
    void showSplashScreen(const PayloadData* image, int32_t width, int32_t height) override {
        ui.showSplashScreen(image, width, height);
    }
};

}  // namespace launcher_test
