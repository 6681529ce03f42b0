/*
 * Loads the blobs of an overlay that begins at a given offset of a file and hands out the files
 * and embedded installations in them by alias. init opens the file, reads the header once and
 * loads the requested blobs into one table each; a state bit marks every blob that loaded, and the
 * lookups go by those bits, so init has to come first. A lookup ends in a checked table entry,
 * whose content is then copied from an expanded solid blob or inflated from stored bytes. A blob
 * left in the file keeps file_ open for as long as its table names it as source.
 */
#include "payload/DecompressManager.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "payload/DecompressHelpers.h"
#include "payload/ZlibLimits.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PFileStream.h"

namespace {

namespace Format = OverlayFormat;

const char* const kInitLocation = "DecompressManager::init";
const char* const kLoadBlobLocation = "DecompressManager::decompressBlob";
// Looking up, checking, allocating and inflating all report under this one location, for the view
// methods as well as for decompressFile.
const char* const kDecompressFileLocation = "DecompressManager::decompressFile";
const char* const kFileInfoLocation = "DecompressManager::getFileInfo";
const char* const kExtractInstallationsLocation = "DecompressManager::extractInstallations";
const char* const kExtractFileLocation = "DecompressManager::extractInstallationFile";

bool failed(ErrorChain** error) {
    return error != nullptr && *error != nullptr;
}

bool emptyText(const char* text) {
    return text == nullptr || *text == '\0';
}

}  // namespace

// ---- FileTable

int32_t FileTable::lastWithAlias(const char* alias) const {
    // The index is used only while it covers every entry; entries appended since the last
    // indexEntries, or an insertion that failed, send the search to the scan below.
    if (indexUsable_ && indexedCount_ == entries.count()) {
        uint32_t bucket = aliasIndex_.find(alias);
        return bucket == aliasIndex_.capacity() ? -1 : aliasIndex_.entryAt(bucket).value();
    }
    // Searching from the end gives the index's answer: of several entries with one alias, the last
    // one counts.
    for (int32_t i = entries.count() - 1; i >= 0; --i) {
        if (std::strcmp(entries[i].header.alias, alias) == 0) return i;
    }
    return -1;
}

// Follows duplicates through their sourceName until it meets an entry that is not one, so a result
// of 0 or more never names a duplicate. A source that is not in the table gives -1.
int32_t FileTable::findAlias(const char* alias) const {
    if (alias == nullptr) return -1;
    int32_t index = lastWithAlias(alias);
    for (int32_t steps = 0; index >= 0 && entries[index].header.isDuplicate(); ++steps) {
        // A chain without a loop cannot take more steps than there are entries. Two duplicates
        // that name each other show the limit: the steps go 0, 1, and at 2 with 2 entries the
        // search gives up with -1.
        if (steps >= entries.count()) return -1;
        index = lastWithAlias(entries[index].header.sourceName);
    }
    return index;
}

// The entries and their index stay behind. With blobSize at 0 none of them passes the bounds test
// in checkedEntry, and entries of a later load are appended after them, where they win for an
// equal alias.
void FileTable::freeBlob() {
    heapFree(blob);
    blob = nullptr;
    blobSize = 0;
    source = nullptr;
    origin = 0;
}

void FileTable::indexEntries() {
    // Fewer entries than were indexed means the array was cut back, so the index may hold
    // positions that are gone. It is rebuilt from nothing, which also gives an index that had been
    // given up another chance.
    if (indexedCount_ > entries.count()) {
        aliasIndex_.clear();
        indexedCount_ = 0;
        indexUsable_ = true;
    }
    if (!indexUsable_) return;
    // Only the entries added since the last call are inserted; the earlier ones are already in the
    // index.
    for (int32_t i = indexedCount_; i < entries.count(); ++i) {
        auto position = aliasIndex_.insert(entries[i].header.alias, i);
        // An insertion that fails costs speed, not correctness: the partial index is thrown away
        // and lastWithAlias scans instead.
        if (!position.valid()) {
            aliasIndex_.clear();
            indexUsable_ = false;
            return;
        }
        // A later entry with the same alias takes over: it is the one a search from the end
        // meets first.
        position.entry().value() = i;
    }
    indexedCount_ = entries.count();
}

// ---- InstallationTable

int32_t InstallationTable::find(const char* alias) const {
    // The first record with the alias wins here, unlike in FileTable, where the last one does.
    for (int32_t i = 0; i < entries.count(); ++i) {
        if (std::strcmp(entries[i].record.alias, alias) == 0) return i;
    }
    return -1;
}

