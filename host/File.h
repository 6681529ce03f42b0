// File handles and directory operations of the emulated machine. Every path argument is
// an engine path (see PathMapping.h); results carry Windows error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/Result.h"

namespace host {

// How an open treats an existing or missing file, with the Windows values.
enum class Disposition : int {
    CreateNew = 1,         // fails with kErrorFileExists when the file exists
    CreateAlways = 2,      // creates, or truncates an existing file
    OpenExisting = 3,      // fails with kErrorFileNotFound when the file is missing
    OpenAlways = 4,        // opens, or creates a missing file
    TruncateExisting = 5,  // opens an existing file and truncates it
};

enum Access : unsigned {
    kAccessRead = 1,
    kAccessWrite = 2,
};

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

// How an open file is used, as far as the machine can act on it.
enum FileOption : unsigned {
    kOptionSequentialScan = 1,  // read front to back: the system may read further ahead
    kOptionWriteThrough = 2,    // every write reaches the disk before it returns
    // The file is the caller's alone, for a file of a well-known name in a directory that others
    // may write to: a link at the name is never followed, and anything there that is not a
    // regular file of the effective user with a single name (a link, a second name of another
    // file, someone else's file, a pipe) is removed and the file made anew, exclusively; the
    // file gets mode 0600 either way. Only with CreateNew, CreateAlways and OpenAlways
    // (kErrorInvalidParameter otherwise).
    kOptionPrivate = 4,
    // The file at its own place, as the calls that write or remove one treat it: on a drive a
    // link at the name is never followed (kErrorStoppedOnSymlink), and the folders on the way are
    // reached as for a write (a link of another user refused with kErrorUntrustedMountPoint, see
    // below). For a look at what stands where a file is to be written. Not with kOptionPrivate.
    kOptionOwnPlace = 8,
};

// Links on a drive of the machine (below a drive's folder of the machine root): the calls that
// make, replace, move or remove an entry (createDirectory, removeDirectory, deleteFile,
// movePath, removeTree, FileReplacement and what is built on it, placeFileCopy) never follow a
// link at the entry's own name, and follow a link to a folder on the way to it only when the
// effective user or root made it; a link of another user there fails the call with
// kErrorUntrustedMountPoint, whose detail names the link. Outside the drives (a native path) a
// path is taken as the system takes it.

// Windows file attribute bits, as far as the emulated machine knows them.
enum FileAttribute : uint32_t {
    kAttributeReadOnly = 0x1,
    kAttributeHidden = 0x2,
    kAttributeDirectory = 0x10,
    kAttributeArchive = 0x20,
    kAttributeNormal = 0x80,
    kAttributeReparsePoint = 0x400,  // a symbolic link
};

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the file; a handle that is already open is closed first. After a successful
    // OpenAlways or CreateAlways, existed() tells whether the file was there before. Options
    // are FileOption bits.
    Result open(std::string_view path, unsigned access, Disposition disposition, unsigned options = 0);
    Result close();
    bool isOpen() const { return fd_ >= 0; }
    bool existed() const { return existed_; }

    // Reads up to size bytes; bytesRead is 0 at the end of the file.
    Result read(void* buffer, size_t size, size_t& bytesRead);
    // Reads up to size bytes from the offset on without moving the file's position, so that
    // several threads may read one open file at once; fewer bytes than asked only at the end.
    Result readAt(int64_t offset, void* buffer, size_t size, size_t& bytesRead) const;
    // Writes every byte or fails: a partial write is retried until all is written or the
    // system reports an error (a full disk among them); bytesWritten says how many made it.
    Result write(const void* buffer, size_t size, size_t& bytesWritten);
    Result seek(int64_t offset, SeekOrigin origin, int64_t* newPosition = nullptr);
    Result tell(int64_t& position) const;
    Result size(int64_t& bytes) const;
    // The file's permission bits (0777 of its mode).
    Result permissions(uint32_t& mode) const;
    // Cuts the file at the current position.
    Result truncate();
    // Writes the file's data through to the disk.
    Result flush();

private:
    friend class FileReplacement;

    int fd_ = -1;
    bool existed_ = false;
    // As opened: what the change hook of a test build names for a write.
    std::string path_;
};

struct FileInfo {
    uint32_t attributes = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;  // since 1970-01-01 UTC
    bool isDirectory() const { return (attributes & kAttributeDirectory) != 0; }
};

struct DirectoryEntry {
    std::string name;
    FileInfo info;
};

// What is at the path. The root of the system drive ("C:", "C:\") is a directory on every
// machine: on a new machine root, before its folder is made, an empty one (its volume is that of
// the nearest folder above, where the drive's folder will be made).
Result getFileInfo(std::string_view path, FileInfo& info);
bool pathExists(std::string_view path);
bool isDirectory(std::string_view path);

