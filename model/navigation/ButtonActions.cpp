// A button's action: items separated by ";", each recognised by its beginning (without regard to
// case) and run in order. What fails is written to the debug log and the next item still runs;
// only "Cancel" ends the list.
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/strings/TextSplitting.h"

namespace {

// What a failed step reports, for a line of the debug log.
String failureText(const ErrorChain* error) {
    String text = errorChainToText(error);
    // An error without text still leaves something readable in the log line.
    if (text.c_str() == nullptr || text.c_str()[0] == '\0') text.assign("<unknown>");
    return text;
}

}  // namespace

// For "Help;Run:a;Cancel;Iconize" the help opens, RunFiles gets "a", the exit is confirmed, and
// Iconize is never reached.
void Installer::DoButtonAction(InstallerUI* ui, const char* action) {
    if (action == nullptr) return;
    GrowableArray<String> items;
    (void)splitString(action, ';', items, 0);
    for (const String& held : items) {
        const char* item = held.c_str();
        if (item == nullptr) continue;
        // Only the beginning is compared, so an item such as "Cancelled=1" counts as Cancel and is
        // not assigned as a variable. A new keyword must not be the beginning of a longer one
        // tested after it.
        if (startsWithIgnoringCase(item, "Cancel")) {
            (void)ConfirmExit(ui);
            return;
        }
        if (startsWithIgnoringCase(item, "Help")) {
            (void)OpenHelpURL(ui);
        } else if (startsWithIgnoringCase(item, "Run:")) {
            // Skips the four characters of "Run:", so "Run:setup" gives the tag "setup". "URL:"
            // below has the same length.
            const char* tag = item + 4;
            if (tag[0] == '\0') {
                if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Empty action tag in a button!");
            } else if (int32_t result = RunFiles(ui, tag); result != 0 && debugLog_ != nullptr) {
                debugLog_->Printf("ERROR: Failed performing RunFiles(..) for %s (error: %d)", tag, result);
            }
        } else if (startsWithIgnoringCase(item, "URL:")) {
            const char* url = item + 4;
            if (url[0] == '\0') {
                if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Empty URL in a button");
                continue;
            }
            // A chain of its own for each item, so a failure here cannot be taken for one of a
            // later item.
            ScopedErrorChain error;
            runProgram(error.out(), url, nullptr, 1, nullptr, ui, 100, nullptr, nullptr);
            if (error && debugLog_ != nullptr)
                debugLog_->Printf("ERROR: Failed opening URL: %s (error: %s)", url, failureText(error.get()).c_str());
        } else if (startsWithIgnoringCase(item, "EvalTriggers")) {
            // The dialog and sub-dialog are read when this item is reached, so the triggers see
            // the position that earlier items of the list left.
            EvaluateTriggers(ui, kTriggerOnButton, currentDialog_, currentSubDialog_);
        } else if (startsWithIgnoringCase(item, "Iconize")) {
            if (ui != nullptr) ui->windowCommand(InstallerUI::kWindowIconize);
        } else if (startsWithIgnoringCase(item, "ConfirmExit")) {
            // Without a front end there is no dialog to show; the item is skipped without a log
            // line and the next one runs.
            if (ui == nullptr) continue;
            ScopedErrorChain error;
            ui->setExitConfirmationDialog(error.out());
            if (error && debugLog_ != nullptr)
                debugLog_->Printf("ERROR: Failed opening exit confirmation dialog: %s", failureText(error.get()).c_str());
        } else if (startsWithIgnoringCase(item, "ReturnFromExit")) {
            if (ui == nullptr) continue;
            ScopedErrorChain error;
            ui->returnFromExitConfirmationDialog(error.out());
            if (error && debugLog_ != nullptr)
                debugLog_->Printf("ERROR: Failed to return from exit confirmation dialog: %s",
                                  failureText(error.get()).c_str());
        } else if (startsWithIgnoringCase(item, "ExitConfirmed")) {
            // Only sets the flag that IsExitConfirmed gives to the front end; the remaining items
            // still run.
            exitConfirmed_ = 1;
        } else {
            (void)AssignVariable(item);
        }
    }
}
