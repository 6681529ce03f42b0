/*
 * Turns a failed host call into a single error record, worded from the system's text or by the
 * caller, with the host's number as its code.
 */
#include "support/errors/HostError.h"

#include <cstdarg>
#include <cstdint>

void makeHostError(ErrorChain** out, const char* location, const host::Result& result) {
    const int32_t code = static_cast<int32_t>(result.code);
    HostErrorText text(result);
    // Without this case a result that names nothing would give a message starting with a bare ":
    // ".
    if (result.detail.empty())
        makeError(out, location, code, "%s", text.c_str());
    else
        makeError(out, location, code, "%s: %s", result.detail.c_str(), text.c_str());
}

void makeHostError(ErrorChain** out, const char* location, const host::Result& result, const char* format, ...) {
    va_list args;
    va_start(args, format);
    makeErrorV(out, location, static_cast<int32_t>(result.code), format, args);
    va_end(args);
}
