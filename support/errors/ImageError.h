// Errors of the image loader: its codes, their texts, and the error records it reports.
#pragma once

#include <cstdint>

#include "support/errors/ErrorChain.h"

enum ImageErrorCode : int32_t {
    kImageErrorNone = 0,
    kImageErrorOpen = 1,
    kImageErrorRead = 2,
    kImageErrorFormat = 3,
    kImageErrorMemory = 4,
    kImageErrorUnsupported = 5,
    kImageErrorInternal = 6,
    kImageErrorWrite = 7,
};

// "no error", "cannot open file", ... for the codes above; "unknown error" for any other.
const char* imageErrorText(int32_t code);

// A new record without cause in out (what out held is released), its message formatted and cut
// at 511 characters before the record's own limit applies. The format must come from the code.
void makeImageError(ErrorChain** out, const char* location, int32_t code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Null for code 0; otherwise a record without location and cause whose message is the code's text.
void makeImageErrorFromCode(ErrorChain** out, int32_t code);
