// The action-log record of one change that a back-end operation makes for a section of the
// installation. The entry of such a change (its old value, whether it creates or replaces) is
// known only inside the operation, once it has looked at the machine, but the record must reach
// the log before the change: so the section arms the record for the call (the log and the kind
// word), when the change is to be recorded, and the operation writes it with the entry's fields
// as soon as it knows them, then makes the change, and takes the record back when the change
// failed. Unarmed, write and failed do nothing: a call that records nothing (a removal, a
// clean-up) goes through the same operation.
#pragma once

#include <cstdint>
#include <initializer_list>

class ActionLogWriter;
struct ErrorChain;

class ArmedRecord {
public:
    // With keepFailed, a record stays in the log when its change fails.
    void arm(ActionLogWriter& log, const char* kind, bool keepFailed = false);
    void disarm();
    bool armed() const { return log_ != nullptr; }
    // Whether the armed record has been written.
    bool written() const { return start_ >= 0; }

    // Writes the record, once per arming: the kind and the fields. The writer's error when it
    // could not be written (a field holding a line break or a TAB among them): the change must
    // then not be made. Nothing when unarmed.
    void write(ErrorChain** error, std::initializer_list<const char*> fields);
    // The change failed: the record written for it is taken back, unless the arming keeps it.
    void failed(ErrorChain** error);

private:
    ActionLogWriter* log_ = nullptr;
    const char* kind_ = nullptr;
    bool keepFailed_ = false;
    int64_t start_ = -1;
};

// Arms a record for one call and disarms it at the end of the scope; with log null, or record
// false, nothing is armed.
class ArmedRecordScope {
public:
    ArmedRecordScope(ArmedRecord& record, ActionLogWriter* log, const char* kind, bool keepFailed = false)
        : record_(record) {
        if (log != nullptr) record_.arm(*log, kind, keepFailed);
    }
    ~ArmedRecordScope() { record_.disarm(); }
    ArmedRecordScope(const ArmedRecordScope&) = delete;
    ArmedRecordScope& operator=(const ArmedRecordScope&) = delete;

private:
    ArmedRecord& record_;
};