// ---- DecompressManager

DecompressManager::~DecompressManager() {
    reset();
}

void DecompressManager::reset() {
    // The blobs go first because freeBlob clears each table's source, and closeUnusedFile below
    // leaves the file open while a source still points to it.
    installerFiles_.freeBlob();
    productFiles_.freeBlob();
    installations_.dropBlob();
    // The header bit is left alone here; init clears the whole state when it moves to another
    // path.
    state_ &= ~(kStateInstallerFiles | kStateProductFiles | kStateInstallations);
    closeUnusedFile();
    stored_.bytes.reset();
    stored_.capacity = 0;
}

void DecompressManager::openFile(ErrorChain** error) {
    ErrorChain::release(error);
    // A file kept open for a blob that is read from it is used again, so the open count does not
    // grow and a single Close is enough.
    if (file_.GetOpenCount() > 0) return;
    file_.OpenFile(error, path_.c_str(), PFileStream::kGenericRead, PFileStream::kShareRead, 0);
}

void DecompressManager::closeUnusedFile() {
    // A table whose blob stayed in the file reads it on every request, so the file may be closed
    // only when neither table has it as source.
    if (installerFiles_.source == &file_ || productFiles_.source == &file_ || file_.GetOpenCount() <= 0) return;
    file_.Close(nullptr);
}

void DecompressManager::init(ErrorChain** error, const char* path, int64_t offset, uint32_t request) {
    // load and the steps under it look at error to see whether to stop, so a caller's null is
    // replaced by a real slot.
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    // An empty path or a negative offset keeps the path and offset of the earlier call. Such a
    // call adds further blobs of the same file, while a proper path starts afresh even if it is
    // the same one.
    if (!emptyText(path) && offset >= 0) {
        path_.assign(path);
        offset_ = offset;
        if (state_ & kStateHeaderRead) {
            reset();
            state_ = 0;
        }
        // Nothing loaded can stand on a file whose header was not read: the new path is opened.
        closeUnusedFile();
    }
    // The members are tested, not the parameters: the call fails only when no earlier call left a
    // usable path either.
    if (path_.length() == 0 || offset_ < 0) {
        makeError(error, kInitLocation, -1, "The decompression manager was not initialized properly! (offset: %lld)",
                  static_cast<long long>(offset_));
        return;
    }

    ScopedErrorChain streamError;
    openFile(streamError.out());
    if (streamError) {
        wrapError(error, streamError.out(), kInitLocation, -6, "Failed reading input file: %s", path_.c_str());
        return;
    }
    load(error, request);
    // A file that no loaded blob reads from is not kept open.
    closeUnusedFile();
}