// Whether a file that a run is to trust (an installation's action log, backup or description
// copy, which say what an uninstallation deletes and runs) can have been written by nobody but
// the effective user: kErrorAccessDenied, with the path and the reason in the detail, for a file
// of another user, one that group or others may write, or anything but a plain file (a link, a
// folder); a missing file passes, for its reader to report.
Result checkOwnFile(std::string_view path);

// Creates one directory; kErrorAlreadyExists when it exists, kErrorPathNotFound when its
// parent is missing.
Result createDirectory(std::string_view path);
// Removes an empty directory; kErrorDirNotEmpty otherwise.
Result removeDirectory(std::string_view path);
// For tests: a hook called with the path just before each removeDirectory, so that a test can
// put something into the directory at the last moment. An empty hook removes it; returns the
// hook it replaces.
using RemoveDirectoryHook = std::function<void(std::string_view path)>;
RemoveDirectoryHook setRemoveDirectoryHook(RemoveDirectoryHook hook);
Result deleteFile(std::string_view path);

// Moves or renames a file or a directory within one volume (a case-only rename included).
// An existing target fails with kErrorAlreadyExists unless replaceExisting is set; even then
// a directory is never replaced, nor a file by a directory (kErrorAccessDenied), as on
// Windows. Another volume is kErrorNotSameDevice: nothing is copied.
Result movePath(std::string_view from, std::string_view to, bool replaceExisting);

// Removes a file, a symbolic link or a whole directory tree. A link is removed itself and
// never followed, wherever it is in the tree, so nothing outside the tree is touched. An
// entry that cannot be removed does not stop the rest; the first error is reported. The
// file system's root is refused (kErrorAccessDenied).
Result removeTree(std::string_view path);

// Replaces the whole contents of a file, or makes a new one: the bytes go into a new file
// beside it (so the rename stays on the volume), which is flushed to the disk and renamed over
// the original. Readers and a crash see the old contents or the new ones, never a part; on any
// failure the original is as it was and the new file is gone. The new file has no name while
// it is written and a short one of its own only for the rename, so a name of any length that
// the file system takes can be replaced, and a writer that dies leaves nothing behind (but when
// it dies in the moment between the naming and the rename). A replaced file keeps its
// permission bits and, where the caller may set them, its owner; a new one gets 0644. On a drive a
// link at the name is replaced itself by the new file (0644), and what it points to is untouched;
// outside the drives a link is followed, so the file it points to gets the contents and the link
// stays. A directory or a read-only file (no owner write bit) is refused with kErrorAccessDenied.
Result replaceFileContents(std::string_view path, std::string_view bytes);

// The streamed form of replaceFileContents, for contents that come in pieces (a copy of a large
// file): begin makes the new file beside the original, write appends to it, and commit flushes
// it and renames it over the original, with the same guarantees: until commit succeeds the
// original is as it was, and a replacement that is not committed, or fails, leaves nothing
// behind. After a failure every later call gives that failure. The fault hook is asked as for
// replaceFileContents, Write at every write.
//
// kReplaceUnflushed leaves out both flushes to the disk (the file's before the rename, the
// directory's after it): a process that is killed still leaves the old contents or the new ones
// whole, only a power loss may not. For the many files of an installation, whose cost would be
// one wait for the disk each; the fault hook is then not asked for Flush.
//
// kReplaceNewInPlace writes a file that is not there yet in place: it is made exclusively at its
// own name (never through a link, never over anything that appears meanwhile, which is then
// replaced as usual) and gets its mode at once. A writer that dies leaves a part of the new file
// there; one that fails or is not committed removes it. For an installation, whose record of the
// new file is written before the file, so that the part is found and removed; it spares the
// unnamed file's naming and the rename, which cost more than writing a small file.
//
// kReplaceRunnable makes a program or script that is run: the new file gets 0755, also where it
// replaces a file of another mode, and has it before its first byte is written, so that no kill
// leaves the program at its place without it.
enum ReplaceOption : unsigned {
    kReplaceUnflushed = 1,
    kReplaceNewInPlace = 2,
    kReplaceRunnable = 4,
};

