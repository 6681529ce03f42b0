#include "operations/BackupFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "host/File.h"
#include "model/InstallerUI.h"
#include "operations/ProgramNames.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/errors/MessageList.h"
#include "support/tutils/files/PathKey.h"
#include "support/tutils/files/Paths.h"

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

// A saved file's place: two spellings of one file are one place.
std::string placeKey(const std::string& name) { return pathCompareKey(name.c_str()); }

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
    host::Result result = buffer != nullptr ? replacement.begin(target, host::kReplaceUnflushed)
                                            : host::Result::error(host::kErrorNotEnoughMemory);
    bool written = result.ok();
    if (written) replacement.reserve(size);
    for (uint64_t left = size; written && left > 0;) {
        const int32_t wanted = static_cast<int32_t>(std::min<uint64_t>(kBlockSize, left));
        ScopedErrorChain error;
        ReadBuffer(error.out(), buffer, wanted);
        if (error) return Copy::kSourceFailed;
        result = replacement.write(buffer, static_cast<size_t>(wanted));
        written = result.ok();
        left -= static_cast<uint64_t>(wanted);
    }
    const bool replaced = written && replacement.replacesExisting();
    if (written) {
        result = replacement.commit();
        written = result.ok();
    }
    if (!written) sinkFailure_ = HostErrorText(result).line();
    // A file brought back where none stood is new: a program gets its runnable mode again, as
    // the installation gave it; a replaced one keeps the mode it has.
    if (written && !replaced && isProgramName(target)) (void)host::makeExecutable(target);
    if (written) return Copy::kDone;
    // The rest of these contents is passed over: the next record is read from its own start.
    ScopedErrorChain error;
    Seek(error.out(), next);
    return error ? Copy::kSourceFailed : Copy::kSinkFailed;
}

bool BackupFile::readRecords(std::vector<Saved>& records) {
    ScopedErrorChain error;
    Seek(error.out(), kHeaderSize);
    const int64_t total = GetSize();
    if (error || total < kHeaderSize) return false;
    for (;;) {
        char name[kNameRoom];
        int32_t length = sizeof name;
        ReadPascalStr1(error.out(), name, &length, nullptr);
        if (error) return false;
        if (length == 1 && name[0] == '\0') return true;
        // The name must be one text ending with its NUL.
        if (length < 2 || std::strlen(name) != static_cast<size_t>(length - 1)) return false;
        uint8_t fields[kSizeBytes + kCheckSumBytes];
        ReadBuffer(error.out(), fields, sizeof fields);
        if (error) return false;
        Saved record;
        record.name.assign(name, static_cast<size_t>(length - 1));
        record.size = getLittleEndian(fields, kSizeBytes);
        record.checksum = static_cast<uint32_t>(getLittleEndian(fields + kSizeBytes, kCheckSumBytes));
        record.contents = Tell();
        // A record cut off with the file is not restored: its target would get a part.
        if (record.contents < 0 || record.size > static_cast<uint64_t>(total - record.contents)) return false;
        const int64_t next = record.contents + static_cast<int64_t>(record.size);
        Seek(error.out(), next);
        if (error) return false;
        records.push_back(std::move(record));
    }
}

BackupFile::Outcome BackupFile::restoreRecord(InstallerUI* ui, const Saved& record, int64_t total, int64_t& done) {
    const char* name = record.name.c_str();
    // A link at the place is never the file the installation placed: changed since. The file
    // that is there stays open until it is replaced, and is let go of on the closing thread.
    host::File presentFile;
    const uint32_t present = fileCheckSum(name, presentFile);
    const Place place = present != 0 ? Place::kFile : placeOf(name);
    const bool isPresent = place != Place::kAbsent;
    if (ui != nullptr) ui->pumpEvents();
    if (record.size == 0) {
        if (isPresent) return Outcome::kKept;
        host::FileReplacement empty;
        host::Result made = empty.begin(name, host::kReplaceUnflushed);
        if (made.ok()) made = empty.commit();
        if (made.ok()) return Outcome::kRestored;
        sinkFailure_ = HostErrorText(made).line();
        return Outcome::kFailed;
    }
    const int64_t next = record.contents + static_cast<int64_t>(record.size);
    Outcome outcome = Outcome::kLeft;
    if (place != Place::kLink && (!isPresent || present == record.checksum)) {
        ScopedErrorChain error;
        Seek(error.out(), record.contents);
        if (error) return Outcome::kUnreadable;
        const Copy copy = restoreContents(name, record.size, next);
        closes_.close(presentFile);
        if (copy == Copy::kSourceFailed) return Outcome::kUnreadable;
        outcome = copy == Copy::kDone ? Outcome::kRestored : Outcome::kFailed;
    }
    if (ui != nullptr) {
        // Where the furthest record reached so far ends, as a share of the backup's size.
        done = std::max(done, next);
        const double share = static_cast<double>(done) / static_cast<double>(total);
        ui->setProgress(static_cast<int32_t>(std::ceil(share * 100.0)));
    }
    return outcome;
}

int32_t BackupFile::restoreFiles(InstallerUI* ui, GrowableArray<String>* reached, MessageList* messages) {
    if (mode_ != kReading) return -1;
    if (ui != nullptr) ui->setProgress(0);
    std::vector<Saved> records;
    const bool whole = readRecords(records);
    const int64_t total = GetSize();
    // A place saved more than once (a second file of the run written where the first went) is
    // given back from its last record to its first, where its first record stands: each record
    // saved what the one before it left there, so each restore leaves what the record before it
    // finds, and the first gives back what the user had. The places are told apart as the file
    // system tells names apart.
    std::unordered_map<std::string, std::vector<size_t>> places;
    std::vector<const std::vector<size_t>*> groupOf(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i) places[placeKey(records[i].name)].push_back(i);
    for (const auto& [key, indexes] : places) groupOf[indexes.front()] = &indexes;
    bool targetFailed = false;
    int64_t done = 0;
    int32_t c = 0;
    String text;
    for (size_t first = 0; first < records.size(); ++first) {
        if (groupOf[first] == nullptr) continue;
        for (auto at = groupOf[first]->rbegin(); at != groupOf[first]->rend(); ++at, ++c) {
            const Saved& record = records[*at];
            const Outcome outcome = restoreRecord(ui, record, total, done);
            if (outcome == Outcome::kUnreadable) return -1;
            const char* verb = outcome == Outcome::kRestored ? "Restore "
                               : outcome == Outcome::kLeft   ? "Left "
                               : outcome == Outcome::kFailed ? "FAILED to restore "
                                                             : nullptr;
            if (outcome == Outcome::kFailed) {
                targetFailed = true;
            } else if (reached != nullptr) {
                (void)reached->append(String(record.name.c_str()));
            }
            if (verb == nullptr) continue;
            text = concatStrings(verb, record.name.c_str());
            if (outcome == Outcome::kFailed && !sinkFailure_.empty()) {
                text = concatStrings(text.c_str(), (": " + sinkFailure_).c_str());
            }
            if (ui != nullptr) ui->appendLog(text.c_str(), MessageList::flushesAt(c));
            if (outcome == Outcome::kFailed && messages != nullptr) (void)messages->add(text.c_str());
        }
    }
    if (!whole) return -1;
    if (ui != nullptr) ui->appendLog(nullptr, true);
    return targetFailed ? -1 : 0;
}