// Works through the header, installer files, product files and installations in that order and
// sets each state bit only after its step succeeded. When a later step fails, the blobs loaded
// before it stay usable, and a repeated request skips them.
void DecompressManager::load(ErrorChain** error, uint32_t request) {
    PFileStream& stream = file_;
    ScopedErrorChain streamError;
    int64_t fileSize = stream.GetSize();
    // Written as a subtraction so that a huge offset_ cannot overflow a sum; the first test keeps
    // the difference from going negative.
    if (fileSize < Format::kHeaderSize || offset_ > fileSize - Format::kHeaderSize) {
        makeError(error, kInitLocation, -4, "The supplied file offset %lld is bigger than the file size %lld!",
                  static_cast<long long>(offset_), static_cast<long long>(fileSize));
        return;
    }
    stream.Seek(streamError.out(), offset_);
    if (streamError) {
        wrapError(error, streamError.out(), kInitLocation, -6, "Failed to seek provided offset: %lld",
                  static_cast<long long>(offset_));
        return;
    }

    if (!(state_ & kStateHeaderRead)) {
        uint8_t bytes[Format::kHeaderSize];
        stream.ReadBuffer(error, bytes, static_cast<int32_t>(sizeof(bytes)));
        if (failed(error)) return;
        OverlayHeader header = OverlayHeader::decode(bytes);
        // The control values are compared before header_ is assigned, so a mismatch leaves the old
        // header and the state untouched.
        for (int i = 0; i < 3; ++i) {
            if (header.controlValues[i] != Format::kControlValues[i]) {
                makeError(error, kInitLocation, -3, "Binary header control values mismatch!");
                return;
            }
        }
        header_ = header;
        state_ |= kStateHeaderRead;
    }

    // When the flag is missing, requested installer files are passed over without an error and
    // their state bit stays clear, so lookups do not search them.
    const bool sizesPresent = (header_.flags & Format::kSizesPresentFlag) != 0;
    if ((request & kRequestInstallerFiles) && !(state_ & kStateInstallerFiles) && header_.installerSize > 0 &&
        sizesPresent) {
        decompressBlob(error, stream, offset_ + Format::kHeaderSize, header_.installerSize, header_.installerCount,
                       installerFiles_);
        if (failed(error)) return;
        state_ |= kStateInstallerFiles;
    }

    if ((request & kRequestProductFiles) && header_.productSize > 0 && !(state_ & kStateProductFiles)) {
        // The product files follow the installer files; a negative size there would put them
        // inside the header.
        if (header_.installerSize < 0) {
            makeError(error, kInitLocation, -3, "Invalid installer-file blob size in binary header (%d)!",
                      header_.installerSize);
            return;
        }
        // The sum is formed in 64 bits from offset_ on. With offset_ 1000 and installerSize 500
        // the product blob begins at 1500 plus kHeaderSize.
        int64_t position = offset_ + Format::kHeaderSize + header_.installerSize;
        // Without the sizes the blob runs to the end of the file.
        int64_t storedSize = sizesPresent ? header_.productSize : fileSize - position;
        decompressBlob(error, stream, position, storedSize, header_.productCount, productFiles_);
        if (failed(error)) return;
        state_ |= kStateProductFiles;
    }

    if (request & kRequestInstallations) {
        // An offset of 0 or less means the overlay has no installations. That is not an error, but
        // the state bit stays clear and hasInstallation answers false.
        if (header_.installationsOffset <= 0 || (state_ & kStateInstallations)) return;
        // installationsOffset counts from the start of the overlay, not of the file. Only the
        // blob's beginning is tested here; extractInstallations checks its extent.
        if (header_.installationsOffset >= fileSize - offset_) {
            makeError(error, kInitLocation, -4,
                      "The supplied installations header offset %lld is bigger than the file size %lld!",
                      static_cast<long long>(header_.installationsOffset), static_cast<long long>(fileSize));
            return;
        }
        extractInstallations(error, stream, offset_ + header_.installationsOffset, &installationsHeader_,
                             installations_);
        if (failed(error)) return;
        state_ |= kStateInstallations;
    }
}

void DecompressManager::decompressBlob(ErrorChain** error, PStream& stream, int64_t position, int64_t storedSize,
                                       int32_t count, FileTable& table) {
    // The test after the load must see a failure even when the caller passes null; otherwise
    // source and origin would be changed for a blob that did not load.
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    ScopedErrorChain streamError;
    stream.Seek(streamError.out(), position);
    if (streamError) {
        wrapError(error, streamError.out(), kLoadBlobLocation, -6, "Failed to seek in compressed stream.");
        return;
    }
    // The table's fields are passed directly because a failure leaves them as they were, so an
    // earlier blob survives it.
    DecompressHelpers::decompressBlob(error, stream, storedSize, count, &table.blob, &table.blobSize, &table.solid,
                                      table.entries);
    if (failed(error)) return;
    // A blob that is not held in memory is read from the stream when its files are asked for.
    table.source = table.blob == nullptr ? &stream : nullptr;
    // Entry positions count from the start of the blob, and origin turns them into stream
    // positions. A blob in memory is addressed through its pointer and needs none.
    table.origin = table.blob == nullptr ? position : 0;
    table.indexEntries();
}

