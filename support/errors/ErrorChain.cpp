#include "support/errors/ErrorChain.h"

#include <cstdio>

#include "support/Memory.h"
#include "support/strings/CString.h"
#include "support/strings/StringBuilder.h"

namespace {

// Constant-initialised, so it exists before any static constructor could report an error.
ErrorChain g_outOfMemory = {nullptr, "out of memory", -1, nullptr, nullptr, 1};

bool isShared(const ErrorChain* record) {
    return record == &g_outOfMemory;
}

// A new record with the formatted message and the given cause (whose reference it takes over),
// or null when the heap is exhausted.
ErrorChain* newRecord(const char* location, int32_t code, ErrorChain* cause, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));

ErrorChain* newRecord(const char* location, int32_t code, ErrorChain* cause, const char* format, va_list args) {
    auto* record = static_cast<ErrorChain*>(heapAllocate(sizeof(ErrorChain)));
    if (record == nullptr) return nullptr;
    record->location = location;
    record->message[0] = '\0';
    if (format != nullptr) {
        // One byte of the field stays unused: the text is limited to 510 characters.
        if (std::vsnprintf(record->message, ErrorChain::kMaxMessageLength + 1, format, args) < 0) {
            record->message[0] = '\0';
        }
    }
    record->code = code;
    record->cause = cause;
    record->deleter = heapFree;
    record->referenceCount = 1;
    return record;
}

// Puts a fresh record (or the out-of-memory record when there is none) in the handle. previous
// is the reference the handle held and is released after the store; cause is the chain the
// record was meant to wrap, released as well when the record could not be made.
void store(ErrorChain** handle, ErrorChain* previous, ErrorChain* record, ErrorChain* cause) {
    if (record == nullptr) {
        ErrorChain::releaseChain(cause);
        record = &g_outOfMemory;
    }
    *handle = record;
    ErrorChain::releaseChain(previous);
}

// Copies the pieces of a rendering into a caller's buffer, keeping the length so that a long
// chain is not measured again for every piece; stops taking pieces once the buffer is full.
class BoundedWriter {
public:
    BoundedWriter(char* buffer, int32_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
    bool full() const { return length_ == size_ - 1; }
    void append(const char* text) {
        int32_t written = copyBounded(buffer_ + length_, text, size_ - length_);
        if (written > 0) length_ += written - 1;
    }

private:
    char* buffer_;
    int32_t size_;
    int32_t length_ = 0;
};

}  // namespace

void ErrorChain::assign(ErrorChain** target, ErrorChain* source) {
    if (target == nullptr || *target == source) return;
    // The source may live only through the target's chain: it is counted before that is dropped.
    if (source != nullptr && !isShared(source)) ++source->referenceCount;
    ErrorChain* previous = *target;
    *target = source;
    releaseChain(previous);
}

void ErrorChain::release(ErrorChain** handle) {
    if (handle == nullptr || *handle == nullptr) return;
    ErrorChain* record = *handle;
    *handle = nullptr;
    releaseChain(record);
}

void ErrorChain::releaseChain(ErrorChain* record) {
    // The records that die are linked backwards through their cause fields while walking down,
    // so they can then be freed oldest first without recursion or extra memory.
    ErrorChain* dead = nullptr;
    while (record != nullptr && !isShared(record)) {
        if (--record->referenceCount > 0) break;
        ErrorChain* older = record->cause;
        record->cause = dead;
        dead = record;
        record = older;
    }
    while (dead != nullptr) {
        ErrorChain* newer = dead->cause;
        dead->cause = nullptr;
        if (dead->deleter != nullptr) dead->deleter(dead);
        dead = newer;
    }
}

ErrorChain* ErrorChain::outOfMemory() {
    return &g_outOfMemory;
}

void makeErrorV(ErrorChain** out, const char* location, int32_t code, const char* format, va_list args) {
    if (out == nullptr) return;
    ErrorChain* record = newRecord(location, code, nullptr, format, args);
    store(out, *out, record, nullptr);
}

void makeError(ErrorChain** out, const char* location, int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    makeErrorV(out, location, code, format, args);
    va_end(args);
}

void wrapError(ErrorChain** out, ErrorChain** source, const char* location, int32_t code, const char* format, ...) {
    if (out == nullptr) return;
    ErrorChain* cause = nullptr;
    if (source != nullptr) {
        cause = *source;
        *source = nullptr;
    }
    // With out and source the same handle, the handle's chain is now the cause and nothing else
    // is left to release.
    ErrorChain* previous = out == source ? nullptr : *out;
    va_list args;
    va_start(args, format);
    ErrorChain* record = newRecord(location, code, cause, format, args);
    va_end(args);
    store(out, previous, record, cause);
}

void pushError(ErrorChain** handle, const char* location, int32_t code, const char* format, ...) {
    if (handle == nullptr) return;
    ErrorChain* cause = *handle;
    va_list args;
    va_start(args, format);
    ErrorChain* record = newRecord(location, code, cause, format, args);
    va_end(args);
    store(handle, nullptr, record, cause);
}

int32_t getErrorCode(const ErrorChain* chain, int32_t n) {
    if (n < 0) return 0;
    for (; chain != nullptr; chain = chain->cause, --n) {
        if (n == 0) return chain->code;
    }
    return 0;
}

String errorChainToText(const ErrorChain* chain) {
    StringBuilder text(128, 1.7f);
    if (chain == nullptr) {
        text.append("No error");
        return text.toString();
    }
    for (const ErrorChain* record = chain; record != nullptr; record = record->cause) {
        if (record != chain) text.append(" | ");
        if (record->location != nullptr) text.appendChar('[').append(record->location).append("] ");
        text.append(record->message);
    }
    return text.toString();
}

const char* errorChainToBuffer(const ErrorChain* chain, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return "";
    BoundedWriter text(buffer, size);
    if (chain == nullptr) {
        text.append("No error");
        return buffer;
    }
    for (const ErrorChain* record = chain; record != nullptr && !text.full(); record = record->cause) {
        if (record != chain) text.append(" | ");
        if (record->location != nullptr) {
            text.append("[");
            text.append(record->location);
            text.append("] ");
        }
        text.append(record->message);
    }
    return buffer;
}

void formatErrorChain(String& out, const ErrorChain* chain, bool withSource) {
    StringBuilder text(128, 0.0f);
    // An empty text, not the null String, when there is no chain.
    text.grow(128);
    for (const ErrorChain* record = chain; record != nullptr; record = record->cause) {
        if (record != chain) text.append("\r\n");
        if (withSource) {
            const char* location = record->location != nullptr ? record->location : "<unknown>";
            text.appendFormat("[%s] (%d): ", location, record->code);
        }
        text.append(record->message);
    }
    out = text.toString();
}
