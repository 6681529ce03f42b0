/*
 * Gives an installer its path, directory, stream-reading, size and hex helpers as free functions,
 * nearly all of which keep no state between calls; only the stored program path lives on, and it
 * has to be set before it is asked for. File system work goes through the host layer, whose
 * results become 0 or -1, while the reading functions report through error chains. Reading a whole
 * file sizes it, allocates one block and fills it through the same piecewise loop that serves
 * reads at a position. Parent directories can be made in one call, or counted first and then made
 * from that count while nothing in between has changed.
 */
#include "support/tutils/files/InstallerFileUtils.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "host/File.h"
#include "host/PathMapping.h"
#include "host/Pipe.h"
#include "host/TemporaryFiles.h"
#include "support/Memory.h"
#include "support/errors/ErrorText.h"
#include "support/streams/PFileStream.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

namespace InstallerFileUtils {

namespace {

constexpr const char* kUnitNames[] = {"B", "KB", "MB", "GB"};
constexpr char kHexDigits[] = "0123456789abcdef";
// Has to hold the longest text formatSize produces: the lowest int64_t, "-9223372036854775808 B",
// takes 22 characters and a terminator.
constexpr int32_t kSizeTextSize = 32;

// Static storage starts as zeros, so the path reads as an empty string until setProgramPath has
// run.
char programPath[kPathBufferSize];

// Digits carry their value in the low four bits: '7' is 0x37 and gives 7. Letters have bit 0x40
// set and count from 1 there, so 'a' (0x61) and 'A' (0x41) both give 1 + 9 = 10. Any other
// character gives some number too, without an error.
int32_t hexValue(char c) {
    return (c & 0x0f) + ((c & 0x40) != 0 ? 9 : 0);
}

// Drops the error code and leaves errno alone; hostResultWithErrno is the variant for functions
// that promise errno.
int32_t hostResult(const host::Result& result) {
    return result.ok() ? 0 : -1;
}

int32_t hostResultWithErrno(const host::Result& result) {
    if (result.ok()) return 0;
    errno = host::errnoFromError(result.code);
    return -1;
}

}  // namespace

FILE* openFile(const char* path, const char* mode) {
    return fopenUtf8(path, mode);
}

int32_t removeFile(const char* path) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    return hostResultWithErrno(host::deleteFile(path));
}

int32_t unlinkFile(const char* path) {
    return removeFile(path);
}

// The failure paths here set no errno of their own, unlike removeFile and removeDirectory, so a
// caller has only the return value to go by.
int32_t renameFile(const char* oldPath, const char* newPath) {
    if (oldPath == nullptr || newPath == nullptr || *oldPath == '\0' || *newPath == '\0') return -1;
    return hostResult(host::movePath(oldPath, newPath, false));
}

int32_t removeDirectory(const char* path) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    return hostResultWithErrno(host::removeDirectory(path));
}