namespace {

// Reads the header of the installations blob found at `position`.
void readInstallationsHeader(ErrorChain** error, PStream& stream, int64_t position, InstallationsHeader* header) {
    ScopedErrorChain streamError;
    stream.Seek(streamError.out(), position);
    if (streamError) {
        wrapError(error, streamError.out(), kExtractInstallationsLocation, -6, "Failed to seek in stream.");
        return;
    }
    uint8_t bytes[Format::kInstallationsHeaderSize];
    // The bytes go into a local array first, so *header changes only after the read succeeded.
    stream.ReadBuffer(streamError.out(), bytes, static_cast<int32_t>(sizeof(bytes)));
    if (streamError) {
        wrapError(error, streamError.out(), kExtractInstallationsLocation, -6, "Failed to read in stream.");
        return;
    }
    *header = InstallationsHeader::decode(bytes);
}

// Fails unless the blob of `size` bytes from `origin` lies in the stream whole.
void checkBlobIsWhole(ErrorChain** error, PStream& stream, int64_t origin, int64_t size) {
    // This relies on the stream standing at origin, just behind the header that
    // readInstallationsHeader read. A read or seek put in between would make the count wrong.
    int64_t available = DecompressHelpers::bytesLeft(stream);
    // The largest size for which origin + size still fits in 64 bits. It guards the sums formed
    // from the two, above all when the stream cannot tell its size.
    const int64_t room = std::numeric_limits<int64_t>::max() - origin;
    if ((available >= 0 && size > available) || size > room) {
        makeError(error, kExtractInstallationsLocation, -3,
                  "Installations blob runs past the end of the input (size: %lld, available: %lld)!",
                  static_cast<long long>(size), static_cast<long long>(available >= 0 ? available : room));
        return;
    }
    if (available < 0) {
        // A stream that cannot tell its size: its last byte shows whether the blob is there whole.
        ScopedErrorChain streamError;
        uint8_t last = 0;
        // The caller has refused sizes below 1, so this position is never before origin.
        DecompressHelpers::readAt(streamError.out(), stream, origin + size - 1, 1, &last);
        if (streamError) {
            wrapError(error, streamError.out(), kExtractInstallationsLocation, -3, "Error in stream reading: %d",
                      getErrorCode(streamError.get()));
        }
    }
}

// Appends the blob's `count` records to `entries`, stopping at the first that is damaged.
void readInstallationRecords(ErrorChain** error, PStream& stream, int64_t origin, int64_t size, int32_t count,
                             GrowableArray<InstallationEntry>& entries) {
    ScopedErrorChain streamError;
    uint8_t record[Format::kInstallationRecordSize];
    int64_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        // at never exceeds size, because each payload was checked against the bytes left. For a
        // blob smaller than one record the right side is negative, and the first record is
        // refused.
        if (at > size - Format::kInstallationRecordSize) {
            makeError(error, kExtractInstallationsLocation, -3, "Unexpected end of data in installations blob");
            return;
        }
        DecompressHelpers::readAt(streamError.out(), stream, origin + at, Format::kInstallationRecordSize, record);
        if (streamError) {
            wrapError(error, streamError.out(), kExtractInstallationsLocation, -3, "Error in stream reading: %d",
                      getErrorCode(streamError.get()));
            return;
        }
        InstallationEntry entry;
        // Counted from the start of the blob, not of the stream; extractInstallationFile adds the
        // rest.
        entry.position = at + Format::kInstallationRecordSize;
        entry.record = InstallationRecord::decode(record);
        // InstallationTable::find compares aliases with strcmp, which would run past the record if
        // the terminator were missing.
        if (!entry.record.aliasTerminated()) {
            makeError(error, kExtractInstallationsLocation, -3,
                      "Unterminated alias of embedded installation (record %d)!", i);
            return;
        }
        // Every payload has to lie in the blob, and so in the file: the embedded installation is
        // read from there, and the next record is found behind it.
        if (entry.record.payloadSize < 0 || entry.record.payloadSize > size - entry.position) {
            makeError(error, kExtractInstallationsLocation, -3,
                      "Embedded installation runs past the end of the installations blob (record %d, size: %lld)!", i,
                      static_cast<long long>(entry.record.payloadSize));
            return;
        }
        if (!entries.append(entry)) {
            makeError(error, kExtractInstallationsLocation, -5,
                      "Failed to allocate memory for the installation entries (count: %d, message: %s)",
                      entries.count(), std::strerror(ENOMEM));
            return;
        }
        // Records and payloads alternate: after a first payload of 100 bytes, the second record
        // lies at kInstallationRecordSize + 100.
        at = entry.position + entry.record.payloadSize;
    }
}

}  // namespace

