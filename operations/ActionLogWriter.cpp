/*
 * Builds lines of TAB-separated fields in memory and writes each to the log in one call. line and
 * record fill pending_ through appendActionLogRecord, records borrows the caller's text, and all
 * three go through writeLine. end_ is the offset where the next line goes: writeLine advances it
 * only after a whole write, takeBack lowers it only after the cut, and their failure paths use it
 * to reposition the file. create or openForAppend must succeed before a line can be written.
 */
#include "operations/ActionLogWriter.h"

#include <cstring>
#include <new>

#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"

namespace {

// How far back openForAppend looks at a time for the last line feed.
constexpr size_t kTailBlock = 4096;

}  // namespace

bool fitsActionLogField(const char* text) { return text == nullptr || std::strpbrk(text, "\r\n\t") == nullptr; }

// The kind and all fields are checked before the first byte is appended, so a refusal leaves out
// unchanged. fields is not read when count is 0 and may then be null, as line passes it.
void appendActionLogRecord(ErrorChain** error, const char* location, std::string& out, const char* kind,
                           const char* const* fields, int32_t count) {
    ErrorChain::release(error);
    if (!fitsActionLogField(kind)) {
        makeError(error, location, -1, "Field %d of the %s record holds a line break or a TAB", 0, "(unnamed)");
        return;
    }
    const char* shownKind = kind != nullptr ? kind : "";
    for (int32_t i = 0; i < count; ++i) {
        if (!fitsActionLogField(fields[i])) {
            makeError(error, location, -1, "Field %d of the %s record holds a line break or a TAB", i + 1, shownKind);
            return;
        }
    }
    const size_t before = out.size();
    try {
        out.append(shownKind);
        for (int32_t i = 0; i < count; ++i) {
            // A null field still gets its TAB, so later fields keep their positions: kind "DIR"
            // with a null and "x" gives DIR, TAB, TAB, x.
            out.push_back(ActionLog::kFieldSeparator);
            if (fields[i] != nullptr) out.append(fields[i]);
        }
        out.append(ActionLog::kLineEnd);
    } catch (const std::bad_alloc&) {
        // Memory may have run out halfway through the line; going back to the old size drops the
        // partial line and needs no memory.
        out.resize(before);
        ErrorChain::assign(error, ErrorChain::outOfMemory());
    }
}

ActionLogWriter::~ActionLogWriter() { close(); }

void ActionLogWriter::create(ErrorChain** error, const char* path) {
    ErrorChain::release(error);
    // close also sets end_ to 0, which is where the first line of a new file goes.
    close();
    host::Result opened = file_.open(path != nullptr ? path : "", host::kAccessWrite, host::Disposition::CreateNew);
    if (!opened.ok()) makeHostError(error, "ActionLogWriter::create", opened);
}

void ActionLogWriter::openForAppend(ErrorChain** error, const char* path) {
    ErrorChain::release(error);
    close();
    const char* location = "ActionLogWriter::openForAppend";
    host::Result r = file_.open(path != nullptr ? path : "", host::kAccessRead | host::kAccessWrite,
                                host::Disposition::OpenExisting);
    int64_t size = 0;
    if (r.ok()) r = file_.size(size);
    // The line kept last is the one that ends with the last line feed of the file.
    int64_t kept = size;
    char block[kTailBlock];
    while (r.ok() && kept > 0) {
        // Blocks are read from the end backwards. With 10000 bytes the first covers 5904 to 9999;
        // if it has no line feed, kept becomes 5904 and the next covers 1808 to 5903. A line feed
        // at index 100 there gives kept = 1808 + 100 + 1 = 1909. A file without a line feed ends
        // with kept at 0 and is emptied.
        const int64_t from = kept > static_cast<int64_t>(sizeof block) ? kept - static_cast<int64_t>(sizeof block) : 0;
        const size_t wanted = static_cast<size_t>(kept - from);
        size_t got = 0;
        r = file_.seek(from, host::SeekOrigin::Begin);
        if (r.ok()) r = file_.read(block, wanted, got);
        // After a short read the search below would look at bytes that did not come from this
        // read.
        if (r.ok() && got != wanted) r = host::Result::error(host::kErrorHandleEof);
        if (!r.ok()) break;
        const void* found = nullptr;
        for (size_t i = wanted; i > 0 && found == nullptr; --i) {
            if (block[i - 1] == '\n') found = block + i - 1;
        }
        if (found != nullptr) {
            kept = from + (static_cast<const char*>(found) - block) + 1;
            break;
        }
        kept = from;
    }
    if (r.ok()) r = file_.seek(kept, host::SeekOrigin::Begin);
    if (r.ok() && kept < size) r = file_.truncate();
    if (!r.ok()) {
        makeHostError(error, location, r);
        // A log that could not be positioned is not kept open, so later writes are refused instead
        // of landing at an unknown place.
        close();
        return;
    }
    end_ = kept;
}