FILE* openPipe(const char* commandLine, const char* mode, const char* workingDirectory) {
    if (commandLine == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    return host::openPipe(commandLine, mode, workingDirectory != nullptr ? workingDirectory : "");
}

int32_t closePipe(FILE* pipe) {
    return host::closePipe(pipe);
}

// Works on a copy in two passes: backwards to find the deepest directory that exists, then
// forwards to create what lies below it. For "C:\a\b\f.txt" with only "C:\a" there, the first pass
// fails at index 6, succeeds at index 4 and sets first to 5; the second then creates "C:\a\b" and
// counts 1.
int32_t createParentDirectories(const char* path, int32_t* count) {
    if (count != nullptr) *count = 0;
    if (path == nullptr) return -1;
    const size_t length = std::strlen(path);
    // Refuses before copying: with at most kMaxPathCharacters characters, the text and its
    // terminator just fit into kPathBufferSize.
    if (length > static_cast<size_t>(kMaxPathCharacters)) return -1;
    char copy[kPathBufferSize];
    std::memcpy(copy, path, length + 1);
    // From the deepest folder that is there: those above it are there too, and above a folder of
    // the host's own (the machine's root) a path is no longer the host's but names the C: drive.
    size_t first = 3;
    // The test compares before it decrements, so the last index looked at is 3, and a path of
    // three characters or fewer skips the loop without the unsigned index wrapping.
    for (size_t i = length; i-- > 3;) {
        if (!host::isSeparator(copy[i])) continue;
        const char separator = copy[i];
        // The copy is cut at the separator to test the prefix and then mended with the same
        // character, because the second pass needs the whole path again.
        copy[i] = '\0';
        const bool there = isDirectory(copy);
        copy[i] = separator;
        if (there) {
            first = i + 1;
            break;
        }
    }
    int32_t made = 0;
    int32_t result = 0;
    for (size_t i = first; i < length; ++i) {
        if (!host::isSeparator(copy[i])) continue;
        const char separator = copy[i];
        copy[i] = '\0';
        // A prefix that exists but is no directory is left to createPath, which reports it.
        if (!isDirectory(copy)) {
            ScopedErrorChain error;
            createPath(error.out(), copy);
            if (error) {
                result = -1;
                // Leaves copy cut at the failed prefix, which does no harm as it is not read
                // again; made still holds the directories created before.
                break;
            }
            ++made;
        }
        copy[i] = separator;
    }
    if (count != nullptr) *count = made;
    return result;
}

// Records where each prefix ends and creates only the last "missing" of them. For "C:\a\b\c\f" the
// ends are 4, 6 and 8; with missing 2 the loop starts at level 1 and makes "C:\a\b", then
// "C:\a\b\c". The count must come from countMissingParentDirectories for the same path, since both
// number the separators from index 3.
int32_t createMissingParentDirectories(const char* path, int32_t missing, int32_t* count) {
    if (count != nullptr) *count = 0;
    if (path == nullptr || missing < 0) return -1;
    const size_t length = std::strlen(path);
    if (length > static_cast<size_t>(kMaxPathCharacters)) return -1;
    // The ends of the prefixes, as createParentDirectories takes them.
    size_t ends[kPathBufferSize];
    int32_t levels = 0;
    for (size_t i = 3; i < length; ++i) {
        if (host::isSeparator(path[i])) ends[levels++] = i;
    }
    // A count larger than the number of prefixes cannot belong to this path, and would make the
    // starting level negative.
    if (missing > levels) return -1;
    int32_t made = 0;
    int32_t result = 0;
    for (int32_t level = levels - missing; level < levels; ++level) {
        const std::string_view prefix(path, ends[level]);
        // createPath's bound, which createParentDirectories meets there.
        if (prefix.size() > static_cast<size_t>(kMaxPathLength)) {
            result = -1;
            break;
        }
        const host::Result created = host::createDirectory(prefix);
        // "Already exists" is accepted only when a directory is there, so a directory made by
        // another process in the meantime passes, while a file of that name stops the loop.
        if (!created.ok() && (created.code != host::kErrorAlreadyExists || !host::isDirectory(prefix))) {
            result = -1;
            break;
        }
        ++made;
    }
    if (count != nullptr) *count = made;
    return result;
}

int32_t ensureParentDirectories(const char* path) {
    return createParentDirectories(path, nullptr);
}

int32_t countMissingParentDirectories(const char* path) {
    if (path == nullptr) return -1;
    const size_t length = std::strlen(path);
    if (length > static_cast<size_t>(kMaxPathCharacters)) return -1;
    char copy[kPathBufferSize];
    std::memcpy(copy, path, length + 1);
    int32_t missing = 0;
    for (size_t i = length; i-- > 3;) {
        if (!host::isSeparator(copy[i])) continue;
        // The cut is not mended here: the walk goes towards the front, so each later prefix is
        // shorter and never reads past it.
        copy[i] = '\0';
        if (isDirectory(copy)) break;
        ++missing;
    }
    return missing;
}

void readFileBuf(ErrorChain** error, const char* fileName, int64_t* size, char** buffer) {
    static const char* const kLocation = "InstallerFileUtils::readFileBuf";
    if (fileName == nullptr || *fileName == '\0') {
        makeError(error, kLocation, -1, "Invalid input arguments - empty file name!");
        return;
    }
    PFileStream stream;
    // Errors are gathered here and not in the caller's chain, so that the stream is closed on
    // every path after opening before the error is handed on.
    ScopedErrorChain streamError;
    // Flags 0 open an existing file; the whole file is read front to back.
    stream.OpenFile(streamError.out(), fileName, PFileStream::kGenericRead, PFileStream::kShareRead,
                    PFileStream::kSequentialScan);
    if (streamError) {
        streamError.handTo(error);
        return;
    }
    const int64_t fileSize = stream.GetSize();
    HeapBlock<char> data;
    if (fileSize < 0) {
        makeError(streamError.out(), kLocation, -1, "Could not get the size of the file \"%s\"", fileName);
    } else {
        // The one allocation of the read: the data go straight from the file into it.
        if (fileSize < INT64_MAX) data = allocateHeapBlock<char>(static_cast<size_t>(fileSize) + 1);
        if (data == nullptr) {
            String reason = crtErrorText(ENOMEM);
            makeError(streamError.out(), kLocation, -2, "Failed to allocate memory for file reading (%s, size: %lld)!",
                      reason.c_str() != nullptr ? reason.c_str() : "", static_cast<long long>(fileSize) + 1);
        } else {
            readStream(streamError.out(), &stream, fileSize, data.get());
        }
    }
    // Comes before the error test so that a failed read closes the stream as well. A close error
    // is not asked for, as the data are already in memory.
    stream.Close(nullptr);
    if (streamError) {
        streamError.handTo(error);
        return;
    }
    // The block was allocated one byte larger than the file, so this index is inside it and text
    // files can be used as C strings.
    data[fileSize] = '\0';
    if (size != nullptr) *size = fileSize;
    if (buffer != nullptr) {
        // Reached only after a complete read, which is why a failure leaves the old buffer in
        // place. The pointer must be initialised before the call, as whatever it holds is freed
        // here.
        heapFree(*buffer);
        *buffer = data.release();
    }
    ErrorChain::release(error);
}

namespace {

// readStream's loop; position < 0 reads on from the stream's position, else at the position.
void readPieces(ErrorChain** error, PStream* stream, int64_t position, int64_t count, void* buffer) {
    static const char* const kLocation = "InstallerFileUtils::readStream";
    if (buffer == nullptr || count < 1) {
        makeError(error, kLocation, -1, "Empty output buffer");
        return;
    }
    const int32_t openCount = stream != nullptr ? stream->GetOpenCount() : 0;
    if (openCount <= 0) {
        makeError(error, kLocation, -1, "Data stream is not opened (%d)!", openCount);
        return;
    }
    char* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t left = count - done;
        // A count of 5000000000 is read as 2147483647, 2147483647 and 705032706 bytes, each of
        // which fits the int32_t length of a stream read.
        const int32_t piece = left > kReadPieceSize ? kReadPieceSize : static_cast<int32_t>(left);
        int32_t got = 0;
        if (position < 0) {
            stream->Read(error, out + done, piece, &got);
        } else {
            stream->ReadAt(error, position + done, out + done, piece, &got);
        }
        // With a null error this test cannot fire; a failed read then shows only through a short
        // got below.
        if (error != nullptr && *error != nullptr) return;
        // A length outside the request is taken as nothing read, so done can never pass count; the
        // short-read test below then ends the loop.
        if (got < 0 || got > piece) got = 0;
        done += got;
        // Fewer bytes than asked would leave the rest of the caller's buffer as it was, and the
        // caller would take it for data.
        if (got < piece) {
            makeError(error, kLocation, -1, "The data stream ended after %lld of %lld bytes",
                      static_cast<long long>(done), static_cast<long long>(count));
            return;
        }
    }
    ErrorChain::release(error);
}

}  // namespace