class FileReplacement {
public:
    FileReplacement();
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Refuses what replaceFileContents refuses (a directory, a read-only file, a missing folder).
    // Options are ReplaceOption bits.
    Result begin(std::string_view path, unsigned options = 0);
    // Whether something was there when begin looked (a file, whose mode a commit keeps, or a
    // link): a commit then replaced it, else it made a new one.
    bool replacesExisting() const;
    // Says how many bytes the writes will bring, so that the file system places them at once: a
    // rename over an existing file then need not wait for the new data to be written out first,
    // which on some file systems makes every replacement of an installation wait for the disk.
    // Only a hint; the file's size is that of what is written.
    void reserve(uint64_t size);
    Result write(const void* bytes, size_t size);
    // Appends the bytes of the open file from its position to its end, copied within the system
    // where it can (they then never pass through the process), else in large blocks. The fault
    // hook is asked at Write before each piece; a read that fails fails the replacement with the
    // source's error.
    Result writeFrom(File& source);
    Result commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Gives a file the permission bits of the mode (only its bits 0777 count): the mode an
// installation asks for a file it wrote. Only a regular file of the effective user with a
// single name is changed, and a link is never followed: anything else is kErrorAccessDenied, a
// missing file kErrorFileNotFound.
Result setFileMode(std::string_view path, uint32_t mode);
// setFileMode with 0755 (everyone may run it, only its owner write it): a program or script
// that an installation writes.
Result makeExecutable(std::string_view path);

// Reads the whole contents of a file. A missing file is kErrorFileNotFound (kErrorPathNotFound
// when its folder is missing too), a directory kErrorAccessDenied.
Result readFileContents(std::string_view path, std::string& bytes);

// Puts a copy of the file from at to, with the guarantees of a FileReplacement (the target
// whole or as it was, the fault hook asked at Create and Rename, the options as there). Where
// both are on one volume the copy is a second name of the same file, renamed over the target,
// and nothing is copied: for a file that nobody writes any more, a finished journal's, whose
// mode the target then has. Elsewhere the bytes are copied in large blocks into a new file,
// which gets the target's mode or 0644.
Result placeFileCopy(std::string_view from, std::string_view to, unsigned options = 0);

// Copies the bytes of the regular file from to to, with the guarantees of a FileReplacement
// begun with the options (the target whole or as it was; kReplaceUnflushed leaves out the
// flushes). The file system is told the size first (reserve), and the bytes are copied as
// writeFrom copies them; a new target gets 0644, a replaced one keeps its mode. A source that is
// not a regular file is kErrorAccessDenied, a missing one kErrorFileNotFound.
Result copyFileContents(std::string_view from, std::string_view to, unsigned options = 0);

// For tests: a hook asked before each step of replaceFileContents and of the registry's hive
// writes, so that a failure can be forced where the system would rarely give one (Create: the
// new file; Rename: once it has its name, before the rename). An error it returns fails that
// step as the system's own error would; an empty hook removes it. Returns the hook it replaces.
enum class ReplaceStep { Create, Write, Flush, Rename };
using ReplaceFaultHook = std::function<Result(ReplaceStep step)>;
ReplaceFaultHook setReplaceFaultHook(ReplaceFaultHook hook);

struct DiskSpace {
    uint64_t availableBytes = 0;  // free bytes that the calling user may fill
    uint64_t totalBytes = 0;      // size of the volume
    uint64_t freeBytes = 0;       // free bytes of the volume, the reserved ones included
};

// The space of the volume that holds the path (a file or a directory that exists, or the root
// of the system drive).
Result diskFreeSpace(std::string_view path, DiskSpace& space);
// The number of the device that holds the path (a file or a directory that exists, or the root
// of the system drive): two paths lie on one volume exactly when their numbers are equal.
Result volumeId(std::string_view path, uint64_t& id);

// What tells one existing file or directory from every other: two paths name the same one
// (spelled in other case, through a link, or by any other road) exactly when both are there and
// their identities are equal.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool isDirectory = false;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};
// The identity of what exists at the path, links followed. Nothing is opened or written, so any
// directory may be asked about, one that the caller cannot write to among them. A missing path is
// kErrorFileNotFound (kErrorPathNotFound when its folder is missing too).
Result fileIdentity(std::string_view path, FileIdentity& identity);
// Whether the path names an existing directory, links followed, and then its identity; nothing
// is given on a no. The question of fileIdentity without the reason of a no, which costs a look
// at the folder above and a message: for a caller that asks about many paths, most of them
// missing (the items of a long PATH).
bool directoryIdentity(std::string_view path, FileIdentity& identity);

// For tests: a hook that answers volumeId and diskFreeSpace in place of the file system, so that
// a test can put paths on volumes of its choosing or make a query fail. It is told the path as
// the caller gave it and which of the two calls asks, and fills in what it knows of the path's
// volume; an error it returns fails that call. An empty hook removes it; returns the hook it
// replaces.
enum class VolumeQuery { Id, FreeSpace };
struct VolumeFacts {
    uint64_t id = 0;
    DiskSpace space;
};
using VolumeHook = std::function<Result(std::string_view path, VolumeQuery query, VolumeFacts& facts)>;
VolumeHook setVolumeHook(VolumeHook hook);

// Lists the entries of a directory whose names match the wildcard pattern ("." and ".."
// are never listed), sorted by name so that callers see a stable order. The system drive whose
// folder is not made yet lists nothing.
Result listDirectory(std::string_view directory, std::string_view pattern, std::vector<DirectoryEntry>& entries);

}  // namespace host
