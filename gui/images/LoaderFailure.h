// The end of a failed load, shared by the image loaders.
#pragma once

#include <cstdint>

#include "support/errors/ErrorChain.h"

class wxImageBuffer;

// Frees the buffer's planes, sets its size to 0 × 0 and reports the code at the location, with the
// reason, or the code's own text when the reason is empty.
void reportLoadFailure(ErrorChain** error, const char* location, int32_t code, const char* reason,
                       wxImageBuffer* buffer);
