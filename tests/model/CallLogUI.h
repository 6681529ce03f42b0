// A front end that does nothing but write down which of its operations were called, with the
// arguments that matter to the tests here.
#pragma once

#include <string>
#include <vector>

#include "model/InstallerUI.h"

// Stands in for a real front end by passing each call to note(), which stores it and returns 0.
// Operations that return a number therefore answer 0, whatever they are given. Apart from
// appendLog only the name is kept, so a test can check which calls came and in what order, but not
// their arguments.
class CallLogUI : public InstallerUI {
public:
    // In order of calling. The class never empties it, so a test interested in one step has to
    // clear it first.
    std::vector<std::string> calls;

    int32_t startDialogs() override { return note("startDialogs"); }
    void endDialogs() override { note("endDialogs"); }
    int32_t showDialog(int32_t) override { return note("showDialog"); }
    int32_t showSubDialog(int32_t, int32_t) override { return note("showSubDialog"); }
    int32_t updateNavigation(int32_t, int32_t) override { return note("updateNavigation"); }
    int32_t refreshDialog(int32_t, int32_t, int32_t, bool) override { return note("refreshDialog"); }
    int32_t refreshFields() override { return note("refreshFields"); }
    int32_t refreshControls() override { return note("refreshControls"); }
    void showControls(int32_t, int32_t, bool) override { note("showControls"); }
    int32_t finishDialog(int32_t) override { return note("finishDialog"); }
    int32_t finishSubDialog(int32_t, int32_t) override { return note("finishSubDialog"); }
    int32_t commitFields(int32_t) override { return note("commitFields"); }
    int32_t commitSubDialogFields(int32_t, int32_t) override { return note("commitSubDialogFields"); }
    int32_t clearTasks() override { return note("clearTasks"); }
    int32_t destroySubDialog() override { return note("destroySubDialog"); }
    int32_t retainControl(const char*) override { return note("retainControl"); }
    // As note() returns 0, the answer is true each time.
    bool confirmCancel() override { return note("confirmCancel") == 0; }
    int32_t enableButtons(bool) override { return note("enableButtons"); }
    void processEvents() override { note("processEvents"); }
    int32_t setProgress(int32_t) override { return note("setProgress"); }
    int32_t setStatusText(const char*) override { return note("setStatusText"); }
    int32_t pumpEvents() override { return note("pumpEvents"); }
    // appendLog("a", true) is stored as "appendLog(a, flush)" and a null text without flush as
    // "appendLog(null)". The null has to be caught, as a std::string must not be built from a null
    // pointer.
    int32_t appendLog(const char* text, bool flush) override {
        return note(std::string("appendLog(") + (text != nullptr ? text : "null") + (flush ? ", flush)" : ")"));
    }
    void clearLog() override { note("clearLog"); }
    int32_t messageBox(const char*, int32_t) override { return note("messageBox"); }
    // The 0 makes callers see a front end that is not graphical.
    int32_t isGraphical() override { return note("isGraphical"); }
    int32_t getIgnoreErrors() override { return note("getIgnoreErrors"); }
    int32_t setTaskState(const char*, const char*, int32_t) override { return note("setTaskState"); }
    void windowCommand(int32_t) override { note("windowCommand"); }
    void setExitCode(int32_t) override { note("setExitCode"); }
    void showMessage(const char*, const char*, int32_t, int32_t) override { note("showMessage"); }

private:
    // The single place where calls are stored. Its 0 is the result that the overrides pass on.
    int32_t note(const std::string& call) {
        calls.push_back(call);
        return 0;
    }
};
