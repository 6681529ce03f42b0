// A byte stream over a file of the machine. The stream keeps a file name, an access mask, a
// share mode and open flags that Open uses; Create opens for writing with flags of its own.
// Names are UTF-8 engine paths. Every write goes straight to the file, nothing is buffered
// here. Share modes are kept for callers but cannot be enforced on this machine.
#pragma once

#include <cstdint>

#include "host/File.h"
#include "support/streams/PStream.h"

class PFileStream : public PStream {
public:
    // Access mask bits, with the Windows values.
    static constexpr uint32_t kGenericRead = 0x80000000u;
    static constexpr uint32_t kGenericWrite = 0x40000000u;
    // Share mode bits, with the Windows values.
    static constexpr uint32_t kShareRead = 0x1u;
    static constexpr uint32_t kShareWrite = 0x2u;
    static constexpr uint32_t kShareDelete = 0x4u;

    // Open flags. The low two bits choose what happens to an existing or missing file:
    //   Open:   0, 1 the file must exist; 2 opened or created; 3 created or truncated.
    //   Create: 1 opened or created, then positioned at its end (append); 0, 2, 3 created or
    //           truncated.
    static constexpr uint32_t kDispositionMask = 0x3u;
    static constexpr uint32_t kAppend = 0x1u;
    // The read-ahead hint and writes that reach the disk before they return.
    static constexpr uint32_t kSequentialScan = 0x4u;
    static constexpr uint32_t kWriteThrough = 0x8u;
    // The file must not exist yet; this wins over the low bits.
    static constexpr uint32_t kCreateNew = 0x10u;
    // The file is the caller's alone, for a file of a well-known name in a shared directory:
    // whatever else stands at the name (a link, a second name of another file, someone else's
    // file) is removed, never written through, and the file gets mode 0600 (host::kOptionPrivate).
    static constexpr uint32_t kPrivate = 0x20u;
    static constexpr uint32_t kDefaultOpenFlags = 0x2u;

    PFileStream() = default;
    // Closes an open file (its error is dropped).
    ~PFileStream() override;

    // Opens the stored name with the stored access, share mode and flags. A file the stream
    // already holds is closed first, so re-opening never leaks it.
    void Open(ErrorChain** error) override;
    // A stream that holds no file reports an invalid handle and leaves the open count alone.
    void Close(ErrorChain** error) override;
    void Flush(ErrorChain** error) override;
    // The host moves every byte or fails, so a count below n comes with an error here.
    void Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) override;
    // Fewer bytes than asked only at the end of the file.
    void Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) override;
    // One positioned read of the system (errors as Read's): the position stays where it was.
    void ReadAt(ErrorChain** error, int64_t position, void* buffer, int32_t n, int32_t* count) override;
    bool readsAtPositions() const override { return true; }
    void Seek(ErrorChain** error, int64_t position) override;
    void SeekOff(ErrorChain** error, int64_t distance) override;
    // The distance is added to the end: 0 is behind the last byte, -1 at it.
    void SeekEnd(ErrorChain** error, int64_t distance) override;
    int64_t GetSize() const override;
    void Truncate(ErrorChain** error) override;
    int64_t Tell() const override;
    bool IsEOF() const override;
    int32_t GetOpenCount() const override { return openCount_; }

    // SetFile, then Open.
    virtual void OpenFile(ErrorChain** error, const char* name, uint32_t access, uint32_t share, uint32_t flags);
    // The size of the named file, -1 when it cannot be found; the stream's own file is not
    // involved.
    virtual int64_t GetFileSizeByName(const char* name);
    // Keeps a copy of the name (none for null) and the three values; never fails.
    virtual void SetFile(const char* name, uint32_t access, uint32_t share, uint32_t flags);
    // Opens a file for reading and writing as the flags say (see above); the flags are not
    // stored. A name replaces the stored one, null reuses it. A file the stream already holds
    // is closed first. On failure no file is open.
    virtual void Create(ErrorChain** error, const char* name, uint32_t flags);

private:
    // Closes a held file before another is opened; false, with the error reported, when that
    // close fails.
    bool closeHeldFile(ErrorChain** error);
    void storeName(const char* name);

    char* fileName_ = nullptr;
    uint32_t access_ = kGenericRead | kGenericWrite;
    uint32_t shareMode_ = kShareRead;
    uint32_t openFlags_ = kDefaultOpenFlags;
    host::File file_;
};
