// A front end for the engine's tests: every operation writes down its call (calls) and answers
// from a table (answers), so a test decides what the user says and sees what the engine showed.
//
// Keys: the text of messageBox, setStatusText and appendLog, the name of retainControl and
// setTaskState; the other operations answer for any key. Without an answer an
// operation that returns an int gives 0 (success), confirmCancel false (the user does not
// confirm), isGraphical and getIgnoreErrors 0, and the operations that the interface gives a
// default keep it. An answer that fails makes the two exit-confirmation operations report an
// error chain with its code and message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/InstallerUI.h"

#include "model_common/AnswerTable.h"
#include "model_common/CallLog.h"

class InstallExchangeInfo;

namespace ostra_test {

class RecordingUI : public InstallerUI {
public:
    CallLog calls;
    // The texts that appendLog was given, in order, without the null ones.
    std::vector<std::string> shownTexts() const;
    AnswerTable answers;
    // When set, refreshDialog first runs that engine's field-change triggers of the dialog, as
    // the graphical front end does.
    InstallExchangeInfo* fieldChangeTriggers = nullptr;

    int32_t startDialogs() override;
    void endDialogs() override;
    int32_t showDialog(int32_t dialog) override;
    int32_t showSubDialog(int32_t dialog, int32_t sub) override;
    int32_t updateNavigation(int32_t dialog, int32_t sub) override;
    int32_t refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) override;
    int32_t refreshFields() override;
    int32_t refreshControls() override;
    void setExitConfirmationDialog(ErrorChain** error) override;
    void returnFromExitConfirmationDialog(ErrorChain** error) override;
    void showControls(int32_t dialog, int32_t sub, bool show) override;
    int32_t finishDialog(int32_t dialog) override;
    int32_t finishSubDialog(int32_t dialog, int32_t sub) override;
    int32_t commitFields(int32_t dialog) override;
    int32_t commitSubDialogFields(int32_t dialog, int32_t sub) override;
    int32_t clearTasks() override;
    int32_t destroySubDialog() override;
    int32_t retainControl(const char* name) override;
    bool confirmCancel() override;
    int32_t enableButtons(bool enable) override;
    void processEvents() override;
    int32_t setProgress(int32_t percent) override;
    int32_t setStatusText(const char* text) override;
    int32_t pumpEvents() override;
    int32_t appendLog(const char* text, bool flush) override;
    void clearLog() override;
    int32_t messageBox(const char* text, int32_t type) override;
    int32_t beginProgress() override;
    int32_t endProgress() override;
    int32_t isGraphical() override;
    int32_t getIgnoreErrors() override;
    int32_t setTaskState(const char* taskName, const char* label, int32_t state) override;
    void windowCommand(int32_t op) override;
    void showHelp() override;
    const char* getName() override;
    void setExitCode(int32_t code) override;
    void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) override;
    // Notes the image's size and the asked width and height.
    void showSplashScreen(const PayloadData* image, int32_t width, int32_t height) override;

private:
    // The answer's result for the key (null: any), else the neutral one.
    int32_t resultOf(const char* operation, const char* key, int32_t neutral) const;
    // Notes the call; the answer's result for any key, else 0.
    template <class... Arguments>
    int32_t noted(const char* operation, const Arguments&... arguments) {
        calls.note(operation, arguments...);
        return resultOf(operation, nullptr, 0);
    }
    void exitConfirmationStep(const char* operation, ErrorChain** error);
};

}  // namespace ostra_test
