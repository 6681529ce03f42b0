// Copying between two streams in blocks.
#pragma once

#include <cstdint>

class PStream;
struct ErrorChain;

// Block size of a copy that names none, and the largest block a copy uses.
constexpr int32_t kDefaultCopyBlockSize = 0x8000;
constexpr int32_t kMaxCopyBlockSize = 0x2000000;

// Copies count bytes (fewer when the source ends first) from source to destination in blocks
// of blockSize bytes (kDefaultCopyBlockSize when it is 0 or below, at most kMaxCopyBlockSize).
// read and written receive the totals. A read or write error ends the copy with that error, and
// so does a block that the destination took only in part, so no byte is lost unreported. The
// error handle is as for the stream operations.
void copyStream(ErrorChain** error, PStream* destination, PStream* source, int64_t count, int64_t* read,
                int64_t* written, int32_t blockSize);
