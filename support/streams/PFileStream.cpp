/*
 * Drives one host file through the stream interface, translating flags into host options and
 * failed host results into error records. Open works from the stored name, access and flags, while
 * Create takes its flags from the call and shares only the stored name. Both close a file still
 * held before they open the next, and the open count moves only when an open or a close succeeds.
 * The position lives in the host file, so seeks and position queries go there.
 */
#include "support/streams/PFileStream.h"

#include <cstring>

#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"

namespace {

// Other bits of the mask are dropped, so a mask with neither generic bit gives 0.
unsigned hostAccess(uint32_t access) {
    unsigned bits = 0;
    if (access & PFileStream::kGenericRead) bits |= host::kAccessRead;
    if (access & PFileStream::kGenericWrite) bits |= host::kAccessWrite;
    return bits;
}

unsigned hostOptions(uint32_t flags) {
    unsigned options = 0;
    if (flags & PFileStream::kSequentialScan) options |= host::kOptionSequentialScan;
    if (flags & PFileStream::kWriteThrough) options |= host::kOptionWriteThrough;
    if (flags & PFileStream::kPrivate) options |= host::kOptionPrivate;
    return options;
}

host::Disposition openDisposition(uint32_t flags) {
    // Tested before the low bits because it overrides them: flags 0x12 give CreateNew, 0x2 alone
    // gives OpenAlways.
    if (flags & PFileStream::kCreateNew) return host::Disposition::CreateNew;
    switch (flags & PFileStream::kDispositionMask) {
        case 2:
            return host::Disposition::OpenAlways;
        case 3:
            return host::Disposition::CreateAlways;
        default:
            return host::Disposition::OpenExisting;
    }
}

bool emptyName(const char* name) {
    return name == nullptr || *name == '\0';
}

}  // namespace

PFileStream::~PFileStream() {
    if (file_.isOpen()) (void)file_.close();
    heapFree(fileName_);
}

void PFileStream::storeName(const char* name) {
    // The old copy is freed before the new one is made, so the argument must not point into it.
    heapFree(fileName_);
    fileName_ = nullptr;
    if (name == nullptr) return;
    size_t size = std::strlen(name) + 1;
    // Without memory the stream has no name, which the next open reports.
    fileName_ = static_cast<char*>(heapAllocate(size));
    if (fileName_ != nullptr) std::memcpy(fileName_, name, size);
}

void PFileStream::SetFile(const char* name, uint32_t access, uint32_t share, uint32_t flags) {
    // Only the stored values change: a file already open stays open with its old access until the
    // next Open.
    storeName(name);
    access_ = access;
    shareMode_ = share;
    openFlags_ = flags;
}

bool PFileStream::closeHeldFile(ErrorChain** error) {
    if (!file_.isOpen()) return true;
    // The outcome is read from a local report, so the test does not depend on the handle the
    // caller passed.
    ScopedErrorChain report;
    Close(report.out());
    if (!report) return true;
    report.handTo(error);
    return false;
}

void PFileStream::Open(ErrorChain** error) {
    ErrorChain::release(error);
    // This also catches a name that storeName had no memory to copy.
    if (emptyName(fileName_)) {
        makeError(error, "PFileStream::Open", -1, "Empty file name");
        return;
    }
    // A successful close lowers the open count, so opening again over a held file takes it from 1
    // to 0 and back to 1.
    if (!closeHeldFile(error)) return;
    host::Result result =
        file_.open(fileName_, hostAccess(access_), openDisposition(openFlags_), hostOptions(openFlags_));
    if (!result.ok()) {
        makeHostError(error, "PFileStream::Open", result);
        return;
    }
    ++openCount_;
}

void PFileStream::OpenFile(ErrorChain** error, const char* name, uint32_t access, uint32_t share, uint32_t flags) {
    SetFile(name, access, share, flags);
    Open(error);
}

void PFileStream::Create(ErrorChain** error, const char* name, uint32_t flags) {
    ErrorChain::release(error);
    // Null keeps the stored name, but an empty string replaces it and then fails the test below.
    if (name != nullptr) storeName(name);
    if (emptyName(fileName_)) {
        makeError(error, "PFileStream::Create", -1, "Empty file name");
        return;
    }
    if (!closeHeldFile(error)) return;

    bool append = false;
    host::Disposition disposition = host::Disposition::CreateAlways;
    // The order matters: flags 0x11 create a new file and skip the append branch, although the low
    // bits say append.
    if (flags & kCreateNew) {
        disposition = host::Disposition::CreateNew;
    } else if ((flags & kDispositionMask) == kAppend) {
        disposition = host::Disposition::OpenAlways;
        append = true;
    }
    host::Result result =
        file_.open(fileName_, host::kAccessRead | host::kAccessWrite, disposition, hostOptions(flags));
    if (result.ok() && append) {
        // The end is sought once, at opening; after a later Seek, writes go to the new position.
        result = file_.seek(0, host::SeekOrigin::End);
        // Left open, the file would be overwritten from its start by the next write. The close
        // result is discarded so that the seek's error is the one reported.
        if (!result.ok()) (void)file_.close();
    }
    if (!result.ok()) {
        makeHostError(error, "PFileStream::Create", result);
        return;
    }
    ++openCount_;
}

