/*
 * Ties one log record to one change: start_ is -1 until write succeeds and then holds the offset
 * at which failed cuts the record off.
 */
#include "operations/ArmedRecord.h"

#include "operations/ActionLogWriter.h"
#include "support/errors/ErrorChain.h"

void ArmedRecord::arm(ActionLogWriter& log, const char* kind, bool keepFailed) {
    log_ = &log;
    kind_ = kind;
    keepFailed_ = keepFailed;
    start_ = -1;
}

void ArmedRecord::disarm() {
    log_ = nullptr;
    kind_ = nullptr;
    keepFailed_ = false;
    start_ = -1;
}

void ArmedRecord::write(ErrorChain** error, std::initializer_list<const char*> fields) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (log_ == nullptr || start_ >= 0) return;
    int64_t start = -1;
    log_->record(error, kind_, fields, &start);
    if (*error == nullptr) start_ = start;
}

void ArmedRecord::failed(ErrorChain** error) {
    ErrorChain::release(error);
    // A kept record leaves start_ set, so written stays true and a second write does nothing.
    if (log_ == nullptr || start_ < 0 || keepFailed_) return;
    log_->takeBack(error, start_);
    start_ = -1;
}
