/*
 * Serves reads and writes from the caller's memory by keeping a position and clipping each
 * transfer to the bytes left. Transfers report a short count instead of an error, while the seeks
 * reject targets outside the window and leave the position alone. Attach does not rewind, so a
 * caller that wants the front of a new window must Open or Seek.
 */
#include "support/streams/PBufStream.h"

#include <cstring>

#include "support/errors/ErrorChain.h"

namespace {

// Bytes a transfer of n may move at the position: none at or past the end.
int32_t transferable(int64_t position, int64_t size, int32_t n) {
    // Attach may put a smaller window under an old position; this test keeps the subtraction below
    // positive.
    if (n <= 0 || position >= size) return 0;
    int64_t left = size - position;
    // With size 10 and position 7, a request for 5 bytes moves 3.
    return left < n ? int32_t(left) : n;
}

}  // namespace

void PBufStream::Open(ErrorChain** error) {
    ErrorChain::release(error);
    position_ = 0;
    ++openCount_;
}

void PBufStream::Close(ErrorChain** error) {
    ErrorChain::release(error);
    // Only the count changes: window and position stay usable after a close.
    --openCount_;
}

void PBufStream::Flush(ErrorChain** error) {
    ErrorChain::release(error);
}

void PBufStream::Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) {
    ErrorChain::release(error);
    int32_t moved = transferable(position_, size_, n);
    if (moved > 0) {
        std::memcpy(data_ + position_, buffer, size_t(moved));
        position_ += moved;
    }
    if (count != nullptr) *count = moved;
}

void PBufStream::Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) {
    ErrorChain::release(error);
    int32_t moved = transferable(position_, size_, n);
    if (moved > 0) {
        std::memcpy(buffer, data_ + position_, size_t(moved));
        position_ += moved;
    }
    if (count != nullptr) *count = moved;
}

void PBufStream::Seek(ErrorChain** error, int64_t position) {
    ErrorChain::release(error);
    if (position < 0 || position > size_) {
        makeError(error, "PBufStream::Seek", -1, "Seek position=%lli, buffer size=%lli",
                  static_cast<long long>(position), static_cast<long long>(size_));
        return;
    }
    position_ = position;
}

void PBufStream::SeekOff(ErrorChain** error, int64_t distance) {
    int64_t target = 0;
    // A distance that overflows lies outside the window whichever way it points.
    if (__builtin_add_overflow(position_, distance, &target)) target = distance < 0 ? INT64_MIN : INT64_MAX;
    // Seek checks the range, so the report names the target and not the distance: from position 5
    // a distance of -8 reports -3.
    Seek(error, target);
}

void PBufStream::SeekEnd(ErrorChain** error, int64_t distance) {
    ErrorChain::release(error);
    if (distance < 0 || distance > size_) {
        makeError(error, "PBufStream::SeekEnd", -1, "Seek position=%lli, buffer size=%lli",
                  static_cast<long long>(distance), static_cast<long long>(size_));
        return;
    }
    // With size 10, a distance of 3 gives position 7 and a distance of 10 gives the start.
    position_ = size_ - distance;
}

void PBufStream::Attach(void* data, int32_t size) {
    data_ = static_cast<char*>(data);
    size_ = size > 0 ? size : 0;
}