void DecompressManager::extractInstallations(ErrorChain** error, PStream& stream, int64_t position,
                                             InstallationsHeader* header, InstallationTable& table) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    // This also leaves the stream at the first byte of the blob, where checkBlobIsWhole needs it
    // to be.
    readInstallationsHeader(error, stream, position, header);
    if (failed(error)) return;
    const int32_t count = header->count;
    const int64_t size = header->blobSize;

    // The table's content is replaced by every load, an empty one included.
    if (count == 0) {
        (void)table.entries.setCount(0);
        table.dropBlob();
        return;
    }
    if (count < 0) {
        makeError(error, kExtractInstallationsLocation, -3, "Invalid count of embedded installations (%d)!", count);
        return;
    }
    // A count above 0 needs at least one byte, which the check of the blob's last byte also relies
    // on.
    if (size <= 0) {
        makeError(error, kExtractInstallationsLocation, -3, "Unexpected end of data in installations blob");
        return;
    }
    // The blob is not read whole: its records are read one by one from where it lies.
    const int64_t origin = position + Format::kInstallationsHeaderSize;
    checkBlobIsWhole(error, stream, origin, size);
    if (failed(error)) return;

    (void)table.entries.setCount(0);
    // The count is a hint only as far as the blob can hold records.
    int64_t fit = size / Format::kInstallationRecordSize;
    // A damaged header with a count of 1000000 over a blob with room for 3 records reserves 3
    // entries, not a million.
    int32_t reserve = count < fit ? count : static_cast<int32_t>(fit);
    // Growing the array and emptying it again only prepares capacity. A failure is ignored because
    // append reports its own lack of memory.
    if (reserve > table.entries.capacity() && table.entries.setCount(reserve, true)) (void)table.entries.setCount(0);
    readInstallationRecords(error, stream, origin, size, count, table.entries);
    // The result is all or nothing: one damaged record empties the table, so no partial list is
    // left.
    if (failed(error)) {
        (void)table.entries.setCount(0);
        return;
    }
    // Set last, once every record has been accepted.
    table.blobSize = size;
}

// Installer files are searched before product files, so an alias found in both gives the
// installer's file. *index is written only when a table is returned.
const FileTable* DecompressManager::findFile(const char* alias, int32_t* index) const {
    const FileTable* tables[] = {&installerFiles_, &productFiles_};
    const uint32_t bits[] = {kStateInstallerFiles, kStateProductFiles};
    for (int t = 0; t < 2; ++t) {
        if (!(state_ & bits[t]) || !tables[t]->loaded()) continue;
        int32_t found = tables[t]->findAlias(alias);
        if (found >= 0) {
            *index = found;
            return tables[t];
        }
    }
    return nullptr;
}

bool DecompressManager::hasAlias(const char* alias) const {
    if (emptyText(alias)) return false;
    int32_t index = -1;
    // The search follows duplicates, so an alias whose chain ends at an absent source counts as
    // not there.
    return findFile(alias, &index) != nullptr;
}

const FileEntry* DecompressManager::findFileEntry(ErrorChain** error, const char* alias,
                                                  const FileTable** table) const {
    if (emptyText(alias)) {
        makeError(error, kDecompressFileLocation, 2, "Empty alias for decompressing file!");
        return nullptr;
    }
    int32_t index = -1;
    *table = findFile(alias, &index);
    if (*table == nullptr) {
        makeError(error, kDecompressFileLocation, kErrorNoSuchAlias, "Could not find requested alias in compressed binary (%s)!",
                  alias);
        return nullptr;
    }
    // Duplicates were resolved by the search, so index names an entry with content of its own; it
    // still has to pass the same checks as an index supplied by a caller.
    return checkedEntry(error, **table, index);
}

// Every way to a file's content passes through here, and the copying and inflating code relies on
// these bounds without testing them again. The pointer returned reaches into table.entries and
// holds only until that array changes.
const FileEntry* DecompressManager::checkedEntry(ErrorChain** error, const FileTable& table, int32_t index) const {
    if (!table.loaded() || index < 0 || index >= table.entries.count()) {
        makeError(error, kDecompressFileLocation, -4, "Invalid input parameters for file decompression (file index: %d).",
                  index);
        return nullptr;
    }
    const FileEntry& file = table.entries[index];
    // The order of the tests below matters: once position is known to leave room for a file
    // header, subtracting both from blobSize cannot go negative. The stored size can then be
    // compared without a sum that might overflow.
    const CompressedFileHeader& h = file.header;
    // Entries kept from an earlier load may not belong to the blob now held.
    if (file.position < 0 || file.position > table.blobSize - Format::kFileHeaderSize || h.storedSize < 0 ||
        h.storedSize > table.blobSize - file.position - Format::kFileHeaderSize || h.uncompressedSize < 0) {
        makeError(error, kDecompressFileLocation, -4, "Invalid input parameters for file decompression (file index: %d).",
                  index);
        return nullptr;
    }
    // Reached only by callers that pass an index themselves, since findAlias never returns a
    // duplicate.
    if (h.isDuplicate()) {
        makeError(error, kDecompressFileLocation, 1, "Decompressed file is a duplicate. (flags: %x)", h.flags);
        return nullptr;
    }
    // Negative sizes were refused above, so this means exactly 0. It has a code of its own, so a
    // caller can tell an empty file from a damaged one.
    if (h.storedSize <= 0) {
        makeError(error, kDecompressFileLocation, kEmptyEntryCode, "Decompressed file is empty. (size: %lld)",
                  static_cast<long long>(h.storedSize));
        return nullptr;
    }
    // The recorded size decides the allocation, so it is weighed against the bytes that are
    // there to fill it first.
    if (table.solid ? h.uncompressedSize > h.storedSize : h.uncompressedSize > maxInflatedSize(h.storedSize)) {
        // A solid blob holds contents already expanded, and produceContent copies uncompressedSize
        // bytes of them. With 100 stored bytes, a recorded 120 would read past the record and is
        // refused, while 80 is accepted.
        makeError(error, kDecompressFileLocation, -4,
                  "Recorded file size %lld does not fit the %lld stored bytes (file index: %d).",
                  static_cast<long long>(h.uncompressedSize), static_cast<long long>(h.storedSize), index);
        return nullptr;
    }
    return &file;
}

