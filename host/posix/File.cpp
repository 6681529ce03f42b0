#include "host/File.h"
#include "host/FileDeletion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"
#include "host/posix/Descriptor.h"
#include "host/posix/EntryPlace.h"
#include "host/posix/Hook.h"
#include "host/posix/NativeDirectories.h"
#include "host/posix/PathLookup.h"
#include "host/posix/ReplacementFile.h"

namespace host {

namespace {

std::string parentOf(const std::string& native) {
    size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return native.substr(0, slash);
}

bool nativeIsDirectory(const std::string& native) {
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file whose directory is missing too is "path not found", as on Windows.
Result missingFileResult(const std::string& native, std::string_view path) {
    uint32_t code = nativeIsDirectory(parentOf(native)) ? kErrorFileNotFound : kErrorPathNotFound;
    return Result::error(code, path);
}

std::string_view baseName(std::string_view native) {
    size_t slash = native.find_last_of('/');
    return slash == std::string_view::npos ? native : native.substr(slash + 1);
}

// The last component of an engine path as the caller spelled it.
std::string_view lastComponent(std::string_view path) {
    while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Whether the path is on the system drive ("C:..."); rest is what follows the drive.
bool onSystemDrive(std::string_view path, std::string_view& rest) {
    if (path.size() < 2 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':') return false;
    rest = path.substr(2);
    return true;
}

// "C:\name": a directory whose parent is the root of the system drive.
bool isBelowSystemDriveRoot(std::string_view path) {
    std::string_view rest;
    if (!onSystemDrive(path, rest) || rest.size() < 2 || !isSeparator(rest[0])) return false;
    rest.remove_prefix(1);
    while (!rest.empty() && isSeparator(rest.back())) rest.remove_suffix(1);
    return !rest.empty() && rest.find_first_of("/\\") == std::string_view::npos;
}

// "C:", "C:\": the root of the system drive, which every machine has, though a new machine
// root has no folder for it yet.
bool isSystemDriveRoot(std::string_view path) {
    std::string_view rest;
    if (!onSystemDrive(path, rest)) return false;
    for (char c : rest)
        if (!isSeparator(c)) return false;
    return true;
}

// Where the volume of a path is asked: at the path, but for the root of the system drive whose
// folder is not made yet, at the nearest folder above it that exists, where the drive's folder
// will be made.
std::string volumeFolder(std::string_view path, std::string native) {
    if (!isSystemDriveRoot(path)) return native;
    struct stat st;
    while (native.size() > 1 && ::stat(native.c_str(), &st) != 0 && errno == ENOENT) {
        const size_t slash = native.find_last_of('/');
        if (slash == std::string::npos) return ".";
        native.resize(slash == 0 ? 1 : slash);
    }
    return native;
}

Result statError(int err, const std::string& native, std::string_view path) {
    if (err == ENOENT) return missingFileResult(native, path);
    return Result::fromErrno(err, path);
}

void keepFirst(Result& first, int err, const std::string& native) {
    if (first.ok()) first = Result::fromErrno(err, native);
}

// Removes everything inside the open directory. Entries are named relative to the
// directory's descriptor and opened with O_NOFOLLOW, so a directory that is replaced by a
// link while we work is unlinked, not entered.
void removeContents(int dirFd, const std::string& native, Result& first) {
    std::vector<std::string> names;
    if (!readEntryNames(dirFd, names)) {
        keepFirst(first, errno, native);
        return;
    }

    for (const std::string& name : names) {
        std::string child = native + "/" + name;
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) keepFirst(first, errno, child);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int childFd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd >= 0) {
                removeContents(childFd, child, first);
                ::close(childFd);
                if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                    keepFirst(first, errno, child);
                continue;
            }
            if (errno != ELOOP && errno != ENOTDIR) {
                keepFirst(first, errno, child);
                continue;
            }
        }
        if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) keepFirst(first, errno, child);
    }
}

using RemoveHook = ReplaceableHook<RemoveDirectoryHook>;

