/*
 * Maps the loader's codes to fixed texts and builds single error records, with either a formatted
 * message or the code's own text.
 */
#include "support/errors/ImageError.h"

#include <cstdarg>

#include "support/strings/CString.h"

const char* imageErrorText(int32_t code) {
    switch (code) {
        case kImageErrorNone: return "no error";
        case kImageErrorOpen: return "cannot open file";
        case kImageErrorRead: return "error reading file";
        case kImageErrorFormat: return "error in file format";
        case kImageErrorMemory: return "cannot allocate memory";
        case kImageErrorUnsupported: return "format is not supported";
        case kImageErrorInternal: return "internal error";
        case kImageErrorWrite: return "error writing file";
        default: return "unknown error";
    }
}

void makeImageError(ErrorChain** out, const char* location, int32_t code, const char* format, ...) {
    char message[512] = {};
    va_list args;
    va_start(args, format);
    // A null format leaves the zeroed buffer alone, so the record gets an empty message.
    if (format != nullptr) formatToBufferV(message, sizeof message, format, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in it is not taken for a format
    // again.
    makeError(out, location, code, "%s", message);
}

void makeImageErrorFromCode(ErrorChain** out, int32_t code) {
    if (code == kImageErrorNone) {
        ErrorChain::release(out);
        return;
    }
    makeError(out, nullptr, code, "%s", imageErrorText(code));
}