uint8_t* DecompressManager::allocateContent(ErrorChain** error, int64_t capacity) {
    // The extra byte holds the terminator that produceContent writes behind the content. The
    // strict comparison keeps capacity + 1 from wrapping where size_t is narrower than 64 bits.
    uint8_t* data = static_cast<uint64_t>(capacity) < std::numeric_limits<size_t>::max()
                        ? static_cast<uint8_t*>(heapAllocate(static_cast<size_t>(capacity) + 1))
                        : nullptr;
    if (data == nullptr) {
        makeError(error, kDecompressFileLocation, -5,
                  "Failed to allocate memory for the decompressed file (size: %lld, message: %s)",
                  static_cast<long long>(capacity + 1), std::strerror(ENOMEM));
    }
    return data;
}

// Takes the stored bytes from memory if the blob is there, reads them whole up to
// kWholeStoredSize, and streams anything larger in pieces. *produced is first set to the room and
// on success holds the bytes written, so its value on entry does not matter.
bool DecompressManager::inflateEntry(ErrorChain** error, const FileTable& table, const FileEntry& file,
                                     uint8_t* destination, int64_t capacity, int64_t* produced, FastInflater& fast,
                                     InflateBuffer& held) {
    const int64_t at = file.position + Format::kFileHeaderSize;
    const int64_t stored = file.header.storedSize;
    const uint8_t* source = table.blob != nullptr ? table.blob + at : nullptr;
    if (source == nullptr) {
        const int64_t room = stored < kWholeStoredSize ? stored : kWholeStoredSize;
        // The buffer grows but never shrinks and serves one file after another; it is never asked
        // to exceed kWholeStoredSize.
        if (held.capacity < room) {
            // The old block is released before the new one is requested, so both are not held at
            // once. Zeroing capacity keeps the pair consistent if the allocation fails.
            held.bytes.reset();
            held.capacity = 0;
            held.bytes = allocateHeapBlock<uint8_t>(static_cast<size_t>(room));
            if (held.bytes == nullptr) {
                makeError(error, kDecompressFileLocation, -5,
                          "Failed to allocate memory for the compressed file (size: %lld, message: %s)",
                          static_cast<long long>(room), std::strerror(ENOMEM));
                return false;
            }
            held.capacity = room;
        }
        ScopedErrorChain streamError;
        ScopedErrorChain zlibError;
        *produced = capacity;
        // A stream above the limit goes through held piece by piece and is inflated by zlib alone;
        // the fast inflater is lent only for streams that lie in memory whole.
        if (stored > kWholeStoredSize) {
            DecompressHelpers::zlibDecompressFrom(zlibError.out(), streamError.out(), destination, produced,
                                                  *table.source, table.origin + at, stored, held.bytes.get(),
                                                  held.capacity);
        } else {
            DecompressHelpers::readAt(streamError.out(), *table.source, table.origin + at, stored, held.bytes.get());
        }
        // This has to be tested before zlibError: zlibDecompressFrom reports a failed read here
        // and leaves zlibError empty, so the other order would take the failure for success.
        if (streamError) {
            wrapError(error, streamError.out(), kDecompressFileLocation, -3, "Error in stream reading: %d",
                      getErrorCode(streamError.get()));
            return false;
        }
        if (stored > kWholeStoredSize) {
            if (!zlibError) return true;
            wrapError(error, zlibError.out(), kDecompressFileLocation, -1, "ZLib decompression error.");
            return false;
        }
        source = held.bytes.get();
    }
    *produced = capacity;
    ScopedErrorChain zlibError;
    DecompressHelpers::zlibDecompress(zlibError.out(), destination, produced, source, file.header.storedSize, &fast);
    if (!zlibError) return true;
    wrapError(error, zlibError.out(), kDecompressFileLocation, -1, "ZLib decompression error.");
    return false;
}

