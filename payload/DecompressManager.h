// The reader of the payload overlay. Each installer owns one: it opens the overlay behind the
// executable (or in a separate payload file), loads the blobs it is asked for, and hands out
// files by alias: first from the installer files (the install description, images), then from
// the product files; and tells where the embedded installations' overlays lie by their aliases.
//
// A solid archive is expanded into memory once, at load, a stripe at a time. A per-file blob
// is not held in memory: its headers are read at load, and a file's stored bytes are read from
// the file and inflated only when the file is asked for, straight into the buffer that is
// handed out. So the reader keeps the file open from the load that needs it until it is reset,
// and holds at most the largest stored file beside the file handed out. A file replaced or
// removed under a reader is still read as it was loaded; one rewritten in place fails the
// checks of the stored bytes (a zlib stream's checksum, the sizes) where it differs.
//
// The installations blob is not held either: its records are read at load, one after the
// other, each found behind the payload of the one before, and an embedded installation is
// read from the file at its own offset by a reader of its own.
#pragma once

#include <cstdint>

#include "payload/FastInflater.h"
#include "payload/OverlayFormat.h"
#include "support/Memory.h"
#include "support/containers/GrowableArray.h"
#include "support/containers/StringHashMap.h"
#include "support/streams/PFileStream.h"
#include "support/strings/String.h"

struct ErrorChain;
class PStream;

// One loaded file blob: its entries, whether it was a solid archive, and where its bytes are:
// the expanded archive in memory, or the stored blob in the reader's stream.
struct FileTable {
    FileTable() = default;
    ~FileTable() { freeBlob(); }
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // The expanded archive's size, or the stored blob's.
    int64_t blobSize = 0;
    // The expanded archive; null for a blob left in the stream.
    uint8_t* blob = nullptr;
    GrowableArray<FileEntry> entries{GrowableArray<FileEntry>::kDefaultStep};
    // 1 when the blob was a solid archive and is held expanded: its files are plain bytes.
    int32_t solid = 0;
    // The stream that holds a blob not held in memory, and the blob's first byte in it.
    PStream* source = nullptr;
    int64_t origin = 0;

    // Whether the blob is there to take files from, in memory or in its stream.
    bool loaded() const { return blob != nullptr || source != nullptr; }

    // The index of the entry that holds the alias's content, -1 when there is none. The entries
    // are searched from the last to the first and the first exact match wins; a duplicate sends
    // the search again after its source name. A chain of duplicates that does not end within
    // as many steps as there are entries is a cycle and finds nothing.
    int32_t findAlias(const char* alias) const;
    void freeBlob();
    // Takes the entries appended since the last call into the alias index.
    void indexEntries();

private:
    int32_t lastWithAlias(const char* alias) const;

    // Alias to the last entry that bears it, so that taking thousands of files out of a blob
    // does not cost a scan of the entries each. When the index cannot be kept (exhausted
    // memory, or entries changed behind its back) the lookup scans instead.
    StringHashMap<int32_t> aliasIndex_;
    int32_t indexedCount_ = 0;
    bool indexUsable_ = true;
};

// The entries of the loaded installations blob. The blob itself stays in the file: only its
// records were read from there.
struct InstallationTable {
    InstallationTable() = default;
    InstallationTable(const InstallationTable&) = delete;
    InstallationTable& operator=(const InstallationTable&) = delete;

    // The size of the blob that was loaded, 0 when none is.
    int64_t blobSize = 0;
    GrowableArray<InstallationEntry> entries{GrowableArray<InstallationEntry>::kDefaultStep};

    // The first entry with that alias, -1 when there is none.
    int32_t find(const char* alias) const;
    // Forgets the loaded blob; the entries stay.
    void dropBlob() { blobSize = 0; }
};

// Where viewFile leaves a file's content: the bytes (not NUL-terminated), their number and a
// copy of the entry.
struct FileView {
    const uint8_t* data = nullptr;
    int64_t size = 0;
    FileEntry entry{};
};

// The block into which viewFile inflates the files of a per-file blob, kept from one call to the
// next and grown when a file needs more.
struct InflateBuffer {
    HeapBlock<uint8_t> bytes;
    int64_t capacity = 0;
};

// What one thread holds of its own to inflate the files of a per-file blob beside other threads:
// its fast inflater and its block for stored bytes (which grows to the largest stored file it
// read, up to kWholeStoredSize; dropStoredAbove lets a larger one go).
struct EntryInflation {
    FastInflater fast;
    InflateBuffer stored;

