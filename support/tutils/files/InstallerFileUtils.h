// The free functions through which the system touches files and directories. Names are UTF-8
// engine paths (a native path such as "/tmp/x" names the same file as "\tmp\x"); a slash is
// accepted wherever a backslash is.
//
// Results are plain integers unless an error chain out-parameter is named; a null error means
// success. Nothing here logs, and on a failure the caller's buffers keep what they held, except
// that createParentDirectories leaves the directories it made before the failure. A path longer
// than kMaxPathCharacters is never cut and then acted on: the operation fails instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

class PStream;

namespace InstallerFileUtils {

// The room of a path copied for editing, and the characters of it that are kept.
constexpr int32_t kPathBufferSize = 1560;
constexpr int32_t kMaxPathCharacters = kPathBufferSize - 1;
// The largest piece readStream asks of a stream at once.
constexpr int32_t kReadPieceSize = 2147483647;

// The C runtime's open, in its text or binary mode (see fopenUtf8); null on failure.
FILE* openFile(const char* path, const char* mode);
// Deletes a file (never a directory); 0, or -1 on failure with errno set, as the C runtime's
// remove sets it. Both names are in use.
int32_t removeFile(const char* path);
int32_t unlinkFile(const char* path);
// Renames or moves a file or a directory within its volume; an existing target is not
// replaced. 0, or non-zero on failure.
int32_t renameFile(const char* oldPath, const char* newPath);
// Removes an empty directory; 0, or -1 on failure (a directory that holds anything among them)
// with errno set.
int32_t removeDirectory(const char* path);

// Starts the program of the command line with its standard output ("r") or input ("w") on
// the returned stream; the line is split into the program and its arguments by the Windows
// quoting rules and never handed to a shell. A working directory (null or empty: the caller's) is
// set in the program alone; the caller's own stays as it is. Null on failure (errno set).
FILE* openPipe(const char* commandLine, const char* mode, const char* workingDirectory = nullptr);
// Closes a stream of openPipe, waits for the program and returns its exit code; -1 on failure.
int32_t closePipe(FILE* pipe);

// Creates every missing directory in front of each separator of the path from its fourth
// character on (so a drive root is never made); the part after the last separator is not
// created, so a path that ends with a separator is created whole. count (may be null) receives
// the directories made. 0, or -1 at the first failure (count keeps those made before); a
// prefix that exists but is no directory is a failure.
int32_t createParentDirectories(const char* path, int32_t* count);
// createParentDirectories without the count.
int32_t ensureParentDirectories(const char* path);
// The directories that createParentDirectories would make for the path as things stand: the
// prefixes before its separators, from the fourth character on, that are no directory, counted
// from the last one up to the first that is (so a directory that exists costs one look). -1 for
// a null path and for one longer than kMaxPathCharacters, which createParentDirectories refuses.
int32_t countMissingParentDirectories(const char* path);
// createParentDirectories for a path whose last missing prefixes (those countMissingParentDirectories
// counts) are known to be missing and every one before them a directory: only those are made, from
// the first on, each by one creation, without a look at the ones before. A prefix that another
// hand made meanwhile counts as made, as there; one that is there but is no directory is a failure.
int32_t createMissingParentDirectories(const char* path, int32_t missing, int32_t* count);

// The levels of the empty chain that ends in the directory: 0 when it holds anything, 1 when
// only it is empty, n when it and the n - 1 directories above it each hold nothing but the one
// empty child. Only plain directories count (not hidden, read-only, system or a link). The chain
// never takes in the root of a drive or of the file system, the machine's root or any of the
// system's own folders (the Windows folder, the program files folders, ProgramData, Users and
// every profile, the Start Menu and desktop folders, AppData, the temporary folder, ...), so
// the caller removes only what an installation could have made. The topmost directory of the
// chain goes into the buffer (at most size - 1 characters) when the count is positive.
int32_t findEmptyDirectoryChain(const char* directory, char* topmost, int32_t size);
// Removes the empty chain of findEmptyDirectoryChain, from the directory upwards, one plain
// directory removal a level: a directory that gained an entry meanwhile stays with everything
// in it, and so do the levels above it. Returns the levels removed; 0 when none.
int32_t removeEmptyDirectoryChain(const char* directory);

// Whether the directory is one an installation never made and an uninstallation never removes
// nor empties: an empty path, the root of a drive or of the file system, the machine's root and
// what holds it, a folder directly below the file system's root, a server or share, and the
// system's own folders (the known folders, the folder of the profiles and every profile, the
// temporary folder, the home folder). A folder below one of them (C:\Program Files\Product) is
// not. The places are gathered anew for each call; ProtectedFolders keeps them for many.
bool isProtectedFolder(const char* path);
class ProtectedFolders {
public:
    // The places as they are now (a test may move the machine's root between two objects).
    ProtectedFolders();
    ~ProtectedFolders();
    ProtectedFolders(const ProtectedFolders&) = delete;
    ProtectedFolders& operator=(const ProtectedFolders&) = delete;
    bool contains(const char* path) const;

private:
    struct Places;
    std::unique_ptr<Places> places_;
};

// Deletes the files that match the wildcard pattern ('*', '?', "*.*"), first in every
// sub-directory (recursively), then in the directory itself; with removeEmpty, every directory
// left empty is removed too, this one included. A linked directory is never entered, nor one
// swapped for a link while the walk runs: the walk holds each directory open. Returns the
// matches it tried to delete (a matching directory is counted but not deleted); -1 for a null
// argument, a pattern that holds a separator or a directory that does not exist.
int32_t deleteMatchingRecursive(const char* directory, const char* pattern, bool removeEmpty);

// Reads a whole file into a new buffer of size + 1 bytes whose last byte is 0. On success the
// size is stored, *buffer receives the new buffer (heap) and the buffer it held before is
// freed; on failure both are left alone. Errors (location "InstallerFileUtils::readFileBuf"):
// -1 for an empty name or a size that cannot be told, -2 when the buffer cannot be allocated;
// those of the stream layer, and of readStream (an empty file is "Empty output buffer"), pass
// through.
void readFileBuf(ErrorChain** error, const char* fileName, int64_t* size, char** buffer);
// Reads exactly count bytes from an open stream into the buffer, in pieces of at most
// kReadPieceSize. Errors (location "InstallerFileUtils::readStream", code -1): an empty buffer
// or a count below 1, a stream that is not open, and a stream that ends before count bytes;
// a read error of the stream passes through.
void readStream(ErrorChain** error, PStream* stream, int64_t count, void* buffer);
// readStream of the count bytes from the position on, each piece read by the stream's ReadAt:
// the same checks and errors, and for a stream that reads at positions no use of its position,
// so that several threads may read it at once.
void readStreamAt(ErrorChain** error, PStream* stream, int64_t position, int64_t count, void* buffer);

// The free bytes of the volume (all of them, not only those the caller may fill) that holds
// the nearest existing directory of the path. Errors under "InstallerFileUtils::getDiskFreeSpace",
// code -1.
void getDiskFreeSpace(ErrorChain** error, const char* directory, uint64_t* freeBytes);
// The path cut back at its separators until what is left exists; empty when nothing does (a
// missing drive). The root of the file system stays a root ("\x" gives "\"). Returns out.
String& getExistingParent(String& out, const char* path);
// The leading directories that both normalised paths share ("C:\a\b", "C:\a\c" give "C:\a");
// null when they share none or a path is empty. Returns out.
String& commonPathPrefix(String& out, const String& first, const String& second);

// "1.5 KB", "1023 B": one decimal of GB, MB or KB from 2^30, 2^20 and 2^10 bytes up, else
// whole bytes (negative sizes among them).
String& formatSize(String& out, int64_t size);
String formatSize(int64_t size);

// Decodes up to n bytes from pairs of hexadecimal characters (either case; characters are not
// checked). The text may end before n pairs; 0, or -1 for a null argument or a pair that lacks
// its second character, in which case nothing is written.
int32_t hexToBytes(void* out, int32_t n, const char* text);
// Two lower-case digits a byte and a terminator; 0, or -1 (nothing written) for a null argument,
// a negative count or a size below 2 * n + 1.
int32_t bytesToHex(char* out, int32_t size, const void* bytes, int32_t n);

// Cuts the extension of the path's last component in place ("setup.tar.gz" becomes
// "setup.tar"); false, with the text unchanged, when it has none, when the name begins with a
// dot, or the dot follows a dot or a separator.
bool removeExtension(char* path);

// The system's temporary directory, asked anew on every call, without trailing separators.
// 0, or 1 when the system gives none or it does not fit into size characters.
int32_t getTempDir(char* out, int32_t size);

// The program's own path (UTF-8), set once at start-up before any other thread reads it; at
// most kMaxPathCharacters are kept.
void setProgramPath(const char* path);
const char* getProgramPath();

}  // namespace InstallerFileUtils
