/*
 * Builds compound operations on the Read, Write and Seek of the derived stream: transfers that
 * turn a short count into an error, and strings stored as a 16-bit length followed by their bytes.
 * The inner transfers of the buffer and string methods report into a local chain, which is handed
 * on only when it holds an error. On success the string counts include the two length bytes.
 */
#include "support/streams/PStream.h"

#include <climits>
#include <cstring>

#include "support/errors/ErrorChain.h"

namespace {

void setCount(int32_t* count, int32_t value) {
    if (count != nullptr) *count = value;
}

// The two length bytes of a stream string. False, with the error reported, when the stream
// fails or ends before both arrived; consumed receives the bytes taken either way.
bool readLength(PStream& stream, ErrorChain** error, const char* location, int32_t* length, int32_t* consumed) {
    unsigned char bytes[2] = {0, 0};
    int32_t got = 0;
    ScopedErrorChain report;
    stream.Read(report.out(), bytes, 2, &got);
    *consumed = got;
    if (report) {
        report.handTo(error);
        return false;
    }
    // Read may end short without an error, so the shortage becomes one here; a stream that ends
    // exactly between two strings (got 0) is reported as well.
    if (got < 2) {
        makeError(error, location, -1, "expected %i bytes, got %i", 2, got);
        return false;
    }
    *length = bytes[0] | (bytes[1] << 8);
    return true;
}

}  // namespace

void PStream::WriteBuffer(ErrorChain** error, const char* text) {
    ErrorChain::release(error);
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0) return;
    // Write takes a 32-bit count, and the cast below would turn a longer length into a wrong one.
    if (length > size_t(INT_MAX)) {
        makeError(error, "PStream::WriteBuffer", -1, "Text of %zu bytes is too long for one write", length);
        return;
    }
    int32_t n = int32_t(length);
    int32_t moved = 0;
    ScopedErrorChain report;
    Write(report.out(), text, n, &moved);
    if (report) {
        report.handTo(error);
        return;
    }
    if (moved < n) makeError(error, "PStream::WriteBuffer", -1, "%i of %i bytes written", moved, n);
}

void PStream::WritePascalStr(ErrorChain** error, const char* bytes, int32_t length, int32_t* count) {
    ErrorChain::release(error);
    setCount(count, 0);
    // The length field has 16 bits: a longer string would be stored with a wrong length, and
    // its tail would be read back as the next record.
    if (length < 0 || length > kMaxPascalStrLength) {
        makeError(error, "PStream::WritePascalStr", -1, "String length %i is outside 0..%i", length,
                  kMaxPascalStrLength);
        return;
    }
    // Low byte first, as readLength expects: 300 (0x12C) is stored as 0x2C 0x01 and read back as
    // 44 + 256.
    const unsigned char header[2] = {static_cast<unsigned char>(length & 0xff),
                                      static_cast<unsigned char>(length >> 8)};
    int32_t moved = 0;
    ScopedErrorChain report;
    Write(report.out(), header, 2, &moved);
    // Stored before the checks, so the caller learns how far the write got even when it fails.
    setCount(count, moved);
    if (report) {
        report.handTo(error);
        return;
    }
    if (moved < 2) {
        makeError(error, "PStream::WritePascalStr", -1, "%i of %i bytes written", moved, 2);
        return;
    }
    // An empty string is its length field alone, so bytes is not touched and may be null.
    if (length == 0) return;

    moved = 0;
    Write(report.out(), bytes, length, &moved);
    // If 3 of 10 bytes are taken, the count is 5 and the shortage is reported below.
    setCount(count, 2 + moved);
    if (report) {
        report.handTo(error);
        return;
    }
    if (moved < length) makeError(error, "PStream::WritePascalStr", -1, "%i of %i bytes written", moved, length);
}

void PStream::ReadAt(ErrorChain** error, int64_t position, void* buffer, int32_t n, int32_t* count) {
    ScopedErrorChain unwanted;
    // The handle is dereferenced after the seek, so it goes through standInFor first; the local
    // chain must outlive both calls.
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (count != nullptr) *count = 0;
    // Unlike PFileStream's override, this moves the stream: afterwards the position is behind the
    // bytes read.
    Seek(error, position);
    // Reading on after a failed seek would deliver bytes from the wrong place.
    if (*error != nullptr) return;
    Read(error, buffer, n, count);
}

void PStream::ReadBuffer(ErrorChain** error, void* buffer, int32_t n) {
    ErrorChain::release(error);
    if (n <= 0) return;
    int32_t got = 0;
    ScopedErrorChain report;
    Read(report.out(), buffer, n, &got);
    if (report) {
        report.handTo(error);
        return;
    }
    // The bytes that did arrive stay in the buffer and are consumed; only the message tells how
    // many they were.
    if (got < n) makeError(error, "PStream::ReadBuffer", -1, "Expected %i bytes, got %i", n, got);
}

void PStream::ReadPascalStr(ErrorChain** error, PascalStrBuffer& buffer, int32_t* length, int32_t* count) {
    ErrorChain::release(error);
    if (length != nullptr) *length = 0;
    int32_t value = 0;
    int32_t consumed = 0;
    bool ok = readLength(*this, error, "PStream::ReadPascalStr", &value, &consumed);
    setCount(count, consumed);
    if (!ok || value == 0) return;

    // The buffer's type holds the longest length the field can give, so no file can overrun it.
    ScopedErrorChain report;
    // If this fails, length is still 0 and count still 2, whatever part of the string was read.
    ReadBuffer(report.out(), buffer, value);
    if (report) {
        report.handTo(error);
        return;
    }
    // No terminator is added here, so the length is what marks the end of the string.
    if (length != nullptr) *length = value;
    setCount(count, 2 + value);
}

void PStream::ReadPascalStr1(ErrorChain** error, char* buffer, int32_t* size, int32_t* count) {
    ErrorChain::release(error);
    int32_t value = 0;
    int32_t consumed = 0;
    bool ok = readLength(*this, error, "PStream::ReadPascalStr1", &value, &consumed);
    setCount(count, consumed);
    if (!ok) return;
    if (value == 0) {
        if (size != nullptr) *size = 0;
        return;
    }
    // The size comes in as the room and goes out as the string's length. A null size counts as no
    // room, so a non-empty string is refused before the size is written through.
    int32_t room = size != nullptr ? *size : 0;
    // One byte is kept for the terminator: room for 10 takes 9 characters and refuses 10. After a
    // refusal the stream stands at the string's first byte, with the length field consumed.
    if (value >= room) {
        makeError(error, "PStream::ReadPascalStr1", -1, "Buffer length = %i too short for %i characters", room,
                  value);
        return;
    }
    ScopedErrorChain report;
    ReadBuffer(report.out(), buffer, value);
    if (report) {
        report.handTo(error);
        return;
    }
    buffer[value] = '\0';
    *size = value;
    setCount(count, 2 + value);
}

// The default for streams that cannot be cut; PBufStream has no override and ends up here.
void PStream::Truncate(ErrorChain** error) {
    makeError(error, "PStream::Truncate", -1, "Not implemented");
}