int64_t PFileStream::GetFileSizeByName(const char* name) {
    if (emptyName(name)) return -1;
    host::FileInfo info;
    // Every failure becomes -1, which leaves 0 to mean an existing empty file.
    if (!host::getFileInfo(name, info).ok()) return -1;
    return info.size;
}

void PFileStream::Close(ErrorChain** error) {
    ErrorChain::release(error);
    if (!file_.isOpen()) {
        makeHostError(error, "PFileStream::Close", host::Result::error(host::kErrorInvalidHandle));
        return;
    }
    host::Result result = file_.close();
    // After a failed close the count still includes this open.
    if (!result.ok()) {
        makeHostError(error, "PFileStream::Close", result);
        return;
    }
    --openCount_;
}

void PFileStream::Flush(ErrorChain** error) {
    ErrorChain::release(error);
    host::Result result = file_.flush();
    if (!result.ok()) makeHostError(error, "PFileStream::Flush", result);
}

void PFileStream::Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) {
    ErrorChain::release(error);
    size_t moved = 0;
    // A request of 0 or less succeeds without a host call, which also keeps a negative n from
    // becoming a huge size_t.
    host::Result result = n > 0 ? file_.write(buffer, size_t(n), moved) : host::Result::success();
    // Stored before the error check, so the caller gets the host's count after a failure too.
    if (count != nullptr) *count = int32_t(moved);
    if (!result.ok()) makeHostError(error, "PFileStream::Write", result);
}

void PFileStream::Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) {
    ErrorChain::release(error);
    size_t moved = 0;
    host::Result result = n > 0 ? file_.read(buffer, size_t(n), moved) : host::Result::success();
    if (count != nullptr) *count = int32_t(moved);
    if (!result.ok()) makeHostError(error, "PFileStream::Read", result);
}

void PFileStream::ReadAt(ErrorChain** error, int64_t position, void* buffer, int32_t n, int32_t* count) {
    ErrorChain::release(error);
    size_t moved = 0;
    host::Result result = n > 0 ? file_.readAt(position, buffer, size_t(n), moved) : host::Result::success();
    if (count != nullptr) *count = int32_t(moved);
    // The location is the same as Read's, so both kinds of read fail with the same record.
    if (!result.ok()) makeHostError(error, "PFileStream::Read", result);
}

void PFileStream::Seek(ErrorChain** error, int64_t position) {
    ErrorChain::release(error);
    host::Result result = file_.seek(position, host::SeekOrigin::Begin);
    if (!result.ok()) makeHostError(error, "PFileStream::Seek", result);
}

void PFileStream::SeekOff(ErrorChain** error, int64_t distance) {
    ErrorChain::release(error);
    host::Result result = file_.seek(distance, host::SeekOrigin::Current);
    if (!result.ok()) makeHostError(error, "PFileStream::SeekOff", result);
}

void PFileStream::SeekEnd(ErrorChain** error, int64_t distance) {
    ErrorChain::release(error);
    // The distance goes to the host with its sign unchanged: ten bytes before the end is -10 here,
    // while PBufStream::SeekEnd takes 10.
    host::Result result = file_.seek(distance, host::SeekOrigin::End);
    if (!result.ok()) makeHostError(error, "PFileStream::SeekEnd", result);
}

int64_t PFileStream::GetSize() const {
    int64_t size = 0;
    // -1 stands for a failed query, so callers must test for it before they calculate with the
    // size.
    return file_.size(size).ok() ? size : -1;
}

void PFileStream::Truncate(ErrorChain** error) {
    ErrorChain::release(error);
    host::Result result = file_.truncate();
    if (!result.ok()) makeHostError(error, "PFileStream::Truncate", result);
}

int64_t PFileStream::Tell() const {
    int64_t position = 0;
    return file_.tell(position).ok() ? position : -1;
}

bool PFileStream::IsEOF() const {
    // If the host can give neither value, -1 >= -1 is true, so a loop that runs to the end of the
    // file stops.
    return Tell() >= GetSize();
}
