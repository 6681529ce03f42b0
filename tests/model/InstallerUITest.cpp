/*
 * Checks the answers that InstallerUI's own method bodies give when a front end does not replace
 * them. Each row calls one of them on a RecordingUI by its qualified name and turns the outcome
 * into text. The loop then compares that text and makes sure the front end recorded no call.
 */
#include "model/InstallerUI.h"

#include <gtest/gtest.h>

#include <string>

#include "payload/PayloadData.h"
#include "support/errors/ErrorChain.h"

#include "model_common/RecordingUI.h"

namespace {

// The interface's own bodies, called past the recording front end's overrides: each gives its
// neutral answer and never reaches into the front end's other operations.
struct Row {
    const char* operation;
    std::string (*call)(ostra_test::RecordingUI& ui);
    const char* expected;
};

// An error handle that still holds an older report: success leaves it empty.
std::string reportAfter(void (*step)(ostra_test::RecordingUI& ui, ErrorChain** error), ostra_test::RecordingUI& ui) {
    ScopedErrorChain error;
    makeError(error.out(), "Caller", -4, "older");
    step(ui, error.out());
    return error ? "an error" : "no error";
}

TEST(InstallerUI, EveryDefaultedOperationGivesItsNeutralAnswer) {
    using ostra_test::RecordingUI;
    const Row rows[] = {
        {"setExitConfirmationDialog",
         [](RecordingUI& ui) {
             // The inner lambda captures nothing, as reportAfter takes a plain function pointer;
             // the front end therefore comes in as u.
             return reportAfter([](RecordingUI& u, ErrorChain** e) { u.InstallerUI::setExitConfirmationDialog(e); },
                                ui);
         },
         "no error"},
        {"returnFromExitConfirmationDialog",
         [](RecordingUI& ui) {
             return reportAfter(
                 [](RecordingUI& u, ErrorChain** e) { u.InstallerUI::returnFromExitConfirmationDialog(e); }, ui);
         },
         "no error"},
        {"beginProgress", [](RecordingUI& ui) { return std::to_string(ui.InstallerUI::beginProgress()); }, "-1"},
        {"endProgress", [](RecordingUI& ui) { return std::to_string(ui.InstallerUI::endProgress()); }, "-1"},
        {"showHelp",
         [](RecordingUI& ui) {
             // Returns nothing, so reaching "done" is the whole check, together with the empty
             // call list.
             ui.InstallerUI::showHelp();
             return std::string("done");
         },
         "done"},
        {"getName", [](RecordingUI& ui) { return std::string(ui.InstallerUI::getName()); }, "Unknown"},
        {"showSplashScreen",
         [](RecordingUI& ui) {
             // The check covers the record itself, by size and pointer, and the data behind it, by
             // the first and last byte.
             uint8_t pixels[4] = {1, 2, 3, 4};
             PayloadData image{4, pixels};
             ui.InstallerUI::showSplashScreen(&image, 2, 2);
             bool untouched = image.size == 4 && image.buffer == pixels && pixels[0] == 1 && pixels[3] == 4;
             return std::string(untouched ? "image untouched" : "image changed");
         },
         "image untouched"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        ostra_test::RecordingUI ui;
        EXPECT_EQ(row.call(ui), row.expected);
        // The row went past the overrides, so a line here could only come from a default body that
        // called another operation virtually.
        EXPECT_TRUE(ui.calls.lines().empty());
    }
}

}  // namespace
