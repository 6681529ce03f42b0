/*
 * Works on a directory through a descriptor held open, so that listing, opening and removing
 * entries act on that same directory even when its path is renamed or swapped meanwhile. An open,
 * or an openChild into the handle, has to succeed first; without a descriptor the entry calls
 * return kErrorInvalidHandle. Names are checked to be single components and then passed relative
 * to fd_, while path_ serves the hooks, change notices and error texts.
 */
#include "host/DirectoryHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"
#include "host/posix/Descriptor.h"
#include "host/posix/EntryPlace.h"
#include "host/posix/Hook.h"
#include "host/posix/NativeDirectories.h"

namespace host {

namespace {

using OpenHook = ReplaceableHook<OpenChildHook>;
using RemoveHook = ReplaceableHook<RemoveDirectoryHook>;

// The backslash is refused too, though the system takes it as an ordinary character, because
// childPath joins with it: "a\b" would read as two levels.
bool isSingleName(std::string_view name) {
    // A zero byte would end the name early for the system: "..\0" would be "..".
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

DirectoryHandle::~DirectoryHandle() {
    if (fd_ >= 0) ::close(fd_);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    // On self-assignment the close below would end the descriptor whose number is then kept.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Result DirectoryHandle::open(std::string_view path) {
    // The old directory is given up before the new path is tried, so a failed open leaves the
    // handle closed, with path_ naming the path that failed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.assign(path);
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    // An empty path names no directory (not the working one).
    if (native.empty()) return Result::error(kErrorPathNotFound, path);
    Descriptor opened;
    Result r = openDirectoryOf(path, native, O_RDONLY, opened);
    if (!r.ok()) return r;
    fd_ = opened.get();
    // Ownership passes to fd_ here; both must not close the same descriptor.
    opened.release();
    return Result::success();
}

// Trailing separators are dropped first, so "C:\" and "a" give "C:\a", as "C:" and "a" do.
std::string DirectoryHandle::childPath(std::string_view name) const {
    std::string path = path_;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    path += '\\';
    path.append(name);
    return path;
}

// The child is changed after the open succeeds, so a failure leaves it as it was. It may be this
// same handle: openat has used fd_ before it is closed.
Result DirectoryHandle::openChild(std::string_view name, DirectoryHandle& child) const {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle, path_);
    if (!isSingleName(name)) return Result::error(kErrorInvalidName, name);
    if (OpenChildHook hook = OpenHook::instance().get()) hook(path_, name);
    std::string entry(name);
    int fd = ::openat(fd_, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the path for the error may change errno.
        int err = errno;
        // O_NOFOLLOW makes a link fail here even when it points to a directory, so links and plain
        // files get the same error.
        if (err == ELOOP || err == ENOTDIR) return Result::error(kErrorDirectory, childPath(name));
        if (err == ENOENT) return Result::error(kErrorPathNotFound, childPath(name));
        return Result::fromErrno(err, childPath(name));
    }
    if (child.fd_ >= 0) ::close(child.fd_);
    child.fd_ = fd;
    child.path_ = childPath(name);
    return Result::success();
}

Result DirectoryHandle::list(std::string_view pattern, std::vector<DirectoryEntry>& entries) const {
    entries.clear();
    if (fd_ < 0) return Result::error(kErrorInvalidHandle, path_);
    if (!readEntries(fd_, pattern, entries)) return Result::fromErrno(errno, path_);
    return Result::success();
}

Result DirectoryHandle::deleteFile(std::string_view name) const {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle, path_);
    if (!isSingleName(name)) return Result::error(kErrorInvalidName, name);
    std::string entry(name);
    beforeChange("unlink", childPath(name));
    // With no flags unlinkat removes a link itself, not its target.
    if (::unlinkat(fd_, entry.c_str(), 0) == 0) return Result::success();
    int err = errno;
    if (err == ENOENT) return Result::error(kErrorFileNotFound, childPath(name));
    return Result::fromErrno(err, childPath(name));
}

Result DirectoryHandle::removeDirectory(std::string_view name) const {
    if (fd_ < 0) return Result::error(kErrorInvalidHandle, path_);
    if (!isSingleName(name)) return Result::error(kErrorInvalidName, name);
    const std::string path = childPath(name);
    if (RemoveDirectoryHook hook = RemoveHook::instance().get()) hook(path);
    std::string entry(name);
    beforeChange("rmdir", path);
    if (::unlinkat(fd_, entry.c_str(), AT_REMOVEDIR) == 0) return Result::success();
    int err = errno;
    // POSIX lets a system report a directory that is not empty by either value.
    if (err == ENOTEMPTY || err == EEXIST) return Result::error(kErrorDirNotEmpty, path);
    if (err == ENOTDIR) return Result::error(kErrorDirectory, path);
    if (err == ENOENT) return Result::error(kErrorFileNotFound, path);
    return Result::fromErrno(err, path);
}

OpenChildHook setOpenChildHook(OpenChildHook hook) {
    return OpenHook::instance().replace(std::move(hook));
}

}  // namespace host