// The file that a replacement writes outside the drives: the link's target for a link that
// resolves, else the path itself.
std::string replacementTarget(const std::string& native) {
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return native;
    char* resolved = ::realpath(native.c_str(), nullptr);
    if (resolved == nullptr) return native;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// The mode of a file that a replacement makes anew: 0755 for one that is run, else 0644.
mode_t newFileMode(unsigned options) { return (options & kReplaceRunnable) != 0 ? 0755 : 0644; }

// Gives the new file the mode of the file it replaces (original, when a plain file stood there)
// and its owner, or the mode of a new file; a file that is run gets its mode whatever stood there.
Result takeOverMode(int fd, const struct stat* original, unsigned options, std::string_view detail) {
    const mode_t mode = original == nullptr || (options & kReplaceRunnable) != 0 ? newFileMode(options)
                                                                                 : original->st_mode & 07777;
    if (::fchmod(fd, mode) != 0) return Result::fromErrno(errno, detail);
    // Only a privileged caller may give the file away; for anyone else it is theirs already.
    if (original != nullptr) (void)::fchown(fd, original->st_uid, original->st_gid);
    return Result::success();
}

// The open of every disposition without kOptionPrivate, of the name in the directory at dirFd.
Result openPlain(int dirFd, const char* name, const std::string& native, std::string_view path, unsigned access,
                 int mode, Disposition disposition, int& fd, bool& existed) {
    switch (disposition) {
        case Disposition::CreateNew:
            fd = ::openat(dirFd, name, mode | O_CREAT | O_EXCL, 0644);
            break;
        case Disposition::CreateAlways:
        case Disposition::OpenAlways:
            // Try to create first so that we know, without a race, whether it existed.
            fd = ::openat(dirFd, name, mode | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST) {
                existed = true;
                int extra = disposition == Disposition::CreateAlways ? O_TRUNC : 0;
                fd = ::openat(dirFd, name, mode | extra);
            }
            break;
        case Disposition::OpenExisting:
            fd = ::openat(dirFd, name, mode);
            break;
        case Disposition::TruncateExisting:
            if (!(access & kAccessWrite)) return Result::error(kErrorInvalidParameter, path);
            fd = ::openat(dirFd, name, mode | O_TRUNC);
            break;
        default:
            return Result::error(kErrorInvalidParameter, path);
    }
    if (fd >= 0) {
        // A file made here is 0644 whatever the umask: the installation's files are the
        // administrator's, and nobody else may write them.
        if (!existed && disposition != Disposition::OpenExisting && disposition != Disposition::TruncateExisting &&
            ::fchmod(fd, 0644) != 0) {
            const Result r = Result::fromErrno(errno, path);
            ::close(fd);
            fd = -1;
            return r;
        }
        return Result::success();
    }
    int err = errno;
    if (err == ELOOP && (mode & O_NOFOLLOW) != 0) return Result::error(kErrorStoppedOnSymlink, path);
    if (err == ENOENT) {
        if (disposition == Disposition::OpenExisting || disposition == Disposition::TruncateExisting)
            return missingFileResult(native, path);
        return Result::error(kErrorPathNotFound, path);
    }
    return Result::fromErrno(err, path);
}

// Attempts of openPrivate to get the name for itself; each one fails only when someone puts a
// new entry at the name between our removal and our creation.
constexpr int kPrivateOpenAttempts = 16;

bool isOwnPlainFile(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// The open of kOptionPrivate. Whatever stands at the name is looked at only through a descriptor
// opened without following a link, and nothing is truncated or written before it has proved to
// be the caller's own file, so a planted link or second name never reaches its target.
Result openPrivate(const std::string& native, std::string_view path, int mode, Disposition disposition, int& fd,
                   bool& existed) {
    if (disposition != Disposition::CreateNew && disposition != Disposition::CreateAlways &&
        disposition != Disposition::OpenAlways)
        return Result::error(kErrorInvalidParameter, path);
    mode |= O_NOFOLLOW;
    for (int attempt = 0; attempt < kPrivateOpenAttempts; ++attempt) {
        fd = ::open(native.c_str(), mode | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            // The umask may have taken bits away; the owner must be able to read and write.
            if (::fchmod(fd, 0600) != 0) {
                Result r = Result::fromErrno(errno, path);
                ::close(fd);
                fd = -1;
                return r;
            }
            return Result::success();
        }
        if (errno == ENOENT) return Result::error(kErrorPathNotFound, path);
        if (errno != EEXIST) return Result::fromErrno(errno, path);
        existed = true;
        if (disposition == Disposition::CreateNew) return Result::error(kErrorFileExists, path);

        // Non-blocking, so that a pipe planted at the name cannot hold the open.
        int existing = ::open(native.c_str(), mode | O_NONBLOCK | O_NOCTTY);
        if (existing >= 0) {
            if (isOwnPlainFile(existing)) {
                bool truncate = disposition == Disposition::CreateAlways;
                int status = ::fcntl(existing, F_GETFL);
                if (status == -1 || ::fcntl(existing, F_SETFL, status & ~O_NONBLOCK) != 0 ||
                    (truncate && ::ftruncate(existing, 0) != 0) || ::fchmod(existing, 0600) != 0) {
                    Result r = Result::fromErrno(errno, path);
                    ::close(existing);
                    return r;
                }
                fd = existing;
                return Result::success();
            }
            ::close(existing);
        } else if (errno == ENOENT) {
            continue;  // gone in between: make it
        }
        // A link (ELOOP), someone else's file, a directory, a pipe: not ours to write into.
        if (::unlink(native.c_str()) != 0 && errno != ENOENT) return Result::fromErrno(errno, path);
    }
    return Result::error(kErrorAccessDenied, path);
}

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), existed_(other.existed_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        existed_ = other.existed_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

Result openDescriptor(std::string_view path, unsigned access, Disposition disposition, unsigned options, int& descriptor,
                      bool& existed) {
    descriptor = -1;
    existed = false;
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    if (native.empty()) return Result::error(kErrorPathNotFound, path);

    int mode = O_RDONLY;
    if ((access & kAccessRead) && (access & kAccessWrite))
        mode = O_RDWR;
    else if (access & kAccessWrite)
        mode = O_WRONLY;
    mode |= O_CLOEXEC;
    if (options & kOptionWriteThrough) mode |= O_DSYNC;

    if (disposition != Disposition::OpenExisting) beforeChange("open", path);
    int fd = -1;
    EntryPlace place;
    Result opened;
    if ((options & kOptionOwnPlace) != 0 && disposition == Disposition::OpenExisting) {
        // The look at a place before a write: one open where no link is on the way.
        fd = place.open(path, native, mode, 0, opened);
        if (!opened.ok()) return opened;
        if (fd < 0) {
            const int err = errno;
            if (err == ELOOP) return Result::error(kErrorStoppedOnSymlink, path);
            return err == ENOENT ? missingFileResult(native, path) : Result::fromErrno(err, path);
        }
    } else if ((options & kOptionOwnPlace) != 0 && !(options & kOptionPrivate)) {
        if (Result r = place.reach(path, native); !r.ok()) return r;
        if (place.guarded()) mode |= O_NOFOLLOW;
        opened = openPlain(place.directory(), place.name(), native, path, access, mode, disposition, fd, existed);
    } else {
        opened = (options & kOptionPrivate) ? openPrivate(native, path, mode, disposition, fd, existed)
                                            : openPlain(AT_FDCWD, native.c_str(), native, path, access, mode,
                                                        disposition, fd, existed);
    }
    if (!opened.ok()) return opened;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Result::error(kErrorAccessDenied, path);
    }
    // Only a hint: a system that ignores it reads the same bytes, just less far ahead.
    if (options & kOptionSequentialScan) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    descriptor = fd;
    return Result::success();
}

Result File::open(std::string_view path, unsigned access, Disposition disposition, unsigned options) {
    close();
    Result r = openDescriptor(path, access, disposition, options, fd_, existed_);
    if (r.ok()) path_ = std::string(path);
    return r;
}

Result File::close() {
    if (fd_ < 0) return Result::success();
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) return Result::fromErrno(errno);
    return Result::success();
}

