#include "host/posix/EntryPlace.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "host/PathMapping.h"

namespace host {

namespace {

// The links a walk follows at most, as the system does.
constexpr int kMostLinks = 40;
// What a walk gives for a link of another user: no errno value has the meaning.
constexpr int kUntrustedLink = -1;

bool isDriveFolder(std::string_view name) {
    constexpr std::string_view kPrefix = "drive_";
    if (name.size() != kPrefix.size() + 1 || !equalsNoCase(name.substr(0, kPrefix.size()), kPrefix)) return false;
    const char letter = name.back();
    return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

// Splits native into the drive's folder (the machine root and the drive's component) and what
// lies below it; false for a path that is not on a drive.
bool splitAtDrive(const std::string& native, std::string& drive, std::string_view& below) {
    const std::string root = machineRoot();
    const std::string prefix = root == "/" ? root : root + "/";
    if (native.compare(0, prefix.size(), prefix) != 0) return false;
    std::string_view rest = std::string_view(native).substr(prefix.size());
    const size_t slash = rest.find('/');
    if (!isDriveFolder(rest.substr(0, slash))) return false;
    drive = native.substr(0, prefix.size() + (slash == std::string_view::npos ? rest.size() : slash));
    below = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    return true;
}

// The system's own walk, refusing every link on the way (ELOOP when it meets one); ENOSYS where
// the system has no such open, which a filter of system calls may also answer with EPERM.
int openWithoutLinks(int at, const char* path, int flags, mode_t mode = 0) {
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, at, path, &how, sizeof how);
    if (fd < 0 && errno == EPERM) errno = ENOSYS;
    return static_cast<int>(fd);
}

void pushComponents(std::deque<std::string>& todo, std::string_view text) {
    std::deque<std::string> parts;
    size_t i = 0;
    while (i < text.size()) {
        const size_t slash = text.find('/', i);
        const size_t end = slash == std::string_view::npos ? text.size() : slash;
        if (end > i) parts.emplace_back(text.substr(i, end - i));
        i = end + 1;
    }
    todo.insert(todo.begin(), parts.begin(), parts.end());
}

// Walks from the open directory at through the components of below, one at a time, so that a
// link is seen before it is followed: one of the effective user or of root is read and its
// target walked the same way, one of another user is refused (kUntrustedLink, with its native
// path in refused). At the end at holds the directory reached. 0 or an errno value.
int walk(Descriptor& at, std::string where, std::string_view below, std::string& refused) {
    std::deque<std::string> todo;
    pushComponents(todo, below);
    int links = 0;
    while (!todo.empty()) {
        const std::string name = std::move(todo.front());
        todo.pop_front();
        if (name == ".") continue;
        const int fd = ::openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            at.reset(fd);
            where += "/" + name;
            continue;
        }
        const int err = errno;
        struct stat st;
        if ((err != ELOOP && err != ENOTDIR) || ::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return err;
        if (!S_ISLNK(st.st_mode)) return ENOTDIR;
        if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
            refused = where + "/" + name;
            return kUntrustedLink;
        }
        if (++links > kMostLinks) return ELOOP;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
        const ssize_t n = ::readlinkat(at.get(), name.c_str(), &target[0], target.size());
        if (n < 0) return errno;
        // Grown in between: taken as it was read, which the walk then tries.
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] == '/') {
            const int top = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (top < 0) return errno;
            at.reset(top);
            where.clear();
        }
        pushComponents(todo, target);
    }
    return 0;
}

Result walkError(int err, std::string_view path, const std::string& refused) {
    if (err == kUntrustedLink) {
        std::string detail = enginePathOf(refused);
        detail += " is a link made by another user";
        return Result::error(kErrorUntrustedMountPoint, detail);
    }
    if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, path);
    return Result::fromErrno(err, path);
}

// Opens the native directory with the flags: by the system's walk when no link is on the way,
// else by the walk above from the drive's folder. isDrive tells whether native is on a drive.
Result openGuarded(std::string_view path, const std::string& native, int flags, Descriptor& directory, bool& isDrive) {
    std::string drive;
    std::string_view below;
    isDrive = splitAtDrive(native, drive, below);
    if (!isDrive) return Result::success();
    flags |= O_DIRECTORY | O_CLOEXEC;
    const int fd = openWithoutLinks(AT_FDCWD, native.c_str(), flags);
    if (fd >= 0) {
        directory.reset(fd);
        return Result::success();
    }
    if (errno != ELOOP && errno != ENOSYS) return walkError(errno, path, std::string());
    // The machine root and the drive's folder are as their owner named them.
    Descriptor at(::open(drive.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) return walkError(errno, path, std::string());
    std::string refused;
    if (const int err = walk(at, drive, below, refused); err != 0) return walkError(err, path, refused);
    if ((flags & O_PATH) == 0) {
        const int opened = ::openat(at.get(), ".", flags);
        if (opened < 0) return walkError(errno, path, std::string());
        at.reset(opened);
    }
    directory.reset(at.get());
    at.release();
    return Result::success();
}

}  // namespace

Result EntryPlace::reach(std::string_view path, const std::string& native) {
    directory_.reset();
    reached_ = true;
    const size_t slash = native.find_last_of('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    name_ = native;
    Result r = openGuarded(path, folder_, O_PATH, directory_, guarded_);
    if (guarded_ && r.ok()) name_ = native.substr(slash + 1);
    return r;
}

int EntryPlace::open(std::string_view path, const std::string& native, int flags, mode_t mode, Result& walked) {
    walked = Result::success();
    std::string drive;
    std::string_view below;
    if (!splitAtDrive(native, drive, below) || below.empty()) {
        if (walked = reach(path, native); !walked.ok()) return -1;
        return ::openat(directory(), name(), flags | (guarded_ ? O_NOFOLLOW : 0), mode);
    }
    // A link anywhere, at the name among them, makes the system refuse: then the walk decides.
    const int fd = openWithoutLinks(AT_FDCWD, native.c_str(), flags, mode);
    if (fd >= 0 || (errno != ELOOP && errno != ENOSYS)) return fd;
    if (walked = reach(path, native); !walked.ok()) {
        errno = EACCES;
        return -1;
    }
    return ::openat(directory(), name(), flags | O_NOFOLLOW, mode);
}

int EntryPlace::directory() const { return guarded_ ? directory_.get() : AT_FDCWD; }

int EntryPlace::takeDirectory() {
    if (!guarded_) return -1;
    const int fd = directory_.get();
    directory_.release();
    return fd;
}

void EntryPlace::retarget(const std::string& native) {
    if (guarded_) return;
    name_ = native;
    const size_t slash = native.find_last_of('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
}

Result openDirectoryOf(std::string_view path, const std::string& native, int flags, Descriptor& directory) {
    bool isDrive = false;
    Result r = openGuarded(path, native, flags, directory, isDrive);
    if (!r.ok() || isDrive) {
        // A file at the name itself is no folder on the way.
        if (r.code == kErrorPathNotFound) {
            struct stat st;
            if (::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return Result::error(kErrorDirectory, path);
        }
        return r;
    }
    directory.reset(::open(native.c_str(), flags | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) return Result::success();
    const int err = errno;
    struct stat st;
    if (err == ENOTDIR && ::stat(native.c_str(), &st) == 0) return Result::error(kErrorDirectory, path);
    return walkError(err, path, std::string());
}

}  // namespace host
