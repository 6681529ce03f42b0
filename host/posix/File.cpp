#include "host/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/Paths.h"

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

FileInfo infoFromStat(const struct stat& st, std::string_view name, bool isLink) {
    FileInfo info;
    if (S_ISDIR(st.st_mode)) {
        info.attributes = kAttributeDirectory;
    } else {
        info.attributes = kAttributeArchive;
        info.size = st.st_size;
    }
    if ((st.st_mode & S_IWUSR) == 0) info.attributes |= kAttributeReadOnly;
    if (!name.empty() && name[0] == '.') info.attributes |= kAttributeHidden;
    if (isLink) info.attributes |= kAttributeReparsePoint;
    info.modifiedSeconds = st.st_mtim.tv_sec;
    return info;
}

std::string_view baseName(std::string_view native) {
    size_t slash = native.find_last_of('/');
    return slash == std::string_view::npos ? native : native.substr(slash + 1);
}

// lstat to see a link, then stat for what it points at; a dangling link reads as a file.
bool statEntry(int dirFd, const char* name, struct stat& st, bool& isLink) {
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    isLink = S_ISLNK(st.st_mode);
    if (isLink) {
        struct stat target;
        if (::fstatat(dirFd, name, &target, 0) == 0) st = target;
    }
    return true;
}

}  // namespace

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), existed_(other.existed_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        existed_ = other.existed_;
        other.fd_ = -1;
    }
    return *this;
}

Result File::open(std::string_view path, unsigned access, Disposition disposition) {
    close();
    existed_ = false;
    std::string native = nativePath(path);
    if (native.empty()) return Result::error(kErrorPathNotFound, path);

    int mode = O_RDONLY;
    if ((access & kAccessRead) && (access & kAccessWrite))
        mode = O_RDWR;
    else if (access & kAccessWrite)
        mode = O_WRONLY;
    mode |= O_CLOEXEC;

    int fd = -1;
    switch (disposition) {
        case Disposition::CreateNew:
            fd = ::open(native.c_str(), mode | O_CREAT | O_EXCL, 0666);
            break;
        case Disposition::CreateAlways:
        case Disposition::OpenAlways:
            // Try to create first so that we know, without a race, whether it existed.
            fd = ::open(native.c_str(), mode | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST) {
                existed_ = true;
                int extra = disposition == Disposition::CreateAlways ? O_TRUNC : 0;
                fd = ::open(native.c_str(), mode | extra);
            }
            break;
        case Disposition::OpenExisting:
            fd = ::open(native.c_str(), mode);
            break;
        case Disposition::TruncateExisting:
            if (!(access & kAccessWrite)) return Result::error(kErrorInvalidParameter, path);
            fd = ::open(native.c_str(), mode | O_TRUNC);
            break;
        default:
            return Result::error(kErrorInvalidParameter, path);
    }
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) {
            if (disposition == Disposition::OpenExisting || disposition == Disposition::TruncateExisting)
                return missingFileResult(native, path);
            return Result::error(kErrorPathNotFound, path);
        }
        return Result::fromErrno(err, path);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Result::error(kErrorAccessDenied, path);
    }
    fd_ = fd;
    return Result::success();
}

Result File::close() {
    if (fd_ < 0) return Result::success();
    int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) return Result::fromErrno(errno);
    return Result::success();
}

Result File::read(void* buffer, size_t size, size_t& bytesRead) {
    bytesRead = 0;
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    char* out = static_cast<char*>(buffer);
    while (bytesRead < size) {
        ssize_t n = ::read(fd_, out + bytesRead, size - bytesRead);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result::fromErrno(errno);
        }
        if (n == 0) break;
        bytesRead += size_t(n);
    }
    return Result::success();
}

Result File::write(const void* buffer, size_t size, size_t& bytesWritten) {
    bytesWritten = 0;
    if (fd_ < 0) return Result::error(kErrorInvalidHandle);
    const char* in = static_cast<const char*>(buffer);
    while (bytesWritten < size) {
        ssize_t n = ::write(fd_, in + bytesWritten, size - bytesWritten);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result::fromErrno(errno);
        }
        if (n == 0) return Result::error(kErrorDiskFull);
        bytesWritten += size_t(n);
    }
    return Result::success();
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

Result File::truncate() {
    int64_t pos = 0;
    Result r = tell(pos);
    if (!r.ok()) return r;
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
    std::string native = nativePath(path);
    struct stat st;
    bool isLink = false;
    if (!statEntry(AT_FDCWD, native.c_str(), st, isLink)) {
        if (errno == ENOENT) return missingFileResult(native, path);
        return Result::fromErrno(errno, path);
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

Result createDirectory(std::string_view path) {
    std::string native = nativePath(path);
    if (::mkdir(native.c_str(), 0777) == 0) return Result::success();
    int err = errno;
    if (err == EEXIST) return Result::error(kErrorAlreadyExists, path);
    if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, path);
    return Result::fromErrno(err, path);
}

Result removeDirectory(std::string_view path) {
    std::string native = nativePath(path);
    if (::rmdir(native.c_str()) == 0) return Result::success();
    int err = errno;
    if (err == ENOTEMPTY || err == EEXIST) return Result::error(kErrorDirNotEmpty, path);
    if (err == ENOTDIR) return Result::error(kErrorDirectory, path);
    if (err == ENOENT) return missingFileResult(native, path);
    return Result::fromErrno(err, path);
}

Result deleteFile(std::string_view path) {
    std::string native = nativePath(path);
    if (::unlink(native.c_str()) == 0) return Result::success();
    int err = errno;
    if (err == ENOENT) return missingFileResult(native, path);
    return Result::fromErrno(err, path);
}

Result listDirectory(std::string_view directory, std::string_view pattern, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    std::string native = nativePath(directory);
    DIR* d = ::opendir(native.empty() ? "." : native.c_str());
    if (!d) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, directory);
        return Result::fromErrno(err, directory);
    }
    int dirFd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        if (!matchesWildcard(name, pattern)) continue;
        struct stat st;
        bool isLink = false;
        if (!statEntry(dirFd, e->d_name, st, isLink)) continue;  // removed meanwhile
        entries.push_back({std::string(name), infoFromStat(st, name, isLink)});
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return Result::success();
}

}  // namespace host
