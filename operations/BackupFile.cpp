#include "operations/BackupFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/File.h"
#include "model/InstallerUI.h"
#include "operations/ProgramNames.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/errors/MessageList.h"

namespace {

constexpr const char* kAddLocation = "BackupFile::addFile";
// A record's size and checksum after its name.
constexpr int32_t kSizeBytes = 8;
constexpr int32_t kCheckSumBytes = 4;
// The closing record: a name length of 1 and the NUL.
constexpr uint8_t kClosingRecord[] = {1, 0, 0};

uint32_t readWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void putLittleEndian(uint8_t* out, uint64_t value, int32_t bytes) {
    for (int32_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t getLittleEndian(const uint8_t* in, int32_t bytes) {
    uint64_t value = 0;
    for (int32_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

#ifdef OSTRA_TEST_HOOKS
BackupFile::AddFault addFault = nullptr;
#endif

// What stands at a saved file's place, seen at the place itself: a link there is never followed.
enum class Place { kAbsent, kFile, kLink };

Place placeOf(const char* path) {
    host::File file;
    const host::Result opened = file.open(path, host::kAccessRead, host::Disposition::OpenExisting, host::kOptionOwnPlace);
    if (opened.ok()) return Place::kFile;
    return opened.code == host::kErrorStoppedOnSymlink ? Place::kLink : Place::kAbsent;
}

}  // namespace

void BackupCheckSum::add(const void* bytes, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (pendingCount_ > 0 && pendingCount_ < 4 && size > 0) {
        pending_[pendingCount_++] = *p++;
        --size;
    }
    if (pendingCount_ == 4) {
        value_ ^= readWord(pending_);
        pendingCount_ = 0;
    }
    // Two words at a time: the XOR of 64-bit little-endian words folds to that of their halves.
    uint64_t wide = 0;
    for (; size >= 8; p += 8, size -= 8) wide ^= getLittleEndian(p, 8);
    value_ ^= static_cast<uint32_t>(wide) ^ static_cast<uint32_t>(wide >> 32);
    for (; size >= 4; p += 4, size -= 4) value_ ^= readWord(p);
    while (size > 0) {
        pending_[pendingCount_++] = *p++;
        --size;
    }
}

uint32_t BackupCheckSum::value() const {
    uint32_t value = value_;
    for (size_t i = 0; i < pendingCount_; ++i) value ^= pending_[i];
    return value;
}

uint32_t BackupCheckSum::of(const void* bytes, size_t size) {
    BackupCheckSum sum(size);
    sum.add(bytes, size);
    return sum.value();
}

BackupFile::~BackupFile() { (void)close(); }

#ifdef OSTRA_TEST_HOOKS
void BackupFile::setAddFault(AddFault fault) { addFault = fault; }
#endif

uint8_t* BackupFile::block() {
    if (block_ == nullptr) block_ = allocateHeapBlock<uint8_t>(kBlockSize);
    return block_.get();
}

bool BackupFile::writeAll(ErrorChain** error, const void* bytes, int32_t size) {
    int32_t written = 0;
    Write(error, bytes, size, &written);
    if (*error == nullptr && written != size) {
        makeError(error, "PStream::WriteBuffer", -1, "%i of %i bytes written", written, size);
    }
    return *error == nullptr;
}

int32_t BackupFile::create(const char* path) {
    if (mode_ != kClosed) return -1;
    mode_ = kWriting;
    ScopedErrorChain error;
    Create(error.out(), path, kCreateNew);
    if (error || !writeAll(error.out(), kHeaderLine, kHeaderSize)) {
        failed_ = true;
        return -1;
    }
    seal();
    return failed_ ? -1 : 0;
}

int32_t BackupFile::open(const char* path) {
    if (mode_ != kClosed) return -1;
    mode_ = kReading;
    ScopedErrorChain error;
    OpenFile(error.out(), path, kGenericRead, kShareRead, kSequentialScan);
    if (error) {
        mode_ = kClosed;
        return -1;
    }
    char header[kHeaderSize];
    ReadBuffer(error.out(), header, kHeaderSize);
    if (error || std::memcmp(header, kHeaderLine, kHeaderSize) != 0) {
        (void)close();
        return -1;
    }
    return 0;
}

int32_t BackupFile::close() {
    int32_t result = 0;
    if (GetOpenCount() > 0) {
        ScopedErrorChain ignored;
        if (mode_ == kWriting && !writeAll(ignored.out(), kClosingRecord, sizeof kClosingRecord)) result = -1;
        Close(ignored.out());
    }
    mode_ = kClosed;
    failed_ = false;
    return result;
}

void BackupFile::takeBack(int64_t start) {
    ScopedErrorChain error;
    Seek(error.out(), start);
    if (!error) Truncate(error.out());
    if (error) {
        failed_ = true;
        return;
    }
    seal();
}

void BackupFile::seal() {
    ScopedErrorChain error;
    if (writeAll(error.out(), kClosingRecord, sizeof kClosingRecord)) SeekOff(error.out(), -int64_t{sizeof kClosingRecord});
    if (error) failed_ = true;
}

bool BackupFile::beginsWithHeader(const host::File& file) {
    char line[kHeaderLineLength];
    size_t got = 0;
    return file.readAt(0, line, sizeof line, got).ok() && got == sizeof line &&
           std::memcmp(line, kHeaderLine, sizeof line) == 0;
}

bool BackupFile::isBackupFile(const char* path) {
    if (path == nullptr) return false;
    host::File file;
    return file.open(path, host::kAccessRead, host::Disposition::OpenExisting).ok() && beginsWithHeader(file);
}

uint32_t BackupFile::fileCheckSum(const char* path) {
    host::File file;
    return fileCheckSum(path, file);
}

uint32_t BackupFile::fileCheckSum(const char* path, host::File& file) {
    if (path == nullptr) return 0;
    const unsigned options = host::kOptionSequentialScan | host::kOptionOwnPlace;
    if (!file.open(path, host::kAccessRead, host::Disposition::OpenExisting, options).ok()) return 0;
    int64_t size = 0;
    if (!file.size(size).ok()) return 0;
    BackupCheckSum sum(static_cast<uint64_t>(size));
    HeapBlock<uint8_t> block = allocateHeapBlock<uint8_t>(kBlockSize);
    if (block == nullptr) return sum.value();
    for (;;) {
        size_t got = 0;
        if (!file.read(block.get(), kBlockSize, got).ok() || got == 0) break;
        sum.add(block.get(), got);
    }
    return sum.value();
}

void BackupFile::addFile(ErrorChain** error, const char* path, int32_t maxLength, uint32_t checksum,
                         bool checksumGiven, host::File* opened) {
    ErrorChain::release(error);
    if (mode_ != kWriting) return makeError(error, kAddLocation, -1, "Not in write mode");
    if (failed_) return makeError(error, kAddLocation, -1, "There is a previous error");
    if (path == nullptr) return makeError(error, kAddLocation, -1, "Error opening file");
    if (opened != nullptr ? beginsWithHeader(*opened) : isBackupFile(path)) return;
    // A name cut to fit would restore the contents into another file.
    const int32_t limit = std::min(std::max(maxLength, 0), kMaxNameLength);
    const size_t length = std::strlen(path);
    if (length > static_cast<size_t>(limit)) {
        return makeError(error, kAddLocation, -1, "File name longer than %d characters", limit);
    }

    // The source is opened first: a file that cannot be read costs the backup nothing.
    ScopedErrorChain report;
#ifdef OSTRA_TEST_HOOKS
    if (addFault != nullptr && addFault(path)) return makeError(error, kAddLocation, -1, "Error opening file");
#endif
    PFileStream own;
    int64_t size = -1;
    if (opened != nullptr) {
        if (!opened->size(size).ok()) size = -1;
    } else {
        own.OpenFile(report.out(), path, kGenericRead, kShareRead, kSequentialScan);
        size = report ? -1 : own.GetSize();
    }
    if (report || size < 0) return wrapError(error, report.out(), kAddLocation, -1, "Error opening file");
    // The given file is read from its start whatever its position; one opened here from its own.
    const auto read = [&](int64_t at, uint8_t* into, int32_t wanted, int32_t& got) {
        if (opened == nullptr) return own.Read(report.out(), into, wanted, &got);
        size_t moved = 0;
        const host::Result result = opened->readAt(at, into, static_cast<size_t>(wanted), moved);
        got = static_cast<int32_t>(moved);
        if (!result.ok()) makeHostError(report.out(), "PFileStream::Read", result);
    };
    uint8_t* buffer = block();
    if (buffer == nullptr) return ErrorChain::assign(error, ErrorChain::outOfMemory());

    const int64_t start = Tell();
    if (start < 0) {
        failed_ = true;
        return makeError(error, kAddLocation, -1, "Error writing file name");
    }
    // Everything below that fails takes the record back; a failed write of the backup also
    // blocks every later record.
    auto fail = [&](bool backupFailed, const char* text) {
        if (backupFailed) failed_ = true;
        takeBack(start);
        wrapError(error, report.out(), kAddLocation, -1, "%s", text);
    };
    WritePascalStr(report.out(), path, static_cast<int32_t>(length + 1), nullptr);
    if (report) return fail(true, "Error writing file name");
    uint8_t fields[kSizeBytes + kCheckSumBytes];
    putLittleEndian(fields, static_cast<uint64_t>(size), kSizeBytes);
    if (!writeAll(report.out(), fields, kSizeBytes)) return fail(true, "Error writing file size");
    const int64_t checksumAt = start + 2 + static_cast<int64_t>(length) + 1 + kSizeBytes;
    // Without a given checksum, that of the contents is computed while they are copied and
    // written over this one afterwards: the file is read once.
    putLittleEndian(fields, checksumGiven ? checksum : 0, kCheckSumBytes);
    if (!writeAll(report.out(), fields, kCheckSumBytes)) return fail(true, "Error writing check sum");

    BackupCheckSum sum(static_cast<uint64_t>(size));
    int64_t copied = 0;
    while (copied < size) {
        const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(kBlockSize, size - copied));
        int32_t got = 0;
        read(copied, buffer, wanted, got);
        if (report) return fail(false, "Error copying stream");
        if (got == 0) {
            // The file got shorter since its size was taken: what was copied is all there is.
            makeError(report.out(), kAddLocation, -1,
                      "Copy stream mismatch: wanted %lld bytes, read %lld, written %lld", static_cast<long long>(size),
                      static_cast<long long>(copied), static_cast<long long>(copied));
            takeBack(start);
            report.handTo(error);
            return;
        }
        if (!checksumGiven) sum.add(buffer, static_cast<size_t>(got));
        if (!writeAll(report.out(), buffer, got)) return fail(true, "Error copying stream");
        copied += got;
    }
    if (!checksumGiven) {
        putLittleEndian(fields, sum.value(), kCheckSumBytes);
        Seek(report.out(), checksumAt);
        if (!report) (void)writeAll(report.out(), fields, kCheckSumBytes);
        if (!report) SeekEnd(report.out(), 0);
        if (report) return fail(true, "Error writing check sum");
    }
    seal();
}

BackupFile::Copy BackupFile::restoreContents(const char* target, uint64_t size, int64_t next) {
    uint8_t* buffer = block();
    // Whole or not at all, without a wait for the disk per file: a killed run leaves the file
    // as the installation wrote it or as it was saved, and the restore runs again.
    host::FileReplacement replacement;
    bool written = buffer != nullptr && replacement.begin(target, host::kReplaceUnflushed).ok();
    if (written) replacement.reserve(size);
    for (uint64_t left = size; written && left > 0;) {
        const int32_t wanted = static_cast<int32_t>(std::min<uint64_t>(kBlockSize, left));
        ScopedErrorChain error;
        ReadBuffer(error.out(), buffer, wanted);
        if (error) return Copy::kSourceFailed;
        written = replacement.write(buffer, static_cast<size_t>(wanted)).ok();
        left -= static_cast<uint64_t>(wanted);
    }
    const bool replaced = written && replacement.replacesExisting();
    if (written) written = replacement.commit().ok();
    // A file brought back where none stood is new: a program gets its runnable mode again, as
    // the installation gave it; a replaced one keeps the mode it has.
    if (written && !replaced && isProgramName(target)) (void)host::makeExecutable(target);
    if (written) return Copy::kDone;
    // The rest of these contents is passed over: the next record is read from its own start.
    ScopedErrorChain error;
    Seek(error.out(), next);
    return error ? Copy::kSourceFailed : Copy::kSinkFailed;
}

int32_t BackupFile::restoreFiles(InstallerUI* ui, GrowableArray<String>* reached, MessageList* messages) {
    if (mode_ != kReading) return -1;
    if (ui != nullptr) ui->setProgress(0);
    ScopedErrorChain error;
    Seek(error.out(), kHeaderSize);
    const int64_t total = GetSize();
    if (error || total < kHeaderSize) return -1;
    bool targetFailed = false;
    String text;
    for (int32_t c = 0;; ++c) {
        char name[kNameRoom];
        int32_t length = sizeof name;
        ReadPascalStr1(error.out(), name, &length, nullptr);
        if (error) return -1;
        if (length == 1 && name[0] == '\0') {
            if (ui != nullptr) ui->appendLog(nullptr, true);
            return targetFailed ? -1 : 0;
        }
        // The name must be one text ending with its NUL.
        if (length < 2 || std::strlen(name) != static_cast<size_t>(length - 1)) return -1;
        uint8_t fields[kSizeBytes + kCheckSumBytes];
        ReadBuffer(error.out(), fields, sizeof fields);
        if (error) return -1;
        const uint64_t size = getLittleEndian(fields, kSizeBytes);
        const uint32_t saved = static_cast<uint32_t>(getLittleEndian(fields + kSizeBytes, kCheckSumBytes));
        const int64_t contents = Tell();
        // A record cut off with the file is not restored: its target would get a part.
        if (contents < 0 || size > static_cast<uint64_t>(total - contents)) return -1;
        const int64_t next = contents + static_cast<int64_t>(size);

        // A link at the place is never the file the installation placed: changed since. The file
        // that is there stays open until it is replaced, and is let go of on the closing thread.
        host::File presentFile;
        const uint32_t present = fileCheckSum(name, presentFile);
        const Place place = present != 0 ? Place::kFile : placeOf(name);
        const bool isPresent = place != Place::kAbsent;
        if (ui != nullptr) ui->pumpEvents();
        const char* verb = nullptr;
        bool restored = true;
        if (size == 0) {
            if (!isPresent) {
                host::FileReplacement empty;
                restored = empty.begin(name, host::kReplaceUnflushed).ok() && empty.commit().ok();
                verb = "Restore ";
            }
        } else {
            if (place == Place::kLink || (isPresent && present != saved)) {
                Seek(error.out(), next);
                if (error) return -1;
                verb = "Left ";
            } else {
                const Copy copy = restoreContents(name, size, next);
                closes_.close(presentFile);
                if (copy == Copy::kSourceFailed) return -1;
                restored = copy == Copy::kDone;
                verb = "Restore ";
            }
            if (ui != nullptr) {
                const double done = static_cast<double>(next) / static_cast<double>(total);
                ui->setProgress(static_cast<int32_t>(std::ceil(done * 100.0)));
            }
        }
        if (!restored) {
            targetFailed = true;
            verb = "FAILED to restore ";
        } else if (reached != nullptr) {
            (void)reached->append(String(name));
        }
        if (verb == nullptr) continue;
        text = concatStrings(verb, name);
        if (ui != nullptr) ui->appendLog(text.c_str(), MessageList::flushesAt(c));
        if (!restored && messages != nullptr) (void)messages->add(text.c_str());
    }
}
