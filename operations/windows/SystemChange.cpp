/*
 * Reports one system change and keeps its action-log record in step with it. The expected order is
 * writeRecord, the change itself, changeFailed if it did not succeed, then show. In between,
 * logError and logLine leave the first failure's text in reason, which show and showFailure append
 * to their line and then clear for the next change.
 */
#include "operations/windows/SystemChange.h"

#include "model/InstallerUI.h"
#include "operations/ArmedRecord.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

void SystemChange::pumpEvents() const {
    if (ui != nullptr) ui->pumpEvents();
}

void SystemChange::show(bool ok, const char* verb, const char* failedVerb, const std::string& object, size_t limit,
                        bool listed) const {
    std::string text = ok ? verb : failedVerb;
    text += object;
    // The limit counts the verb too, but not the reason, which is added afterwards and so stays
    // whole.
    if (text.size() > limit) text.resize(limit);
    if (!ok && !reason.empty()) text += ": " + reason;
    if (!ok) wini.lastChangeFailure_ = reason;
    reason.clear();
    if (ui != nullptr) ui->appendLog(text.c_str(), false);
    if (!ok && listed && wini.messageList_ != nullptr) (void)wini.messageList_->add(text.c_str());
}

void SystemChange::showFailure(const std::string& shown) const {
    const std::string text = reason.empty() ? shown : shown + ": " + reason;
    reason.clear();
    if (ui != nullptr) ui->appendLog(text.c_str(), false);
    if (wini.messageList_ != nullptr) (void)wini.messageList_->add(text.c_str());
}

bool SystemChange::writeRecord(std::initializer_list<const char*> fields) const {
    if (record == nullptr) return true;
    ScopedErrorChain error;
    record->write(error.out(), fields);
    if (!error) return true;
    logError("Could not write the action-log record of the change", error.get());
    return false;
}

void SystemChange::changeFailed() const {
    if (record == nullptr) return;
    ScopedErrorChain error;
    record->failed(error.out());
    if (error) logError("Could not take back the action-log record of a failed change", error.get());
}

void SystemChange::logError(const char* what, const ErrorChain* error) const {
    wini.debugLine("ERROR: %s: %s", what, Wini::chainLine(error).c_str());
    // Only the first error sets the reason; later ones, such as a record that cannot be taken
    // back, reach the debug log alone.
    if (reason.empty()) reason = Wini::reasonOf(error);
    if (reason.empty()) reason = what;
}

void SystemChange::logLine(const std::string& line) const {
    wini.debugLine("%s", line.c_str());
    // rfind from position 0 tests whether the line begins with the prefix, whose 7 characters are
    // then dropped: "ERROR: no access" followed by a line break leaves "no access".
    if (!reason.empty() || line.rfind("ERROR: ", 0) != 0) return;
    reason = line.substr(7);
    for (char& c : reason) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    while (!reason.empty() && reason.back() == ' ') reason.pop_back();
}