void readStream(ErrorChain** error, PStream* stream, int64_t count, void* buffer) {
    // The -1 selects sequential reading from wherever the stream stands, which moves its position.
    readPieces(error, stream, -1, count, buffer);
}

void readStreamAt(ErrorChain** error, PStream* stream, int64_t position, int64_t count, void* buffer) {
    // A position the stream refuses is refused as a seek to it is.
    if (position < 0 && stream != nullptr) {
        // A negative position would tell readPieces to read on from the current position, so it is
        // first put to Seek, and the stream's own refusal goes to the caller. A null stream is
        // left to the open check in readPieces.
        ScopedErrorChain refused;
        stream->Seek(refused.out(), position);
        if (refused) return refused.handTo(error);
    }
    readPieces(error, stream, position, count, buffer);
}

void getDiskFreeSpace(ErrorChain** error, const char* directory, uint64_t* freeBytes) {
    static const char* const kLocation = "InstallerFileUtils::getDiskFreeSpace";
    String existing;
    // The chosen directory may not have been created yet, so the volume is asked through its
    // nearest existing parent.
    getExistingParent(existing, directory);
    if (existing.c_str() == nullptr || *existing.c_str() == '\0') {
        makeError(error, kLocation, -1, "There is no parent directory of the chosen \"%s\" directory that exists",
                  directory != nullptr ? directory : "");
        return;
    }
    host::DiskSpace space;
    if (!host::diskFreeSpace(existing.c_str(), space).ok()) {
        makeError(error, kLocation, -1, "Could not get the free disk space in directory: \"%s\"", existing.c_str());
        return;
    }
    if (freeBytes != nullptr) *freeBytes = space.freeBytes;
    ErrorChain::release(error);
}

