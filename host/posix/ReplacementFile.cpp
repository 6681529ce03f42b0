#include "host/posix/ReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/File.h"
#include "host/posix/Hook.h"
#include "host/posix/UniqueName.h"

namespace host {

namespace {

constexpr std::string_view kNameSuffix = ".tmp";

using ReplaceHook = ReplaceableHook<ReplaceFaultHook>;

Result askHook(ReplaceStep step) { return askReplaceHook(step); }

// Whether the system cannot make an unnamed file there: a kernel without O_TMPFILE takes the
// flag for O_DIRECTORY alone (EISDIR), a file system without it says EOPNOTSUPP.
bool unnamedUnsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// Gives the unnamed file a name. Through /proc anyone may; the empty path needs a privilege, and
// serves where /proc is missing.
bool linkUnnamed(int fd, int dirFd, const std::string& name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    int err = errno;
    if (err == EEXIST) return false;
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EEXIST) errno = err;
    return false;
}

std::string directoryPrefix(const std::string& directory) {
    return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

}  // namespace

Result askReplaceHook(ReplaceStep step) {
    ReplaceFaultHook hook = ReplaceHook::instance().get();
    return hook ? hook(step) : Result::success();
}

ReplacementFile::~ReplacementFile() {
    if (!committed_ && !name_.empty()) ::unlinkat(dirFd_, name_.c_str(), 0);
}

Result ReplacementFile::begin(int dirFd, const std::string& directory, std::string_view namePrefix) {
    dirFd_ = dirFd;
    directory_ = directory;
    prefix_ = dirFd == AT_FDCWD ? directoryPrefix(directory) : std::string();
    prefix_.append(namePrefix);
    return askHook(ReplaceStep::Create);
}

Result ReplacementFile::create(const std::string& directory, std::string_view namePrefix) {
    return create(AT_FDCWD, directory, namePrefix);
}

Result ReplacementFile::create(int dirFd, const std::string& directory, std::string_view namePrefix) {
    Result r = begin(dirFd, directory, namePrefix);
    if (!r.ok()) return r;
    int fd = ::openat(dirFd, dirFd == AT_FDCWD ? directory.c_str() : ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fd_.reset(fd);
        return Result::success();
    }
    if (!unnamedUnsupported(errno)) return Result::fromErrno(errno, directory);
    // Named at once: a writer that dies now leaves the file behind, under the pattern that
    // isReplacementName knows.
    r = createWithUniqueName(
        prefix_, kNameSuffix,
        [this](const std::string& name) {
            int named = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (named < 0) return false;
            fd_.reset(named);
            return true;
        },
        name_);
    return r;
}

Result ReplacementFile::createLink(int dirFd, const std::string& directory, std::string_view namePrefix,
                                   const std::string& source) {
    Result r = begin(dirFd, directory, namePrefix);
    if (!r.ok()) return r;
    int err = 0;
    r = createWithUniqueName(
        prefix_, kNameSuffix,
        [&source, &err, dirFd](const std::string& name) {
            if (::linkat(AT_FDCWD, source.c_str(), dirFd, name.c_str(), 0) == 0) return true;
            err = errno;
            return false;
        },
        name_);
    if (!r.ok() && (err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP))
        return Result::error(kErrorNotSameDevice, source);
    return r;
}

void ReplacementFile::reserve(uint64_t size) {
    // The size stays that of what is written: a writer that stops short leaves no zeros behind.
    if (size > 0 && fd_.get() >= 0) (void)::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
}

Result ReplacementFile::write(std::string_view bytes, std::string_view detail) {
    Result r = askHook(ReplaceStep::Write);
    size_t written = 0;
    if (r.ok()) r = writeAll(fd_.get(), bytes.data(), bytes.size(), written, detail);
    return r;
}

Result ReplacementFile::flush(std::string_view detail) {
    Result r = askHook(ReplaceStep::Flush);
    if (r.ok() && ::fsync(fd_.get()) != 0) r = Result::fromErrno(errno, detail);
    return r;
}

Result ReplacementFile::giveName() {
    if (!name_.empty()) return Result::success();
    const int fd = fd_.get();
    const int dirFd = dirFd_;
    return createWithUniqueName(
        prefix_, kNameSuffix, [fd, dirFd](const std::string& name) { return linkUnnamed(fd, dirFd, name); }, name_);
}

Result ReplacementFile::commit(const std::string& target, std::string_view detail, bool flushDirectory) {
    Result r = giveName();
    // Asked once the file has its name, so that a failure here also shows that the name goes.
    if (r.ok()) r = askHook(ReplaceStep::Rename);
    if (r.ok() && ::renameat(dirFd_, name_.c_str(), dirFd_, target.c_str()) != 0) r = Result::fromErrno(errno, detail);
    if (!r.ok()) return r;
    committed_ = true;
    fd_.reset();
    if (flushDirectory) syncDirectoryAt(dirFd_, directory_);
    return Result::success();
}

bool isReplacementName(std::string_view name, std::string_view namePrefix) {
    if (name.size() != namePrefix.size() + kRandomNameLength + kNameSuffix.size()) return false;
    if (name.substr(0, namePrefix.size()) != namePrefix) return false;
    if (name.substr(name.size() - kNameSuffix.size()) != kNameSuffix) return false;
    for (char c : name.substr(namePrefix.size(), kRandomNameLength))
        if (!isRandomNameCharacter(c)) return false;
    return true;
}

ReplaceFaultHook setReplaceFaultHook(ReplaceFaultHook hook) { return ReplaceHook::instance().replace(std::move(hook)); }

}  // namespace host