    void dropStoredAbove(int64_t bytes) {
        if (stored.capacity <= bytes) return;
        stored.bytes.reset();
        stored.capacity = 0;
    }
};

// Every call that can fail hands its error chain back through its first parameter, released on
// entry (null on success); a null parameter drops the report, and the call fails just the same.
class DecompressManager {
public:
    // Request bits of init.
    static constexpr uint32_t kRequestProductFiles = 1;
    static constexpr uint32_t kRequestInstallerFiles = 2;
    static constexpr uint32_t kRequestInstallations = 4;
    // State bits.
    static constexpr uint32_t kStateHeaderRead = 1;
    static constexpr uint32_t kStateInstallerFiles = 2;
    static constexpr uint32_t kStateProductFiles = 4;
    static constexpr uint32_t kStateInstallations = 8;
    // The code of an error about an alias that has no entry.
    static constexpr int32_t kErrorNoSuchAlias = -7;

    // The code of the error that the reading of an entry stored without bytes gets: it has no
    // contents to inflate, and one recorded with a size of 0 is an empty file.
    static constexpr int32_t kEmptyEntryCode = 2;

    // Bytes of slack behind a per-file entry's recorded size: the inflated file may be that
    // much longer and is still returned whole.
    static constexpr int64_t kInflateSlack = 1024;
    // A per-file entry read from the file is held whole and inflated by libdeflate when it is
    // stored in at most this many bytes; a larger one is inflated by zlib as it is read, a piece
    // of this size at a time. So no more than this is held of a stored file. (At 1 MiB, zlib's
    // inflation of the few larger files of a product took more time than libdeflate's of all
    // the others.)
    static constexpr int64_t kWholeStoredSize = int64_t{16} << 20;

    DecompressManager() = default;
    ~DecompressManager();
    DecompressManager(const DecompressManager&) = delete;
    DecompressManager& operator=(const DecompressManager&) = delete;

    // Opens the file, reads the header once and loads what the request bits ask for and is not
    // loaded yet. A non-empty path with an offset >= 0 is stored first, and when a header was
    // read before, the reader is reset and starts over; with no path (and offset 0) the stored
    // path and offset are used. The file stays open, for the files of the per-file blobs, until
    // the reader is reset; a later call uses the file it holds.
    void init(ErrorChain** error, const char* path, int64_t offset, uint32_t request);
    // Drops the three blobs, closes the file and clears the state bits of the blobs. The path,
    // the offset, the header and the file entries stay; a later load appends its entries behind
    // the old ones, and the lookups, which search from the last entry, find the new ones first.
    void reset();

    const OverlayHeader& getHeader() const { return header_; }
    const InstallationsHeader& getInstallationsHeader() const { return installationsHeader_; }
    uint32_t state() const { return state_; }
    const String& path() const { return path_; }
    int64_t offset() const { return offset_; }
    const FileTable& installerFiles() const { return installerFiles_; }
    const FileTable& productFiles() const { return productFiles_; }
    const InstallationTable& installations() const { return installations_; }

    // Whether a loaded file table has the alias (false for a null or empty one).
    bool hasAlias(const char* alias) const;

    // The content of the file with the alias: on success *buffer receives a new heap block of
    // at least *size + 1 bytes whose byte at *size is NUL (the block it held before is freed),
    // and *entry (when given) a copy of the entry. On failure all of them are left alone.
    void decompressFile(ErrorChain** error, const char* alias, int64_t* size, uint8_t** buffer, FileEntry* entry);
    // The same for the entry with that index in that table.
    void decompressFile(ErrorChain** error, const FileTable& table, int32_t index, int64_t* size, uint8_t** buffer,
                        FileEntry* entry);
    // The content of the file with the alias, as decompressFile finds it and with its errors,
    // but without a block of its own where none is needed: a file of a solid blob is viewed
    // where the expanded archive holds it, one of a per-file blob is inflated into the scratch
    // block. The view stays valid until the scratch block is used again or the blob is
    // released (the next load or a reset). On failure the view is emptied.
    void viewFile(ErrorChain** error, const char* alias, FileView* view, InflateBuffer* scratch);
    // The room viewFile needs in its scratch block for the alias: 0 for a file viewed where the
    // expanded archive holds it, -1 when the alias has no content to view (viewFile tells why).
    int64_t viewRoom(const char* alias) const;
    // viewFile into the caller's block, of room bytes (viewRoom's), with the calling thread's own
    // inflation: the answers and errors of viewFile. The reader is only read, and its file only at
    // positions, so several threads may call this at once, each with its own block and inflation,
    // beside any call on another thread that loads or resets nothing. The view stays valid while
    // the block does and the blob is not released.
    void viewFileInto(ErrorChain** error, const char* alias, FileView* view, uint8_t* block, int64_t room,
                      EntryInflation* own) const;
    // decompressFile by alias, then the entry's MD5 digest into digest (16 bytes) when given.
    void decompressFileWithDigest(ErrorChain** error, const char* alias, int64_t* size, uint8_t** buffer,
                                  uint8_t* digest);
    // A copy of the alias's entry (position and header).
    void getFileInfo(ErrorChain** error, FileEntry* entry, const char* alias);

