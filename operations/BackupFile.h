// The backup file: copies of the files that an installation is about to replace (and of those an
// update removes), so that the uninstallation, or a revert, can put them back.
//
// Format, little-endian, without padding:
//   header    39 bytes: "Ostra Software installer backup file.\n" and a NUL;
//   records   u16 name length (the NUL counted, at least 2), the name (the saved file's full
//             path, UTF-8, with its NUL), u64 size, u32 checksum, then exactly size bytes;
//   closing   u16 1 and a NUL, nothing after it (so a backup without records has 42 bytes).
// The checksum is the one of BackupCheckSum. The installation stores the checksum of the new
// contents it is about to write, so that a restore can tell whether the installed file was
// changed since; then it is left as the user has it.
//
// A record is complete in the file (handed to the kernel) when addFile returns, before the file
// it saves is replaced, and the closing record stands behind it until the next record takes its
// place: a run that is killed between two records leaves a backup that reads to its end. A record that fails is taken back whole, so the file always holds
// complete records; a failed write of the backup itself blocks every later record, while a
// source that cannot be read fails its own record alone. Contents are streamed in blocks of
// 0x8000 bytes both ways; no file is held in memory whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "operations/DeferredCloses.h"
#include "support/Memory.h"
#include "support/containers/GrowableArray.h"
#include "support/streams/PFileStream.h"
#include "support/strings/String.h"

class InstallerUI;
class MessageList;
struct ErrorChain;

// The checksum of a byte sequence of length L: L (its low 32 bits), XOR every whole 32-bit
// little-endian word in order, then XOR each of the 0 to 3 bytes left, as a value 0..255. The
// bytes may come in pieces of any size; the result is the same.
class BackupCheckSum {
public:
    explicit BackupCheckSum(uint64_t length) : value_(static_cast<uint32_t>(length)) {}
    void add(const void* bytes, size_t size);
    uint32_t value() const;

    // The checksum of bytes in memory, as the installation computes it of the contents it writes.
    static uint32_t of(const void* bytes, size_t size);

private:
    uint32_t value_;
    // The bytes of a word not yet complete, and how many there are (0 to 3).
    uint8_t pending_[4] = {};
    size_t pendingCount_ = 0;
};

class BackupFile : public PFileStream {
public:
    static constexpr char kHeaderLine[] = "Ostra Software installer backup file.\n";
    static constexpr int32_t kHeaderLineLength = sizeof kHeaderLine - 1;  // 38
    static constexpr int32_t kHeaderSize = sizeof kHeaderLine;            // 39, the NUL included
    static constexpr int32_t kBlockSize = 0x8000;
    // The room of a name read back, its NUL included: no record's name may need more.
    static constexpr int32_t kNameRoom = 1560;
    // The longest name a record can hold and the restore read back.
    static constexpr int32_t kMaxNameLength = kNameRoom - 2;

    enum Mode : int32_t { kClosed = 0, kReading = 1, kWriting = 2 };

    BackupFile() = default;
    // Closes as close does.
    ~BackupFile() override;

