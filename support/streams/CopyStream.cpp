/*
 * Moves bytes between two streams through one heap block, reading and writing in turn until the
 * count is reached, the source runs short or an error occurs. Errors gather in a local report,
 * which reaches the caller's handle only after the block is freed and the totals are stored.
 */
#include "support/streams/CopyStream.h"

#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PStream.h"

void copyStream(ErrorChain** error, PStream* destination, PStream* source, int64_t count, int64_t* read,
                int64_t* written, int32_t blockSize) {
    ErrorChain::release(error);
    int64_t readTotal = 0;
    int64_t writtenTotal = 0;
    if (read != nullptr) *read = 0;
    if (written != nullptr) *written = 0;
    if (count <= 0) return;

    int32_t block = blockSize > 0 ? blockSize : kDefaultCopyBlockSize;
    if (block > kMaxCopyBlockSize) block = kMaxCopyBlockSize;
    // A short copy needs no more room than its bytes.
    if (count < block) block = int32_t(count);
    char* buffer = static_cast<char*>(heapAllocate(size_t(block)));
    if (buffer == nullptr) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }

    ScopedErrorChain report;
    int64_t remaining = count;
    while (remaining > 0) {
        // A count of 70000 with the default block asks for 32768, 32768 and then 4464 bytes.
        int32_t want = remaining < block ? int32_t(remaining) : block;
        int32_t got = 0;
        source->Read(report.out(), buffer, want, &got);
        if (report) break;
        readTotal += got;
        int32_t put = 0;
        if (got > 0) destination->Write(report.out(), buffer, got, &put);
        // Added before the error check, so bytes that a failing write did move are still counted.
        writtenTotal += put;
        if (report) break;
        // A destination that takes less than it was given would drop the rest unnoticed.
        if (put < got) {
            makeError(report.out(), "copyStream", -1, "%i of %i bytes written", put, got);
            break;
        }
        remaining -= put;
        // A short read means the source has ended; without this a read of 0 bytes would repeat
        // forever.
        if (got < want) break;
    }
    heapFree(buffer);
    if (read != nullptr) *read = readTotal;
    if (written != nullptr) *written = writtenTotal;
    report.handTo(error);
}