    // Whether the loaded installations hold the alias.
    bool hasInstallation(const char* alias) const;
    // Where the overlay of the embedded installation with the alias lies: the offset of its
    // first byte in the file (the offset to open a reader of it at), its size, and a copy of
    // the entry; each when given. The load made sure that it lies in the file whole.
    void extractInstallationFile(ErrorChain** error, const char* alias, int64_t* payloadOffset, int64_t* payloadSize,
                                 InstallationEntry* entry);

    // The loading steps of init: a file blob at position into the table, and the installations
    // header at position (into *header) with the records of the blob behind it into the table.
    // A per-file blob is read from the stream when its files are asked for: the stream must stay
    // open as long as the table holds the blob. Of the installations blob only the records are
    // read, each one seeked to behind the payload of the one before; a blob that runs past the
    // end of the stream, or a payload past the end of the blob, fails the load.
    void decompressBlob(ErrorChain** error, PStream& stream, int64_t position, int64_t storedSize, int32_t count,
                        FileTable& table);
    void extractInstallations(ErrorChain** error, PStream& stream, int64_t position, InstallationsHeader* header,
                              InstallationTable& table);

#ifdef OSTRA_TEST_HOOKS
    // The block that holds a file's stored bytes read from the file: as large as the largest
    // read so far (a stored file, or a piece of one), 0 before the first and after a reset.
    int64_t storedBlockSize() const { return stored_.capacity; }
#endif

private:
    // The table and index of the alias, installer files first; null when no loaded table has it.
    const FileTable* findFile(const char* alias, int32_t* index) const;
    // The entry of the alias (its table into *table), or that of the index, when it holds content
    // that can be taken out; null with the error otherwise.
    const FileEntry* findFileEntry(ErrorChain** error, const char* alias, const FileTable** table) const;
    const FileEntry* checkedEntry(ErrorChain** error, const FileTable& table, int32_t index) const;
    // The entry of the alias for a view whose content is to be inflated (the view emptied first);
    // null for a file of a solid blob, then viewed where the expanded archive holds it, and for
    // an alias without content, with the error.
    const FileEntry* entryToInflate(ErrorChain** error, const char* alias, FileView* view,
                                    const FileTable** table) const;
    // A heap block of capacity + 1 bytes, null with the error when there is no memory for it.
    static uint8_t* allocateContent(ErrorChain** error, int64_t capacity);
    // Opens the stored path into file_ unless it is open already.
    void openFile(ErrorChain** error);
    // Closes file_ when no loaded blob reads from it.
    void closeUnusedFile();
    // init's loads from the open file_, once the path and offset are known.
    void load(ErrorChain** error, uint32_t request);
    // Inflates the per-file entry into the destination; *produced is the content's length. The
    // stored bytes of a blob in its stream are read into the inflation's block, whole or a piece
    // at a time, at their position.
    static bool inflateEntry(ErrorChain** error, const FileTable& table, const FileEntry& file, uint8_t* destination,
                             int64_t capacity, int64_t* produced, FastInflater& fast, InflateBuffer& stored);
    // decompressFile's work once the entry is known.
    void produceContent(ErrorChain** error, const FileTable& table, const FileEntry& file, int64_t* size,
                        uint8_t** buffer, FileEntry* entry);

    FileTable installerFiles_;
    FileTable productFiles_;
    InstallationTable installations_;
    String path_;
    int64_t offset_ = -1;
    OverlayHeader header_{};
    InstallationsHeader installationsHeader_{};
    uint32_t state_ = 0;
    // Inflates the per-file entries (the solid archives have one in their decompressor).
    FastInflater inflater_;
    // The overlay's file, from the first load until the reset.
    PFileStream file_;
    // The stored bytes of the last file read from the stream (or a piece of them), kept and
    // grown as needed up to kWholeStoredSize.
    InflateBuffer stored_;
};
