/*
 * Stands in for a real front end by noting an operation's name and arguments in calls and then
 * giving back what the answers table holds for it, or a neutral value. Operations that take no key
 * go through noted, while those answered by a text or a name, and those with another default, note
 * and look up in two separate steps. The call is noted before the answer is looked up, so the log
 * shows it whatever the answer is. The two exit-confirmation operations report through an error
 * chain instead of a result, and shownTexts reads the log back.
 */
#include "model_common/RecordingUI.h"

#include <cstdint>

#include "model/InstallExchangeInfo.h"
#include "payload/PayloadData.h"
#include "support/errors/ErrorChain.h"

namespace ostra_test {

// A null key is looked up as the empty key. An answer with result 0 still counts as an answer, so
// it overrides a neutral value that is not 0.
int32_t RecordingUI::resultOf(const char* operation, const char* key, int32_t neutral) const {
    const Answer* answer = answers.find(operation, key != nullptr ? key : "");
    return answer != nullptr ? answer->result : neutral;
}

// Without a failing answer the caller's chain is released, so an error left from an earlier step
// does not read as a failure of this one. The message goes through "%s" so that a percent sign in
// a test's text is not taken as a format.
void RecordingUI::exitConfirmationStep(const char* operation, ErrorChain** error) {
    const Answer* answer = answers.find(operation);
    if (answer != nullptr && answer->fails()) {
        makeError(error, "RecordingUI", answer->errorCode, "%s", answer->errorMessage.c_str());
        return;
    }
    ErrorChain::release(error);
}

int32_t RecordingUI::startDialogs() { return noted("startDialogs"); }

void RecordingUI::endDialogs() { calls.note("endDialogs"); }

int32_t RecordingUI::showDialog(int32_t dialog) { return noted("showDialog", dialog); }

int32_t RecordingUI::showSubDialog(int32_t dialog, int32_t sub) { return noted("showSubDialog", dialog, sub); }

int32_t RecordingUI::updateNavigation(int32_t dialog, int32_t sub) { return noted("updateNavigation", dialog, sub); }

// Does not use noted because the triggers have to run between the note and the answer. They are
// given this front end, so whatever they call on it appears in the log after the refreshDialog
// entry.
int32_t RecordingUI::refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) {
    calls.note("refreshDialog", dialog, sub, flags, restoreFocus);
    if (fieldChangeTriggers != nullptr) fieldChangeTriggers->EvaluateTriggers(this, 2, dialog, sub);
    return resultOf("refreshDialog", nullptr, 0);
}

int32_t RecordingUI::refreshFields() { return noted("refreshFields"); }

int32_t RecordingUI::refreshControls() { return noted("refreshControls"); }

void RecordingUI::setExitConfirmationDialog(ErrorChain** error) {
    calls.note("setExitConfirmationDialog");
    exitConfirmationStep("setExitConfirmationDialog", error);
}

void RecordingUI::returnFromExitConfirmationDialog(ErrorChain** error) {
    calls.note("returnFromExitConfirmationDialog");
    exitConfirmationStep("returnFromExitConfirmationDialog", error);
}

void RecordingUI::showControls(int32_t dialog, int32_t sub, bool show) {
    calls.note("showControls", dialog, sub, show);
}

int32_t RecordingUI::finishDialog(int32_t dialog) { return noted("finishDialog", dialog); }

int32_t RecordingUI::finishSubDialog(int32_t dialog, int32_t sub) { return noted("finishSubDialog", dialog, sub); }

int32_t RecordingUI::commitFields(int32_t dialog) { return noted("commitFields", dialog); }

int32_t RecordingUI::commitSubDialogFields(int32_t dialog, int32_t sub) {
    return noted("commitSubDialogFields", dialog, sub);
}

int32_t RecordingUI::clearTasks() { return noted("clearTasks"); }

int32_t RecordingUI::destroySubDialog() { return noted("destroySubDialog"); }