    // A new backup at the path, which must not exist yet, with its header: 0, or -1 when the
    // object is open already, or when the file cannot be made or its header written (then the
    // failed flag is set and the mode stays writing, so every record fails).
    int32_t create(const char* path);
    // An existing backup for reading: 0, or -1 when the object is open already, the file cannot
    // be opened, or it does not begin with the 39 header bytes (then it is closed again).
    int32_t open(const char* path);
    // Appends the record of the file at the path. Errors at "BackupFile::addFile", code -1:
    // "Not in write mode"; "There is a previous error" (the failed flag); "File name longer
    // than %d characters" (maxLength, or kMaxNameLength when less); "Error opening file" over
    // the host's error; "Error writing file name", "Error writing file size", "Error writing
    // check sum", "Error copying stream" over the stream's error; "Copy stream mismatch: wanted
    // %lld bytes, read %lld, written %lld" for a file that got shorter while it was copied. A
    // failed write of the backup sets the failed flag; the other failures concern this record
    // alone. A failed record is taken back whole. A file that is itself a backup file is not
    // added, and that is success. Without a given checksum, the saved contents' is stored.
    // Opened: the file at the path, already open for reading, which is read from its start
    // whatever its position (so the caller that compared it does not open it again); null: the
    // path is opened here.
    void addFile(ErrorChain** error, const char* path, int32_t maxLength, uint32_t checksum, bool checksumGiven,
                 host::File* opened = nullptr);
    // The checksum of a file's contents; 0 when it cannot be opened, a link at its place among
    // them (never followed). A failed read ends the computation with the value reached so far.
    static uint32_t fileCheckSum(const char* path);
    // The same, with the file left open in file (when it could be opened).
    static uint32_t fileCheckSum(const char* path, host::File& file);
    // Whether the file begins with the 38 characters of the header line.
    static bool isBackupFile(const char* path);
    static bool beginsWithHeader(const host::File& file);
    // Writes every saved file back (reading mode): a target that is present with a checksum
    // other than the saved one, or a link at its place, was changed since and is left ("Left "
    // and its path); a present target of a zero-size record is left without a word; any other
    // target is replaced whole (created when absent) with the saved contents ("Restore " and its
    // path). A place saved by several records (a second file of the run written where the first
    // went) is restored from its last record to its first, in the turn of its first: each record
    // finds what the one after it gave back, and the first gives back what the user had. The
    // folders of a target are not made here. A target that cannot be written gets "FAILED to
    // restore " and its path (also in the message list, when given) and stays as it was; the
    // next record is restored all the same. Each path restored, left or kept goes to reached
    // (when given). The front end gets pumpEvents per record, the texts (flushed on every 32nd
    // record), the progress after each record with contents (where the furthest record restored
    // so far ends) and a closing flush. 0 once the closing record is reached; -1 when a target
    // failed, when not in reading mode, and when a record cannot be read (the records before it
    // are restored, without the closing flush).
    int32_t restoreFiles(InstallerUI* ui, GrowableArray<String>* reached = nullptr, MessageList* messages = nullptr);
    // In writing mode writes the closing record; closes the file; mode and failed flag become 0.
    // 0, or -1 when the closing record could not be written. Safe to call twice.
    int32_t close();

    int32_t mode() const { return mode_; }

#ifdef OSTRA_TEST_HOOKS
    // For tests: asked with the path before each record is added; true fails that record as a
    // source that cannot be read fails it. Null: no fault.
    using AddFault = bool (*)(const char* path);
    static void setAddFault(AddFault fault);
#endif
    bool failed() const { return failed_; }

private:
    enum class Copy { kDone, kSourceFailed, kSinkFailed };

    // Cuts the file at the record's start and seals it there; the failed flag when that cannot
    // be done.
    void takeBack(int64_t start);
    // Writes the closing record at the current position and moves back to its start, where the
    // next record or the closing record of close goes.
    void seal();
    // Write with a short write as an error; false with the error reported.
    bool writeAll(ErrorChain** error, const void* bytes, int32_t size);
    uint8_t* block();
    // Restores one target from the contents of that size at the position, after which the next
    // record begins at next; kSourceFailed: the backup could not be read. kSinkFailed keeps
    // the system's reason in sinkFailure_.
    Copy restoreContents(const char* target, uint64_t size, int64_t next);
    // Why the last target could not be written, as its FAILED line ends.
    std::string sinkFailure_;
    // A record as the restore reads it: the saved file's name, the size and checksum of its
    // contents, and where they begin.
    struct Saved {
        std::string name;
        uint64_t size = 0;
        uint32_t checksum = 0;
        int64_t contents = 0;
    };
    // Reads the records from the first on, passing over their contents: true at the closing
    // record, false at a record that cannot be read whole (the ones before it are kept).
    bool readRecords(std::vector<Saved>& records);
    // What became of one record's target: given back, left as the user changed it, kept without
    // a word (a present target of a record without contents), not written, or the backup could
    // not be read.
    enum class Outcome { kRestored, kLeft, kKept, kFailed, kUnreadable };
    // Restores one record's target, the progress showing where the furthest record reached (done)
    // ends in the backup of that total size.
    Outcome restoreRecord(InstallerUI* ui, const Saved& record, int64_t total, int64_t& done);

    int32_t mode_ = kClosed;
    bool failed_ = false;
    // The copy buffer, made at first use.
    HeapBlock<uint8_t> block_;
    // The restore's replaced files are let go of here.
    DeferredCloses closes_;
};