namespace {

// Reads until size bytes are in or the file ends, going on after an interrupted call; readSome
// reads into the place it is given, for as many bytes, from the file's part that far in.
template <typename ReadSome>
Result readWhole(void* buffer, size_t size, size_t& bytesRead, ReadSome readSome) {
    char* out = static_cast<char*>(buffer);
    while (bytesRead < size) {
        ssize_t n = readSome(out + bytesRead, size - bytesRead, bytesRead);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result::fromErrno(errno);
        }
        if (n == 0) break;
        bytesRead += size_t(n);
    }
    return Result::success();
}

}  // namespace

Result File::read(void* buffer, size_t size, size_t& bytesRead) {
    bytesRead = 0;
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    return readWhole(buffer, size, bytesRead, [this](char* at, size_t n, size_t) { return ::read(fd_, at, n); });
}

Result File::readAt(int64_t offset, void* buffer, size_t size, size_t& bytesRead) const {
    bytesRead = 0;
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    if (offset < 0) return Result::error(kErrorNegativeSeek);
    return readWhole(buffer, size, bytesRead, [this, offset](char* at, size_t n, size_t done) {
        return ::pread(fd_, at, n, off_t(offset) + off_t(done));
    });
}

Result File::write(const void* buffer, size_t size, size_t& bytesWritten) {
    bytesWritten = 0;
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    beforeChange("write", path_);
    return writeAll(fd_, buffer, size, bytesWritten);
}

Result File::seek(int64_t offset, SeekOrigin origin, int64_t* newPosition) {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(fd_, off_t(offset), whence);
    if (pos < 0) return Result::error(errno == EINVAL ? kErrorNegativeSeek : errorFromErrno(errno));
    if (newPosition) *newPosition = pos;
    return Result::success();
}

Result File::tell(int64_t& position) const {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) return Result::fromErrno(errno);
    position = pos;
    return Result::success();
}

Result File::size(int64_t& bytes) const {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Result::fromErrno(errno);
    bytes = st.st_size;
    return Result::success();
}

Result File::permissions(uint32_t& mode) const {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Result::fromErrno(errno);
    mode = static_cast<uint32_t>(st.st_mode & 0777);
    return Result::success();
}

Result File::truncate() {
    int64_t pos = 0;
    Result r = tell(pos);
    if (!r.ok()) return r;
    beforeChange("truncate", path_);
    while (::ftruncate(fd_, off_t(pos)) != 0) {
        if (errno != EINTR) return Result::fromErrno(errno);
    }
    return Result::success();
}

Result File::flush() {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    if (::fsync(fd_) != 0 && errno != EINVAL) return Result::fromErrno(errno);
    return Result::success();
}

Result getFileInfo(std::string_view path, FileInfo& info) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    struct stat st;
    bool isLink = false;
    if (!statEntry(AT_FDCWD, native.c_str(), st, isLink)) {
        const int err = errno;
        if (err == ENOENT && isSystemDriveRoot(path)) {
            // The system drive is there before its folder: a directory that holds nothing.
            info = FileInfo();
            info.attributes = kAttributeDirectory;
            return Result::success();
        }
        if (err == ENOENT) return missingFileResult(native, path);
        return Result::fromErrno(err, path);
    }
    info = infoFromStat(st, baseName(native), isLink);
    return Result::success();
}

