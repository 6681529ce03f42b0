// A byte stream over a fixed window of memory that never grows: a write at the end of the
// window moves nothing, and the count tells the caller. The window belongs to the caller.
#pragma once

#include <cstdint>

#include "support/streams/PStream.h"

class PBufStream : public PStream {
public:
    // No window: size 0, position 0.
    PBufStream() = default;

    // Rewinds and counts the open; needs no file and never fails.
    void Open(ErrorChain** error) override;
    void Close(ErrorChain** error) override;
    void Flush(ErrorChain** error) override;
    // Copy min(n, size - position) bytes and advance; never an error.
    void Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) override;
    void Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) override;
    // Positions 0..size; the size itself is the end.
    void Seek(ErrorChain** error, int64_t position) override;
    void SeekOff(ErrorChain** error, int64_t distance) override;
    // Counts distances 0..size back from the end: 0 stands behind the last byte.
    void SeekEnd(ErrorChain** error, int64_t distance) override;
    int64_t GetSize() const override { return size_; }
    int64_t Tell() const override { return position_; }
    bool IsEOF() const override { return position_ >= size_; }
    int32_t GetOpenCount() const override { return openCount_; }

    // Works on the caller's bytes from now on (a size below 0 counts as 0); the position is
    // left as it was, and reads and writes beyond the new size move nothing.
    void Attach(void* data, int32_t size);

private:
    int64_t position_ = 0;
    char* data_ = nullptr;
    int64_t size_ = 0;
};
