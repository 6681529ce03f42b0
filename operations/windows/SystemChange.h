// What one system change of the back end (an environment variable, an INI key) is made with:
// the back end, the front end (may be null) and the record armed for it (null: nothing is
// recorded, as in an undo). It shows the outcome the way every system change does (a line that
// begins with its verb, or with "FAILED to ", which goes to the installer's message list too),
// writes the armed record before the change and takes it back when the change failed. A failed
// change's line ends with the reason of its first error logged (through logError, or an
// "ERROR: " line of logLine).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

class ArmedRecord;
class InstallerUI;
class Wini;
struct ErrorChain;

// The reason of an undo whose record cannot be taken as it stands.
constexpr char kDamagedRecord[] = "its record in the action log is cut or damaged";

struct SystemChange {
    Wini& wini;
    InstallerUI* ui;
    ArmedRecord* record;
    // The first failure's reason for the FAILED line; empty while none was logged.
    mutable std::string reason = {};

    void pumpEvents() const;
    // The verb (on success) or the failure's verb, then the object, cut to limit bytes, into the
    // front end's log; a failure also to the message list unless listed is false.
    void show(bool ok, const char* verb, const char* failedVerb, const std::string& object, size_t limit,
              bool listed = true) const;
    // A failure without a front-end text of its own: the text (with the reason, when one was
    // logged) to the front end and the message list.
    void showFailure(const std::string& text) const;
    // Writes the armed record with the fields of the change's entry: false, logged, when it could
    // not be written, and the change must not be made. True when nothing is armed.
    bool writeRecord(std::initializer_list<const char*> fields) const;
    // The change failed after its record was written.
    void changeFailed() const;
    // A line of the debug log.
    void logLine(const std::string& line) const;
    // "ERROR: <what>: <the error>" in the debug log.
    void logError(const char* what, const ErrorChain* error) const;
};