bool pathExists(std::string_view path) {
    FileInfo info;
    return getFileInfo(path, info).ok();
}

bool isDirectory(std::string_view path) {
    FileInfo info;
    return getFileInfo(path, info).ok() && info.isDirectory();
}

Result checkOwnFile(std::string_view path) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0) return Result::success();
    const char* reason = nullptr;
    if (!S_ISREG(st.st_mode))
        reason = "it is not a plain file";
    else if (st.st_uid != ::geteuid())
        reason = "it belongs to another user";
    else if ((st.st_mode & 022) != 0)
        reason = "others than its owner may write it";
    if (reason == nullptr) return Result::success();
    std::string detail(path);
    detail += " (";
    detail += reason;
    detail += ")";
    return Result::error(kErrorAccessDenied, detail);
}

namespace {

// mkdir of the native path in the folder it names, reached as EntryPlace reaches it: 0 or an
// errno value, or the failure of the walk in walked.
int makeDirectoryAt(std::string_view path, const std::string& native, Result& walked) {
    EntryPlace place;
    walked = place.reach(path, native);
    if (!walked.ok()) return walked.code == kErrorPathNotFound ? ENOENT : EACCES;
    // Made for its owner alone, then given its mode whatever the umask: 0755, as nobody but the
    // administrator may put anything into a folder of the installation.
    if (::mkdirat(place.directory(), place.name(), 0700) != 0) return errno;
    const int made = ::openat(place.directory(), place.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0) return errno;
    const int err = ::fchmod(made, 0755) == 0 ? 0 : errno;
    ::close(made);
    return err;
}

}  // namespace

Result createDirectory(std::string_view path) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    beforeChange("mkdir", path);
    Result walked;
    int err = makeDirectoryAt(path, native, walked);
    if (err == 0) return Result::success();
    // The system drive is always there, as on Windows, though a new machine root has no folder
    // for it yet: the folder (and the root) is made with the drive's first directory. Another
    // drive is the machine's only once its folder exists.
    if (err == ENOENT && isBelowSystemDriveRoot(path) &&
        makeDirectories(lexicalNativePath(path.substr(0, 3)), 0755).ok()) {
        (void)resolvePath(path, native);
        err = makeDirectoryAt(path, native, walked);
        if (err == 0) return Result::success();
    }
    if (!walked.ok() && walked.code != kErrorPathNotFound) return walked;
    if (err == EEXIST) return Result::error(kErrorAlreadyExists, path);
    if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, path);
    return Result::fromErrno(err, path);
}

Result removeDirectory(std::string_view path) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    if (RemoveDirectoryHook hook = RemoveHook::instance().get()) hook(path);
    beforeChange("rmdir", path);
    EntryPlace place;
    if (Result r = place.reach(path, native); !r.ok()) return r.code == kErrorPathNotFound ? missingFileResult(native, path) : r;
    if (::unlinkat(place.directory(), place.name(), AT_REMOVEDIR) == 0) return Result::success();
    int err = errno;
    // On a drive a link to a directory is removed as the directory it stands for, itself: what it
    // points to stays as it is.
    struct stat st;
    if (err == ENOTDIR && place.guarded() && ::fstatat(place.directory(), place.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode) && ::fstatat(place.directory(), place.name(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
        if (::unlinkat(place.directory(), place.name(), 0) == 0) return Result::success();
        err = errno;
    }
    if (err == ENOTEMPTY || err == EEXIST) return Result::error(kErrorDirNotEmpty, path);
    if (err == ENOTDIR) return Result::error(kErrorDirectory, path);
    if (err == ENOENT) return missingFileResult(native, path);
    return Result::fromErrno(err, path);
}

RemoveDirectoryHook setRemoveDirectoryHook(RemoveDirectoryHook hook) {
    return RemoveHook::instance().replace(std::move(hook));
}

namespace {

// deleteFile once the change is announced.
Result deleteAnnounced(std::string_view path, EntryPlace& place) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    if (Result r = place.reach(path, native); !r.ok()) return r;
    if (::unlinkat(place.directory(), place.name(), 0) == 0) return Result::success();
    int err = errno;
    if (err == ENOENT) return missingFileResult(native, path);
    return Result::fromErrno(err, path);
}

// The folder part of an engine path (before its last separator) and its last name, when the
// name is one that the path mapping takes as it is.
bool splitLastName(std::string_view path, std::string_view& folder, std::string_view& name) {
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string_view::npos) return false;
    folder = path.substr(0, separator);
    name = path.substr(separator + 1);
    return !folder.empty() && !name.empty() && name != "." && name != "..";
}

}  // namespace

Result deleteFile(std::string_view path) {
    std::string native;
    if (Result r = resolvePathLexically(path, native); !r.ok()) return r;
    beforeChange("unlink", path);
    EntryPlace place;
    return deleteAnnounced(path, place);
}

FileDeletion::~FileDeletion() {
    if (folderFd_ >= 0) ::close(folderFd_);
}