void DecompressManager::decompressFile(ErrorChain** error, const char* alias, int64_t* size, uint8_t** buffer,
                                       FileEntry* entry) {
    ErrorChain::release(error);
    const FileTable* table = nullptr;
    const FileEntry* file = findFileEntry(error, alias, &table);
    if (file != nullptr) produceContent(error, *table, *file, size, buffer, entry);
}

// Takes the entry exactly as numbered: a duplicate is an error here, whereas the alias overload
// goes on to its source.
void DecompressManager::decompressFile(ErrorChain** error, const FileTable& table, int32_t index, int64_t* size,
                                       uint8_t** buffer, FileEntry* entry) {
    ErrorChain::release(error);
    const FileEntry* file = checkedEntry(error, table, index);
    if (file != nullptr) produceContent(error, table, *file, size, buffer, entry);
}

void DecompressManager::produceContent(ErrorChain** error, const FileTable& table, const FileEntry& file,
                                       int64_t* size, uint8_t** buffer, FileEntry* entry) {
    const CompressedFileHeader& h = file.header;
    // The slack lets a stream yield up to kInflateSlack bytes more than its recorded size; *size
    // then receives the real count. A solid file is copied at its recorded size and needs no
    // slack.
    const int64_t capacity = h.uncompressedSize + (table.solid ? 0 : kInflateSlack);
    HeapBlock<uint8_t> data(allocateContent(error, capacity));
    if (data == nullptr) return;
    int64_t produced = h.uncompressedSize;
    if (table.solid) {
        std::memcpy(data.get(), table.blob + file.position + Format::kFileHeaderSize, static_cast<size_t>(produced));
    } else if (!inflateEntry(error, table, file, data.get(), capacity, &produced, inflater_, stored_)) {
        return;
    }
    // produced is at most capacity and the block has capacity + 1 bytes, so the terminator always
    // fits. It is not counted in *size.
    data[produced] = '\0';
    if (entry != nullptr) *entry = file;
    // The caller's old block is freed only now that the new content is complete; on failure
    // *buffer, *size and *entry stay as they were. *buffer must therefore be null or a heap block
    // on entry.
    heapFree(*buffer);
    *buffer = data.release();
    *size = produced;
}

// Returns an entry only when there is something left to inflate. Null means either failure, with
// the view empty, or a solid file, with the view already filled.
const FileEntry* DecompressManager::entryToInflate(ErrorChain** error, const char* alias, FileView* view,
                                                   const FileTable** table) const {
    ErrorChain::release(error);
    *view = FileView{};
    const FileEntry* file = findFileEntry(error, alias, table);
    if (file == nullptr || !(*table)->solid) return file;
    // The view borrows the bytes from the blob without copying, so it ends when the blob is freed
    // or replaced. No terminator follows the content.
    view->data = (*table)->blob + file->position + Format::kFileHeaderSize;
    view->size = file->header.uncompressedSize;
    view->entry = *file;
    return nullptr;
}

void DecompressManager::viewFile(ErrorChain** error, const char* alias, FileView* view, InflateBuffer* scratch) {
    const FileTable* table = nullptr;
    const FileEntry* file = entryToInflate(error, alias, view, &table);
    if (file == nullptr) return;
    const int64_t capacity = file->header.uncompressedSize + kInflateSlack;
    // The same scratch can serve many files and is replaced only when too small. A view into it
    // lasts until the next call that uses it.
    if (scratch->capacity < capacity) {
        // The old contents need not be kept: a fresh block spares their copy.
        scratch->bytes.reset();
        scratch->capacity = 0;
        scratch->bytes.reset(allocateContent(error, capacity));
        if (scratch->bytes == nullptr) return;
        scratch->capacity = capacity;
    }
    int64_t produced = 0;
    // This call works with the manager's own inflater_ and stored_, so two such calls must not
    // overlap; viewFileInto takes both from its caller instead.
    if (!inflateEntry(error, *table, *file, scratch->bytes.get(), capacity, &produced, inflater_, stored_)) return;
    view->data = scratch->bytes.get();
    view->size = produced;
    view->entry = *file;
}

