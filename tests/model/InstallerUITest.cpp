#include "model/InstallerUI.h"

#include <gtest/gtest.h>

#include <string>

#include "launcher/payload/PayloadData.h"
#include "support/errors/ErrorChain.h"

#include "CallLogUI.h"

namespace {

// A front end that implements only what every front end must: the operations with a default
// keep the interface's own answer.
struct Row {
    const char* operation;
    std::string (*call)(InstallerUI& ui);
    const char* expected;
};

std::string reportAfter(void (InstallerUI::*operation)(ErrorChain**), InstallerUI& ui) {
    // An error handle that still holds an older report: success leaves it empty.
    ScopedErrorChain error;
    makeError(error.out(), "Caller", -4, "older");
    (ui.*operation)(error.out());
    return error ? "an error" : "no error";
}

TEST(InstallerUI, EveryDefaultedOperationGivesItsNeutralAnswer) {
    const Row rows[] = {
        {"setExitConfirmationDialog",
         [](InstallerUI& ui) { return reportAfter(&InstallerUI::setExitConfirmationDialog, ui); }, "no error"},
        {"returnFromExitConfirmationDialog",
         [](InstallerUI& ui) { return reportAfter(&InstallerUI::returnFromExitConfirmationDialog, ui); },
         "no error"},
        {"beginProgress", [](InstallerUI& ui) { return std::to_string(ui.beginProgress()); }, "-1"},
        {"endProgress", [](InstallerUI& ui) { return std::to_string(ui.endProgress()); }, "-1"},
        {"showHelp",
         [](InstallerUI& ui) {
             ui.showHelp();
             return std::string("done");
         },
         "done"},
        {"getName", [](InstallerUI& ui) { return std::string(ui.getName()); }, "Unknown"},
        {"showSplashScreen",
         [](InstallerUI& ui) {
             uint8_t pixels[4] = {1, 2, 3, 4};
             PayloadData image{4, pixels};
             ui.showSplashScreen(&image, 2, 2);
             bool untouched = image.size == 4 && image.buffer == pixels && pixels[0] == 1 && pixels[3] == 4;
             return std::string(untouched ? "image untouched" : "image changed");
         },
         "image untouched"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        CallLogUI ui;
        EXPECT_EQ(row.call(ui), row.expected);
        // A default never reaches into the front end's own operations.
        EXPECT_TRUE(ui.calls.empty());
    }
}

}  // namespace