String& getExistingParent(String& out, const char* path) {
    std::string text(path != nullptr ? path : "");
    // A longer path is taken from its last separator within the limit: what is tried is then
    // always a true parent, never a cut name.
    if (text.size() > static_cast<size_t>(kMaxPathCharacters)) {
        // The search may start at index kMaxPathCharacters itself: cutting at a separator there
        // leaves exactly the permitted number of characters.
        size_t separator = text.find_last_of("\\/", static_cast<size_t>(kMaxPathCharacters));
        text.resize(separator == std::string::npos ? 0 : separator);
    }
    // Each pass shortens the text, so the loop ends at an existing path or at an empty one. With
    // only "C:\a" there, "C:\a\b\new" becomes "C:\a\b" and then "C:\a".
    while (!text.empty() && !pathExists(text.c_str())) {
        size_t separator = text.find_last_of("\\/");
        if (separator == std::string::npos) {
            // A single name or a drive that does not exist has nothing left to cut back to.
            text.clear();
        } else if (separator == 0) {
            // The root of the file system: a root is never cut away to nothing.
            if (text.size() == 1) {
                text.clear();
            } else {
                text.resize(1);
            }
        } else {
            text.resize(separator);
        }
    }
    out.assign(text.c_str());
    return out;
}

String& commonPathPrefix(String& out, const String& first, const String& second) {
    // Cleared before the inputs are read, so out must be a different object from first and second.
    out.release();
    const char* a = first.c_str();
    const char* b = second.c_str();
    if (a == nullptr || b == nullptr || *a == '\0' || *b == '\0') return out;
    String left;
    String right;
    normalizePath(left, a);
    normalizePath(right, b);
    a = left.c_str() != nullptr ? left.c_str() : "";
    b = right.c_str() != nullptr ? right.c_str() : "";
    int32_t n = 0;
    while (a[n] != '\0' && a[n] == b[n]) ++n;
    // Where both texts go on after the first difference, that difference may lie inside a name, so
    // the shared part goes back to the last backslash. "C:\abc" and "C:\abd" differ at index 5 and
    // are cut at index 2, giving "C:".
    if (a[n] != '\0' && b[n] != '\0') {
        int32_t j = n - 1;
        while (j >= 0 && a[j] != '\\') --j;
        // A backslash at index 0, or none at all, counts as nothing shared, and out stays null.
        n = j > 0 ? j : 0;
    }
    if (n > 0) out.assignN(a, n);
    return out;
}