Result FileDeletion::deleteFile(std::string_view path) {
    std::string native;
    if (Result r = resolvePathLexically(path, native); !r.ok()) return r;
    beforeChange("unlink", path);
    std::string_view folder;
    std::string_view name;
    const bool named = splitLastName(path, folder, name);
    if (named && folderFd_ >= 0 && folder == folder_ && machineRoot() == root_) {
        const std::string entry(name);
        if (::unlinkat(folderFd_, entry.c_str(), 0) == 0) return Result::success();
    }
    EntryPlace place;
    Result result = deleteAnnounced(path, place);
    if (named && place.reached() && place.guarded()) {
        if (const int fd = place.takeDirectory(); fd >= 0) {
            if (folderFd_ >= 0) ::close(folderFd_);
            folderFd_ = fd;
            folder_.assign(folder);
            root_ = machineRoot();
        }
    }
    return result;
}

Result movePath(std::string_view from, std::string_view to, bool replaceExisting) {
    std::string source;
    std::string target;
    if (Result r = resolvePath(from, source); !r.ok()) return r;
    if (Result r = resolvePath(to, target); !r.ok()) return r;
    struct stat sourceStat;
    if (source.empty()) return Result::error(kErrorFileNotFound, from);
    EntryPlace sourcePlace;
    if (Result r = sourcePlace.reach(from, source); !r.ok()) return r;
    if (::fstatat(sourcePlace.directory(), sourcePlace.name(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0)
        return statError(errno, source, from);
    if (target.empty()) return Result::error(kErrorPathNotFound, to);
    EntryPlace targetPlace;

    if (target == source) {
        // The case-insensitive lookup found the source under the target's name: the same
        // name, or the same name in other case, which is a rename of its own.
        std::string_view name = lastComponent(to);
        if (name.empty() || name == "." || name == "..") return Result::success();
        size_t slash = target.find_last_of('/');
        target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + std::string(name);
        if (target == source) return Result::success();
        if (Result r = targetPlace.reach(to, target); !r.ok()) return r;
    } else {
        if (Result r = targetPlace.reach(to, target); !r.ok()) return r;
        struct stat targetStat;
        if (::fstatat(targetPlace.directory(), targetPlace.name(), &targetStat, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!replaceExisting) return Result::error(kErrorAlreadyExists, to);
            if (S_ISDIR(targetStat.st_mode) || S_ISDIR(sourceStat.st_mode))
                return Result::error(kErrorAccessDenied, to);
        }
    }

    beforeChange("rename", std::string(from) + " -> " + std::string(to));
    int rc;
    const int fromDir = sourcePlace.directory();
    const int toDir = targetPlace.directory();
    if (replaceExisting) {
        rc = ::renameat(fromDir, sourcePlace.name(), toDir, targetPlace.name());
    } else {
        // RENAME_NOREPLACE closes the gap between the check above and the rename.
        rc = ::renameat2(fromDir, sourcePlace.name(), toDir, targetPlace.name(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS))
            rc = ::renameat(fromDir, sourcePlace.name(), toDir, targetPlace.name());
    }
    if (rc == 0) return Result::success();
    int err = errno;
    std::string detail = std::string(from) + " -> " + std::string(to);
    if (err == EEXIST || err == ENOTEMPTY)
        return Result::error(replaceExisting ? kErrorAccessDenied : kErrorAlreadyExists, detail);
    if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, detail);
    return Result::fromErrno(err, detail);
}

Result removeTree(std::string_view path) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    if (native.empty()) return Result::error(kErrorPathNotFound, path);
    // Neither the system's root, nor the machine's, nor a drive's whole folder is a tree to remove.
    const std::string engine = enginePathOf(native);
    if (native == "/" || native == machineRoot() || (engine.size() == 3 && engine[1] == ':'))
        return Result::error(kErrorAccessDenied, path);
    EntryPlace place;
    if (Result r = place.reach(path, native); !r.ok()) return r;
    const int at = place.directory();
    struct stat st;
    if (::fstatat(at, place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return statError(errno, native, path);
    beforeChange("rmtree", path);
    if (S_ISDIR(st.st_mode)) {
        int fd = ::openat(at, place.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            Result first;
            removeContents(fd, native, first);
            ::close(fd);
            if (::unlinkat(at, place.name(), AT_REMOVEDIR) != 0 && errno != ENOENT && first.ok())
                first = Result::fromErrno(errno, path);
            return first;
        }
        if (errno != ELOOP && errno != ENOTDIR) return Result::fromErrno(errno, path);
    }
    if (::unlinkat(at, place.name(), 0) != 0 && errno != ENOENT) return Result::fromErrno(errno, path);
    return Result::success();
}

struct FileReplacement::State {
    // The directory of the target, held for the file and the rename (declared first: it outlives
    // the file, which is removed through it).
    EntryPlace place;
    ReplacementFile file;
    // The new file written in place (kReplaceNewInPlace), when the target was not there; made
    // says that it stands at the target's name.
    Descriptor inPlace;
    bool madeInPlace = false;
    std::string path;
    // The target's name in place's directory (its native path outside the drives), and its
    // native path as the caller's path maps.
    std::string target;
    std::string native;
    Result failure;
    unsigned options = 0;
    bool begun = false;
    bool committed = false;
    bool existed = false;
};

FileReplacement::FileReplacement() : state_(std::make_unique<State>()) {}

// The replacement file removes itself when it was not committed, and so does a new file
// written in place.
FileReplacement::~FileReplacement() {
    State& s = *state_;
    if (s.madeInPlace && !s.committed) {
        s.inPlace.reset();
        // Through the folders as they are now: one swapped for another user's link keeps its name.
        if (s.place.reached() || s.place.reach(s.path, s.native).ok()) (void)::unlinkat(s.place.directory(), s.place.name(), 0);
    }
}

Result FileReplacement::begin(std::string_view path, unsigned options) {
    State& s = *state_;
    if (s.begun) return Result::error(kErrorInvalidHandle, path);
    s.begun = true;
    s.options = options;
    s.path = std::string(path);
    std::string native;
    s.failure = resolvePath(path, native);
    if (!s.failure.ok()) return s.failure;
    if (native.empty()) return s.failure = Result::error(kErrorPathNotFound, path);
    s.native = native;
    beforeChange("replace", path);
    const mode_t newMode = newFileMode(options);
    if ((options & kReplaceNewInPlace) != 0) {
        // Made exclusively: anything at the name, a link among them, is replaced as usual.
        s.inPlace.reset(s.place.open(path, native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newMode,
                                     s.failure));
        if (!s.failure.ok()) return s.failure;
        if (s.inPlace.get() >= 0) {
            // Asked once the file is there, so that a failure here also shows that it goes.
            s.madeInPlace = true;
            s.failure = askReplaceHook(ReplaceStep::Create);
            // The umask (or a folder's default access list) may have taken bits away; the mode is
            // the file's before any byte is.
            if (s.failure.ok() && ::fchmod(s.inPlace.get(), newMode) != 0) s.failure = Result::fromErrno(errno, path);
            return s.failure;
        }
        if (errno == ENOENT) return s.failure = Result::error(kErrorPathNotFound, path);
        if (errno != EEXIST) return s.failure = Result::fromErrno(errno, path);
    }
    if (!s.place.reached()) {
        if (s.failure = s.place.reach(path, native); !s.failure.ok()) return s.failure;
    }
    // On a drive a link at the name is replaced itself; elsewhere it is followed.
    if (!s.place.guarded()) s.place.retarget(replacementTarget(native));
    s.target = s.place.name();
    const int at = s.place.directory();
    struct stat existing;
    const bool present = ::fstatat(at, s.target.c_str(), &existing, s.place.guarded() ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    const bool plain = present && !S_ISLNK(existing.st_mode);
    // A directory is not replaced, nor a read-only file: Windows refuses to write one even for an
    // administrator, and a rename would pass over the attribute.
    if (plain && (S_ISDIR(existing.st_mode) || (existing.st_mode & S_IWUSR) == 0))
        return s.failure = Result::error(kErrorAccessDenied, path);
    s.existed = present;
    if (!s.place.guarded() && !nativeIsDirectory(s.place.folder()))
        return s.failure = Result::error(kErrorPathNotFound, path);
    s.failure = s.file.create(at, s.place.folder(), ".");
    // The mode is the file's before any byte is, so that the file is whole with it when it is placed.
    if (s.failure.ok()) s.failure = takeOverMode(s.file.descriptor(), plain ? &existing : nullptr, options, path);
    return s.failure;
}

void FileReplacement::reserve(uint64_t size) {
    State& s = *state_;
    if (s.begun && !s.committed && s.failure.ok() && !s.madeInPlace) s.file.reserve(size);
}

Result FileReplacement::write(const void* bytes, size_t size) {
    State& s = *state_;
    if (!s.begun || s.committed) return Result::error(kErrorInvalidHandle, s.path);
    if (!s.failure.ok()) return s.failure;
    beforeChange("write", s.path);
    if (s.madeInPlace) {
        size_t written = 0;
        if (Result r = askReplaceHook(ReplaceStep::Write); !r.ok()) return s.failure = r;
        return s.failure = writeAll(s.inPlace.get(), bytes, size, written, s.path);
    }
    return s.failure = s.file.write(std::string_view(static_cast<const char*>(bytes), size), s.path);
}

namespace {

// What a copy hands the system at once: the calls cost nothing beside the bytes, and a test's
// fault hook still sees a large file come in several pieces.
constexpr size_t kCopyPiece = size_t{16} << 20;
// The block of a copy through the process, where the system cannot copy by itself.
constexpr size_t kCopyBlock = size_t{1} << 20;

// Whether the system cannot copy between these two files by itself (an old kernel, two file
// systems that do not allow it), so that the bytes must come through the process.
bool copyUnsupported(int err) { return err == ENOSYS || err == EXDEV || err == EOPNOTSUPP || err == EINVAL; }

}  // namespace

Result FileReplacement::writeFrom(File& source) {
    State& s = *state_;
    if (!s.begun || s.committed) return Result::error(kErrorInvalidHandle, s.path);
    if (!s.failure.ok()) return s.failure;
    if (source.fd_ < 0) return s.failure = Result::error(kErrorInvalidHandle, source.path_);
    const int out = s.madeInPlace ? s.inPlace.get() : s.file.descriptor();
    std::unique_ptr<char[]> block;
    for (;;) {
        beforeChange("write", s.path);
        if (Result r = askReplaceHook(ReplaceStep::Write); !r.ok()) return s.failure = r;
        if (block == nullptr) {
            // Both positions move on with what was copied, so a fall-back goes on from there.
            const ssize_t n = ::copy_file_range(source.fd_, nullptr, out, nullptr, kCopyPiece, 0);
            if (n > 0 || (n < 0 && errno == EINTR)) continue;
            if (n == 0) return Result::success();
            if (!copyUnsupported(errno)) return s.failure = Result::fromErrno(errno, s.path);
            block.reset(new (std::nothrow) char[kCopyBlock]);
            if (block == nullptr) return s.failure = Result::error(kErrorNotEnoughMemory, s.path);
        }
        size_t got = 0;
        if (Result r = source.read(block.get(), kCopyBlock, got); !r.ok())
            return s.failure = Result::error(r.code, source.path_);
        if (got == 0) return Result::success();
        size_t written = 0;
        if (Result r = writeAll(out, block.get(), got, written, s.path); !r.ok()) return s.failure = r;
    }
}

Result FileReplacement::commit() {
    State& s = *state_;
    if (!s.begun || s.committed) return Result::error(kErrorInvalidHandle, s.path);
    if (!s.failure.ok()) return s.failure;
    beforeChange("commit", s.path);
    if (s.madeInPlace) {
        const bool flushed = (s.options & kReplaceUnflushed) == 0;
        if (flushed) s.failure = askReplaceHook(ReplaceStep::Flush);
        if (flushed && s.failure.ok() && ::fsync(s.inPlace.get()) != 0) s.failure = Result::fromErrno(errno, s.path);
        const int fd = s.inPlace.get();
        s.inPlace.release();
        if (::close(fd) != 0 && errno != EINTR && s.failure.ok()) s.failure = Result::fromErrno(errno, s.path);
        if (s.failure.ok() && flushed && (s.place.reached() || s.place.reach(s.path, s.native).ok()))
            syncDirectoryAt(s.place.directory(), s.place.folder());
        s.committed = s.failure.ok();
        return s.failure;
    }
    const bool flushed = (s.options & kReplaceUnflushed) == 0;
    if (flushed) s.failure = s.file.flush(s.path);
    if (s.failure.ok()) s.failure = s.file.commit(s.target, s.path, flushed);
    s.committed = s.failure.ok();
    return s.failure;
}

bool FileReplacement::replacesExisting() const { return state_->existed; }

Result setFileMode(std::string_view path, uint32_t mode) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    // O_NONBLOCK: a pipe at the name must not hold the call up; it is refused below.
    Descriptor fd(::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        if (err == ELOOP) return Result::error(kErrorAccessDenied, path);
        return statError(err, native, path);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return Result::fromErrno(errno, path);
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
        return Result::error(kErrorAccessDenied, path);
    beforeChange("chmod", path);
    if (::fchmod(fd.get(), static_cast<mode_t>(mode & 0777)) != 0) return Result::fromErrno(errno, path);
    return Result::success();
}

Result makeExecutable(std::string_view path) { return setFileMode(path, 0755); }

Result replaceFileContents(std::string_view path, std::string_view bytes) {
    FileReplacement replacement;
    Result r = replacement.begin(path);
    if (r.ok()) r = replacement.write(bytes.data(), bytes.size());
    if (r.ok()) r = replacement.commit();
    return r;
}

Result readFileContents(std::string_view path, std::string& bytes) {
    File file;
    Result r = file.open(path, kAccessRead, Disposition::OpenExisting, kOptionSequentialScan);
    if (!r.ok()) return r;
    std::string read;
    char buffer[65536];
    for (;;) {
        size_t n = 0;
        r = file.read(buffer, sizeof buffer, n);
        if (!r.ok()) return Result::error(r.code, path);
        if (n == 0) break;
        read.append(buffer, n);
    }
    bytes = std::move(read);
    return Result::success();
}

Result placeFileCopy(std::string_view from, std::string_view to, unsigned options) {
    std::string source;
    std::string native;
    if (Result r = resolvePath(from, source); !r.ok()) return r;
    if (Result r = resolvePath(to, native); !r.ok()) return r;
    if (source.empty()) return Result::error(kErrorFileNotFound, from);
    if (native.empty()) return Result::error(kErrorPathNotFound, to);
    struct stat facts;
    if (::stat(source.c_str(), &facts) != 0) return statError(errno, source, from);
    if (!S_ISREG(facts.st_mode)) return Result::error(kErrorAccessDenied, from);
    EntryPlace place;
    if (Result r = place.reach(to, native); !r.ok()) return r;
    // On a drive a link at the name is replaced itself; elsewhere it is followed.
    if (!place.guarded()) place.retarget(replacementTarget(native));
    const int follow = place.guarded() ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(place.directory(), place.name(), &facts, follow) == 0 && !S_ISLNK(facts.st_mode) &&
        (S_ISDIR(facts.st_mode) || (facts.st_mode & S_IWUSR) == 0))
        return Result::error(kErrorAccessDenied, to);
    if (!place.guarded() && !nativeIsDirectory(place.folder())) return Result::error(kErrorPathNotFound, to);

    const bool flushed = (options & kReplaceUnflushed) == 0;
    beforeChange("copy", std::string(from) + " -> " + std::string(to));
    {
        ReplacementFile linked;
        Result r = linked.createLink(place.directory(), place.folder(), ".", source);
        if (r.ok() && flushed) {
            Descriptor data(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
            if (data.get() < 0 || ::fsync(data.get()) != 0) r = Result::fromErrno(errno, from);
        }
        if (r.ok()) return linked.commit(place.name(), to, flushed);
        if (r.code != kErrorNotSameDevice) return r;
    }
    return copyFileContents(from, to, options & kReplaceUnflushed);
}

Result copyFileContents(std::string_view from, std::string_view to, unsigned options) {
    std::string source;
    if (Result r = resolvePath(from, source); !r.ok()) return r;
    if (source.empty()) return Result::error(kErrorFileNotFound, from);
    // A pipe or a device is refused before it is opened, which could wait for a writer.
    struct stat facts;
    if (::stat(source.c_str(), &facts) != 0) return statError(errno, source, from);
    if (!S_ISREG(facts.st_mode)) return Result::error(kErrorAccessDenied, from);
    File in;
    Result r = in.open(from, kAccessRead, Disposition::OpenExisting, kOptionSequentialScan);
    int64_t size = 0;
    if (r.ok()) r = in.size(size);
    if (!r.ok()) return r;
    FileReplacement copy;
    r = copy.begin(to, options);
    // With the size told first the file system places the blocks at once: a rename over an
    // existing file then starts no writing out of the new bytes, and a temporary copy that goes
    // again before the system writes it out costs the disk nothing.
    if (r.ok()) copy.reserve(static_cast<uint64_t>(size));
    if (r.ok()) r = copy.writeFrom(in);
    if (r.ok()) r = copy.commit();
    return r;
}

namespace {

using VolumeHookHolder = ReplaceableHook<VolumeHook>;

// The hook's answer for the path, when a hook is installed.
bool askVolumeHook(std::string_view path, VolumeQuery query, VolumeFacts& facts, Result& result) {
    VolumeHook hook = VolumeHookHolder::instance().get();
    if (!hook) return false;
    result = hook(path, query, facts);
    return true;
}

}  // namespace

VolumeHook setVolumeHook(VolumeHook hook) {
    return VolumeHookHolder::instance().replace(std::move(hook));
}

Result volumeId(std::string_view path, uint64_t& id) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    VolumeFacts facts;
    Result answer;
    if (askVolumeHook(path, VolumeQuery::Id, facts, answer)) {
        if (answer.ok()) id = facts.id;
        return answer;
    }
    if (native.empty()) return Result::error(kErrorPathNotFound, path);
    native = volumeFolder(path, std::move(native));
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return statError(errno, native, path);
    id = static_cast<uint64_t>(st.st_dev);
    return Result::success();
}

Result fileIdentity(std::string_view path, FileIdentity& identity) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    if (native.empty()) return Result::error(kErrorPathNotFound, path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return statError(errno, native, path);
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.isDirectory = S_ISDIR(st.st_mode);
    return Result::success();
}

bool directoryIdentity(std::string_view path, FileIdentity& identity) {
    bool missing = false;
    std::string native;
    if (!resolvePathOf(path, native, missing).ok()) return false;
    struct stat st;
    if (missing || native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.isDirectory = true;
    return true;
}

Result diskFreeSpace(std::string_view path, DiskSpace& space) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    VolumeFacts facts;
    Result answer;
    if (askVolumeHook(path, VolumeQuery::FreeSpace, facts, answer)) {
        if (answer.ok()) space = facts.space;
        return answer;
    }
    if (native.empty()) return Result::error(kErrorPathNotFound, path);
    native = volumeFolder(path, std::move(native));
    struct statvfs vfs;
    if (::statvfs(native.c_str(), &vfs) != 0) return statError(errno, native, path);
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    space.availableBytes = uint64_t(vfs.f_bavail) * unit;
    space.totalBytes = uint64_t(vfs.f_blocks) * unit;
    space.freeBytes = uint64_t(vfs.f_bfree) * unit;
    return Result::success();
}

Result listDirectory(std::string_view directory, std::string_view pattern, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    std::string native;
    if (Result r = resolvePath(directory, native); !r.ok()) return r;
    Descriptor fd(::open(native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || !readEntries(fd.get(), pattern, entries)) {
        int err = errno;
        // The system drive before its folder is made holds nothing.
        if (fd.get() < 0 && err == ENOENT && isSystemDriveRoot(directory)) return Result::success();
        if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, directory);
        return Result::fromErrno(err, directory);
    }
    return Result::success();
}

}  // namespace host