void ActionLogWriter::close() {
    (void)file_.close();
    end_ = 0;
}

void ActionLogWriter::line(ErrorChain** error, const char* text) {
    ErrorChain::release(error);
    const char* location = "ActionLogWriter::line";
    if (!fitsActionLogField(text)) {
        makeError(error, location, -1, "A header line of the action log holds a line break or a TAB");
        return;
    }
    pending_.clear();
    appendActionLogRecord(error, location, pending_, text, nullptr, 0);
    if (*error == nullptr) writeLine(error, location, nullptr);
}

void ActionLogWriter::record(ErrorChain** error, const char* kind, std::initializer_list<const char*> fields,
                             int64_t* start) {
    record(error, kind, fields.begin(), static_cast<int32_t>(fields.size()), start);
}

void ActionLogWriter::record(ErrorChain** error, const char* kind, const char* const* fields, int32_t count,
                             int64_t* start) {
    ErrorChain::release(error);
    const char* location = "ActionLogWriter::record";
    pending_.clear();
    ScopedErrorChain refused;
    appendActionLogRecord(refused.out(), location, pending_, kind, fields, count);
    if (refused) {
        refused.handTo(error);
        return;
    }
    writeLine(error, location, start);
}

void ActionLogWriter::records(ErrorChain** error, std::string& text) {
    ErrorChain::release(error);
    // The text is swapped in, not copied, and not checked here, so its fields must have passed
    // appendActionLogRecord. The second swap runs after a failed write too.
    pending_.swap(text);
    writeLine(error, "ActionLogWriter::records", nullptr);
    pending_.swap(text);
}

void ActionLogWriter::writeLine(ErrorChain** error, const char* location, int64_t* start) {
    if (!file_.isOpen()) {
        makeHostError(error, location, host::Result::error(host::kErrorInvalidHandle));
        return;
    }
    size_t written = 0;
    host::Result r = file_.write(pending_.data(), pending_.size(), written);
    if (r.ok() && written == pending_.size()) {
        if (start != nullptr) *start = end_;
        end_ += static_cast<int64_t>(written);
        return;
    }
    if (r.ok()) {
        makeError(error, location, -1, "%zu of %zu bytes written", written, pending_.size());
    } else {
        makeHostError(error, location, r);
    }
    // Half a record would run into the next one: the file goes back to where the line began.
    if (written > 0) {
        // With end_ at 500 and 30 of 80 bytes written, the file is cut at 500 again and end_ stays
        // there.
        if (file_.seek(end_, host::SeekOrigin::Begin).ok()) (void)file_.truncate();
    }
}

void ActionLogWriter::takeBack(ErrorChain** error, int64_t start) {
    ErrorChain::release(error);
    const char* location = "ActionLogWriter::takeBack";
    if (!file_.isOpen()) {
        makeHostError(error, location, host::Result::error(host::kErrorInvalidHandle));
        return;
    }
    // Only the range is checked, so start must be an offset that record gave. A start equal to
    // end_ cuts nothing.
    if (start < 0 || start > end_) {
        makeError(error, location, -1, "No record of the action log starts at %lld", static_cast<long long>(start));
        return;
    }
    host::Result r = file_.seek(start, host::SeekOrigin::Begin);
    if (r.ok()) r = file_.truncate();
    if (!r.ok()) {
        makeHostError(error, location, r);
        // The records stay; the next one must still go after them, not over them.
        (void)file_.seek(end_, host::SeekOrigin::Begin);
        return;
    }
    end_ = start;
}