// Tells how large a block viewFileInto needs: -1 if the file cannot be had, 0 for a solid file,
// which is viewed in place, else the recorded size plus the slack. A file of 1000 bytes needs 1000
// + kInflateSlack.
int64_t DecompressManager::viewRoom(const char* alias) const {
    const FileTable* table = nullptr;
    const FileEntry* file = findFileEntry(nullptr, alias, &table);
    if (file == nullptr) return -1;
    return table->solid ? 0 : file->header.uncompressedSize + kInflateSlack;
}

void DecompressManager::viewFileInto(ErrorChain** error, const char* alias, FileView* view, uint8_t* block,
                                     int64_t room, EntryInflation* own) const {
    const FileTable* table = nullptr;
    const FileEntry* file = entryToInflate(error, alias, view, &table);
    if (file == nullptr) return;
    const int64_t capacity = file->header.uncompressedSize + kInflateSlack;
    // The same sum as in viewRoom; the two have to change together. Solid files have returned by
    // now, so for them block may be null.
    if (block == nullptr || room < capacity) {
        makeError(error, kDecompressFileLocation, -4, "Invalid input parameters for file decompression (room: %lld).",
                  static_cast<long long>(room));
        return;
    }
    int64_t produced = 0;
    // Only the tables are read, and all working state comes from own, so each concurrent caller
    // needs its own block and EntryInflation.
    if (!inflateEntry(error, *table, *file, block, capacity, &produced, own->fast, own->stored)) return;
    view->data = block;
    view->size = produced;
    view->entry = *file;
}

void DecompressManager::decompressFileWithDigest(ErrorChain** error, const char* alias, int64_t* size,
                                                 uint8_t** buffer, uint8_t* digest) {
    ScopedErrorChain unwanted;
    // With a null error the failure test below would see nothing, and the digest of an entry that
    // was never filled would be copied out.
    error = unwanted.standInFor(error);
    FileEntry entry;
    decompressFile(error, alias, size, buffer, &entry);
    if (failed(error)) return;
    // The digest is the one recorded in the file's header, not one computed from the content.
    if (digest != nullptr) std::memcpy(digest, entry.header.digest, sizeof(entry.header.digest));
}

void DecompressManager::getFileInfo(ErrorChain** error, FileEntry* entry, const char* alias) {
    ErrorChain::release(error);
    if (emptyText(alias)) {
        makeError(error, kFileInfoLocation, 2, "Empty alias for getting file info!");
        return;
    }
    int32_t index = -1;
    const FileTable* table = findFile(alias, &index);
    if (table == nullptr) {
        makeError(error, kFileInfoLocation, kErrorNoSuchAlias, "Could not find alias for file info (%s)!", alias);
        return;
    }
    // The entry is handed out without the checks of checkedEntry, so an empty file can be asked
    // about too. For a duplicate it is the source's entry, whose alias differs from the one asked
    // for.
    if (entry != nullptr) *entry = table->entries[index];
}

bool DecompressManager::hasInstallation(const char* alias) const {
    // The entries outlive a reset, so the state bit decides whether they count.
    if (emptyText(alias) || !(state_ & kStateInstallations)) return false;
    return installations_.find(alias) >= 0;
}

void DecompressManager::extractInstallationFile(ErrorChain** error, const char* alias, int64_t* payloadOffset,
                                                int64_t* payloadSize, InstallationEntry* entry) {
    ErrorChain::release(error);
    if (emptyText(alias)) {
        makeError(error, kExtractFileLocation, 2, "Empty alias for extracting file!");
        return;
    }
    // The entries kept over a reset are not those of a loaded blob.
    int32_t index = (state_ & kStateInstallations) ? installations_.find(alias) : -1;
    if (index < 0) {
        makeError(error, kExtractFileLocation, kErrorNoSuchAlias, "Could not find requested installation alias (%s)!", alias);
        return;
    }
    const InstallationEntry& found = installations_.entries[index];
    // Each output is optional and is written only once the alias has been found.
    if (entry != nullptr) *entry = found;
    if (payloadSize != nullptr) *payloadSize = found.record.payloadSize;
    // The result is a position in the file itself. With offset_ 1000, installationsOffset 5000 and
    // a record position of 300, it is 6300 plus kInstallationsHeaderSize.
    if (payloadOffset != nullptr) {
        *payloadOffset = offset_ + header_.installationsOffset + Format::kInstallationsHeaderSize + found.position;
    }
}
