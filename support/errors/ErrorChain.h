// The system's error report: a chain of reference-counted records, newest first, handed back
// through an out-parameter. A handle is a pointer to the newest record; null means success.
// A caller that fails because of a callee puts its own record on top of the callee's chain
// (wrapError), so the chain reads from the newest operation back to the root cause.
//
// Ownership: every holder (out-parameter, local, member) owns one reference of the record it
// points to, and a record owns one reference of its cause. Storing into a handle that already
// holds a chain releases that chain, so an out-parameter can be reused without leaking.
//
// Exhausted memory never reads as success: when a record cannot be made, the handle gets the
// shared "out of memory" record (code -1), which is never counted or freed, and whatever the
// handle held before is released.
//
// Reference counts are plain integers: a chain is used by one thread at a time and handed from
// a worker to its owner whole. The shared out-of-memory record is never written, so any number
// of threads may hold it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "support/strings/String.h"

struct ErrorChain {
    using Deleter = void (*)(void* record);

    // Room of the message field; the text keeps at most kMessageSize - 2 characters.
    static constexpr int32_t kMessageSize = 512;
    static constexpr int32_t kMaxMessageLength = 510;

    // The reporting function ("PStream::WriteBuffer", "createPathImpl"); a string of static
    // lifetime that is pointed to, never copied; null where the reporter names none.
    const char* location;
    // The formatted text, empty when no format was given.
    char message[kMessageSize];
    // Negative: an error. Zero or positive: a condition the caller weighs (a warning, an orderly
    // stop, a Windows error number). Callers test the sign of the newest record's code.
    int32_t code;
    // The older error this one wraps.
    ErrorChain* cause;
    // Frees the record; the heap's free function for every record made here.
    Deleter deleter;
    // Holders of this record; 1 when made.
    int32_t referenceCount;

    // The target drops its chain and shares the source's record (+1 reference); a null source
    // gives a null target; nothing changes when both hold the same record already. The source
    // may be a record inside the target's own chain.
    static void assign(ErrorChain** target, ErrorChain* source);
    // Drops the handle's reference (when not null) and nulls the handle.
    static void release(ErrorChain** handle);
    // Drops one reference of the record; at zero the record drops the reference it holds of its
    // cause the same way, and every record that reaches zero is freed through its deleter, the
    // oldest first and the newest last. Iterative: a chain of any length is released in
    // constant stack space.
    static void releaseChain(ErrorChain* record);

    // The shared record that stands for a report that could not be made for lack of memory.
    static ErrorChain* outOfMemory();
};

// Makes a record without cause and stores it in the out handle, releasing what it held. A
// null format gives an empty message; a longer message is cut at 510 characters. The format
// must come from the code: outside text goes through "%s". The arguments may point into the
// chain the out handle holds, which is released only after the message is written.
void makeError(ErrorChain** out, const char* location, int32_t code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void makeErrorV(ErrorChain** out, const char* location, int32_t code, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));

// The out handle takes over the source's chain (the source handle becomes null, no reference
// is added) and gets a new record on top of it. A chain the out handle held before is
// released. A null source pointer or a null source chain gives a one-record chain; out and
// source may be the same handle (then this is pushError).
void wrapError(ErrorChain** out, ErrorChain** source, const char* location, int32_t code, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// A new record whose cause is the handle's chain, stored in the same handle.
void pushError(ErrorChain** handle, const char* location, int32_t code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The code of the n-th record from the newest (0 = newest); 0 when the chain has n or fewer
// records, or for a negative n.
int32_t getErrorCode(const ErrorChain* chain, int32_t n = 0);

// The log form, newest first: "[location] message" per record ("message" alone for a record
// without location), joined by " | "; "No error" for a null chain.
String errorChainToText(const ErrorChain* chain);
// The log form written into the caller's buffer of size bytes, cut at size - 1 characters and
// always terminated. Returns the buffer, or "" when size <= 0 or there is no buffer (then
// nothing is written), so the result can go straight to a "%s".
const char* errorChainToBuffer(const ErrorChain* chain, char* buffer, int32_t size);

// The user's form, newest first: the messages joined by "\r\n", each prefixed with
// "[location] (code): " when withSource is set ("<unknown>" for a record without location).
// A null chain gives the empty text.
void formatErrorChain(String& out, const ErrorChain* chain, bool withSource);
// Debug levels from which the user's form names the reporting functions and codes.
constexpr int32_t kErrorSourceDebugLevel = 2;
// The user's form as shown at the given debug level.
inline String errorChainForUser(const ErrorChain* chain, int32_t debugLevel) {
    String text;
    formatErrorChain(text, chain, debugLevel >= kErrorSourceDebugLevel);
    return text;
}

// Owns one handle for a scope and releases it at the end. out() is the out-parameter (or a
// wrapError source) for a callee; take() hands the chain on to a caller.
class ScopedErrorChain {
public:
    ScopedErrorChain() = default;
    explicit ScopedErrorChain(ErrorChain* owned) : chain_(owned) {}
    ~ScopedErrorChain() { ErrorChain::release(&chain_); }
    ScopedErrorChain(const ScopedErrorChain&) = delete;
    ScopedErrorChain& operator=(const ScopedErrorChain&) = delete;

    ErrorChain** out() { return &chain_; }
    ErrorChain* get() const { return chain_; }
    explicit operator bool() const { return chain_ != nullptr; }
    // The newest record's code, 0 when there is none.
    int32_t code() const { return getErrorCode(chain_, 0); }
    // The chain without its reference; the holder becomes null.
    ErrorChain* take() {
        ErrorChain* chain = chain_;
        chain_ = nullptr;
        return chain;
    }
    void reset() { ErrorChain::release(&chain_); }
    // The caller's handle, or this holder's when the caller passed none because it wants no
    // report: a function that reads its callees' reports still sees their failures then, and
    // the report is dropped with this holder.
    ErrorChain** standInFor(ErrorChain** caller) { return caller != nullptr ? caller : &chain_; }
    // Hands the chain on to the caller's handle, which drops what it held, and leaves this holder
    // null. A null handle means the caller wants no report: the chain is dropped.
    void handTo(ErrorChain** caller) {
        if (caller == nullptr) {
            reset();
            return;
        }
        ErrorChain::release(caller);
        *caller = take();
    }

private:
    ErrorChain* chain_ = nullptr;
};
