// The system's byte stream: sequential and positioned reads and writes with explicit error
// reports, and the stream string (a u16 little-endian length, then exactly that many bytes, no
// terminator) that the backup file and the override block store.
//
// Every operation that can fail hands its result back through its first parameter: the handle
// is released on entry and holds the error chain afterwards, or null on success. A null handle
// pointer means the caller does not want the report. Byte counts of single transfers are int;
// positions and sizes are 64-bit. A stream is used by one thread at a time.
#pragma once

#include <cstdint>

struct ErrorChain;

class PStream {
public:
    // The longest stream string: its length field has 16 bits.
    static constexpr int32_t kMaxPascalStrLength = 0xffff;
    // The room ReadPascalStr needs: the longest string, no terminator.
    using PascalStrBuffer = char[kMaxPascalStrLength];

    PStream() = default;
    virtual ~PStream() = default;
    PStream(const PStream&) = delete;
    PStream& operator=(const PStream&) = delete;

    virtual void Open(ErrorChain** error) = 0;
    virtual void Close(ErrorChain** error) = 0;
    virtual void Flush(ErrorChain** error) = 0;
    // Moves up to n bytes; count receives the bytes moved, also on failure. Fewer bytes than
    // asked are no error here: the count tells the caller.
    virtual void Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) = 0;
    // The text without its NUL; fewer bytes written than the text has is a failure.
    virtual void WriteBuffer(ErrorChain** error, const char* text);
    // The length, then the bytes. A length outside 0..65535 cannot be stored and fails before
    // anything is written; fewer bytes written than given is a failure. count receives the
    // bytes written, the two length bytes included.
    virtual void WritePascalStr(ErrorChain** error, const char* bytes, int32_t length, int32_t* count);

    virtual void Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) = 0;
    // Read at a position: here a Seek and a Read, with their errors, which leave the stream's
    // position behind what was read. A stream whose readsAtPositions() holds reads without a
    // position of its own (the position is then left alone), and several threads may call this
    // at once on it while no other call uses the stream.
    virtual void ReadAt(ErrorChain** error, int64_t position, void* buffer, int32_t n, int32_t* count);
    virtual bool readsAtPositions() const { return false; }
    // Exactly n bytes, or a failure.
    virtual void ReadBuffer(ErrorChain** error, void* buffer, int32_t n);
    // A stream string into a buffer that holds the longest one; no NUL is added. length
    // receives the string's length, count the bytes consumed. Callers with a buffer of their
    // own size use ReadPascalStr1.
    virtual void ReadPascalStr(ErrorChain** error, PascalStrBuffer& buffer, int32_t* length, int32_t* count);
    // The bounded form: size is the buffer's size on entry. A string that does not fit with its
    // terminator fails, and nothing beyond its length is read; otherwise the buffer holds the
    // bytes and a NUL and size the length. An empty string sets size 0 and leaves the buffer
    // as it was. count receives the bytes consumed.
    virtual void ReadPascalStr1(ErrorChain** error, char* buffer, int32_t* size, int32_t* count);

    virtual void Seek(ErrorChain** error, int64_t position) = 0;
    virtual void SeekOff(ErrorChain** error, int64_t distance) = 0;
    virtual void SeekEnd(ErrorChain** error, int64_t distance) = 0;
    // -1 when the size cannot be told.
    virtual int64_t GetSize() const = 0;
    // Cuts the stream at the current position; streams that cannot report "Not implemented".
    virtual void Truncate(ErrorChain** error);
    // -1 when the position cannot be told.
    virtual int64_t Tell() const = 0;
    virtual bool IsEOF() const = 0;
    // Successful opens minus successful closes, so that a user can tell whether to open the
    // stream itself.
    virtual int32_t GetOpenCount() const = 0;

protected:
    int32_t openCount_ = 0;
};
