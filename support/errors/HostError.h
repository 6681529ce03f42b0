// Error records of failed host calls: the one way a host::Result becomes part of an error chain.
//
// A failed host call is reported where it happens, with the host's Windows error number as the
// record's code; a caller that adds what it was doing puts its own record on top (pushError,
// wrapError), so the host's text and what it concerned stay in the chain.
#pragma once

#include <string>

#include "host/Result.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/ErrorText.h"
#include "support/strings/String.h"

// The system's text of a failed host call as the messages show it: windowsErrorText's
// "(code) English text\r\n". c_str() is never null ("" for success, and when memory is
// exhausted), so it can go straight to a "%s".
class HostErrorText {
public:
    explicit HostErrorText(const host::Result& result) : text_(windowsErrorText(result.code)) {}
    const char* c_str() const { return text_.c_str() != nullptr ? text_.c_str() : ""; }
    // The text without its line break, for the end of a line: "(5) Access is denied.".
    std::string line() const {
        std::string text = c_str();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

private:
    String text_;
};

// Makes a record without cause for the failed host call and stores it in the out handle, which
// drops what it held: the host's error number as the code, and as the message what the call
// concerned and ": " (when the host named it: a path, a key), then HostErrorText.
void makeHostError(ErrorChain** out, const char* location, const host::Result& result);

// The same record with a message of the caller's, for reports whose wording is fixed; the code is
// still the host's, and the format shows the system's text where it wants it, through
// HostErrorText. The format must come from the code: outside text goes through "%s".
void makeHostError(ErrorChain** out, const char* location, const host::Result& result, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