// The unit is chosen from the exact size before rounding: 1536 gives "1.5 KB", and 1048575, one
// byte short of a megabyte, gives "1024.0 KB". Negative sizes fall through to the last branch and
// are shown in bytes.
String& formatSize(String& out, int64_t size) {
    char text[kSizeTextSize];
    constexpr int64_t kKilo = int64_t{1} << 10;
    constexpr int64_t kMega = int64_t{1} << 20;
    constexpr int64_t kGiga = int64_t{1} << 30;
    if (size >= kGiga) {
        formatToBuffer(text, kSizeTextSize, "%.1lf %s", static_cast<double>(size) / kGiga, kUnitNames[3]);
    } else if (size >= kMega) {
        formatToBuffer(text, kSizeTextSize, "%.1lf %s", static_cast<double>(size) / kMega, kUnitNames[2]);
    } else if (size >= kKilo) {
        formatToBuffer(text, kSizeTextSize, "%.1lf %s", static_cast<double>(size) / kKilo, kUnitNames[1]);
    } else {
        formatToBuffer(text, kSizeTextSize, "%lld %s", static_cast<long long>(size), kUnitNames[0]);
    }
    out.assign(text);
    return out;
}

String formatSize(int64_t size) {
    String out;
    formatSize(out, size);
    return out;
}

int32_t hexToBytes(void* out, int32_t n, const char* text) {
    if (out == nullptr || text == nullptr) return -1;
    if (n <= 0) return 0;
    const size_t wanted = static_cast<size_t>(n) * 2;
    // Looks for the terminator within the wanted characters only, so text need not be terminated
    // when it holds at least 2 * n of them.
    const char* end = static_cast<const char*>(std::memchr(text, '\0', wanted));
    const size_t available = end != nullptr ? static_cast<size_t>(end - text) : wanted;
    // Checked before anything is written, so a failure leaves the caller's bytes alone.
    if (available % 2 != 0) return -1;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // Decodes just the pairs that are there: "4a" with n = 4 writes the single byte 4 * 16 + 10 =
    // 74, leaves the other three as they were and still returns 0.
    for (size_t i = 0; i < available; i += 2)
        bytes[i / 2] = static_cast<uint8_t>(hexValue(text[i]) * 16 + hexValue(text[i + 1]));
    return 0;
}

int32_t bytesToHex(char* out, int32_t size, const void* bytes, int32_t n) {
    if (out == nullptr || size <= 0 || bytes == nullptr || n < 0) return -1;
    // Computed in 64 bits because 2 * n + 1 no longer fits an int32_t from n = 1073741824 on.
    if (static_cast<int64_t>(size) < int64_t{2} * n + 1) return -1;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < n; ++i) {
        // The high half comes first, the order hexToBytes expects: 0x4a becomes '4', then 'a'.
        out[2 * i] = kHexDigits[in[i] >> 4];
        out[2 * i + 1] = kHexDigits[in[i] & 0x0f];
    }
    out[2 * n] = '\0';
    return 0;
}

bool removeExtension(char* path) {
    if (path == nullptr || *path == '\0') return false;
    // Scans from the end, so the first dot met decides and a separator met before it means the
    // last component has no extension: "C:\a.b\file" is left alone.
    for (size_t i = std::strlen(path); i-- > 0;) {
        const char c = path[i];
        if (host::isSeparator(c)) return false;
        if (c != '.') continue;
        if (i == 0) return false;
        const char before = path[i - 1];
        // Keeps "..", "a..b" and "dir\.name" whole. A dot at the very end passes, so "setup."
        // becomes "setup".
        if (before == '.' || host::isSeparator(before)) return false;
        path[i] = '\0';
        return true;
    }
    return false;
}

int32_t getTempDir(char* out, int32_t size) {
    if (out == nullptr || size <= 0) return 1;
    const std::string directory = host::temporaryDirectory();
    // A cut directory would name another place; so does nothing at all.
    if (directory.empty() || directory.size() >= static_cast<size_t>(size)) return 1;
    std::memcpy(out, directory.c_str(), directory.size() + 1);
    stripTrailingSeparators(out, size);
    return 0;
}

void setProgramPath(const char* path) {
    copyBounded(programPath, path, kPathBufferSize);
}

// Hands out the shared buffer itself, not a copy, so a later setProgramPath changes the text
// behind a pointer already returned.
const char* getProgramPath() {
    return programPath;
}

}  // namespace InstallerFileUtils