int32_t RecordingUI::retainControl(const char* name) {
    calls.note("retainControl", name);
    return resultOf("retainControl", name, 0);
}

// Any result other than 0 counts as the user's yes.
bool RecordingUI::confirmCancel() {
    calls.note("confirmCancel");
    return resultOf("confirmCancel", nullptr, 0) != 0;
}

int32_t RecordingUI::enableButtons(bool enable) { return noted("enableButtons", enable); }

void RecordingUI::processEvents() { calls.note("processEvents"); }

int32_t RecordingUI::setProgress(int32_t percent) { return noted("setProgress", percent); }

int32_t RecordingUI::setStatusText(const char* text) {
    calls.note("setStatusText", text);
    return resultOf("setStatusText", text, 0);
}

int32_t RecordingUI::pumpEvents() { return noted("pumpEvents"); }

// Recovers the texts from the noted calls, so it relies on the form "appendLog(text, flush)" in
// which they are written down.
std::vector<std::string> RecordingUI::shownTexts() const {
    std::vector<std::string> texts;
    const std::string prefix = "appendLog(";
    for (const std::string& call : calls.of("appendLog")) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix, the form a null text is noted in.
        if (call.rfind(prefix + "null, ", 0) == 0) continue;
        // Cuts at the last ", " because the text may hold one itself. For "appendLog(a, b, F)" the
        // prefix is 10 long and the last ", " is at 14, so 4 characters are taken: "a, b".
        texts.push_back(call.substr(prefix.size(), call.rfind(", ") - prefix.size()));
    }
    return texts;
}

int32_t RecordingUI::appendLog(const char* text, bool flush) {
    calls.note("appendLog", text, flush);
    return resultOf("appendLog", text, 0);
}

void RecordingUI::clearLog() { calls.note("clearLog"); }

int32_t RecordingUI::messageBox(const char* text, int32_t type) {
    calls.note("messageBox", text, type);
    return resultOf("messageBox", text, 0);
}

int32_t RecordingUI::beginProgress() {
    calls.note("beginProgress");
    // The interface's own beginProgress runs even when an answer replaces its result, since the
    // argument is evaluated before the lookup. endProgress works the same way.
    return resultOf("beginProgress", nullptr, InstallerUI::beginProgress());
}

int32_t RecordingUI::endProgress() {
    calls.note("endProgress");
    return resultOf("endProgress", nullptr, InstallerUI::endProgress());
}

int32_t RecordingUI::isGraphical() { return noted("isGraphical"); }

int32_t RecordingUI::getIgnoreErrors() { return noted("getIgnoreErrors"); }

int32_t RecordingUI::setTaskState(const char* taskName, const char* label, int32_t state) {
    calls.note("setTaskState", taskName, label, state);
    // The answer depends on the task's name alone; the label and the state are seen only in the
    // log.
    return resultOf("setTaskState", taskName, 0);
}

void RecordingUI::windowCommand(int32_t op) { calls.note("windowCommand", op); }

void RecordingUI::showHelp() { calls.note("showHelp"); }

const char* RecordingUI::getName() {
    calls.note("getName");
    const Answer* answer = answers.find("getName");
    // The pointer leads into the answer's own text, so it holds only while that answer stays in
    // place unchanged.
    return answer != nullptr ? answer->text.c_str() : InstallerUI::getName();
}

void RecordingUI::setExitCode(int32_t code) { calls.note("setExitCode", code); }

void RecordingUI::showMessage(const char* text, const char* title, int32_t kind, int32_t flags) {
    calls.note("showMessage", text, title, kind, flags);
}

void RecordingUI::showSplashScreen(const PayloadData* image, int32_t width, int32_t height) {
    // A null image is noted as size -1, which keeps it apart from an image of 0 bytes.
    calls.note("showSplashScreen", image != nullptr ? image->size : int64_t{-1}, width, height);
}

}  // namespace ostra_test
