#include "host/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/Environment.h"
#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"
#include "host/posix/Hook.h"
#include "host/posix/UniqueName.h"

namespace host {

namespace {

constexpr char kNameAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;

using NameSourceHook = ReplaceableHook<TemporaryNameSource>;

Result systemRandomBytes(uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::getrandom(bytes + done, count - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result::fromErrno(errno, "the system's random source");
        }
        done += size_t(n);
    }
    return Result::success();
}

Result randomName(std::string& name) {
    TemporaryNameSource source = NameSourceHook::instance().get();
    uint8_t bytes[8];
    Result r = source ? source(bytes, sizeof bytes) : systemRandomBytes(bytes, sizeof bytes);
    if (!r.ok()) return r;
    uint64_t value = 0;
    for (uint8_t b : bytes) value = (value << 8) | b;
    // 36^7 is far below 2^64, so taking the digits of a 64-bit value is as good as uniform.
    name.clear();
    for (size_t i = 0; i < kRandomNameLength; ++i) {
        name += kNameAlphabet[value % 36];
        value /= 36;
    }
    return Result::success();
}

bool hasSeparator(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

bool createFileEntry(const std::string& native) {
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool createDirectoryEntry(const std::string& native) { return ::mkdir(native.c_str(), 0700) == 0; }

Result creationError(int err, std::string_view path) {
    if (err == EEXIST) return Result::error(kErrorFileExists, path);
    if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, path);
    return Result::fromErrno(err, path);
}

Result createUniqueEngineEntry(std::string_view pathPrefix, std::string_view suffix,
                               bool (*create)(const std::string& native), std::string& path) {
    path.clear();
    Result r = checkPathName(pathPrefix);
    if (r.ok()) r = checkPathName(suffix);
    if (!r.ok()) return r;
    return createWithUniqueName(
        pathPrefix, suffix,
        [create](const std::string& name) {
            beforeChange(create == createDirectoryEntry ? "mkdir" : "create", name);
            return create(nativePath(name));
        },
        path);
}

}  // namespace

bool isRandomNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

Result createWithUniqueName(std::string_view prefix, std::string_view suffix, const CreateEntry& create,
                            std::string& path) {
    path.clear();
    if (hasSeparator(suffix)) return Result::error(kErrorInvalidParameter, suffix);
    std::string name;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        Result r = randomName(name);
        if (!r.ok()) return r;
        std::string candidate;
        candidate.reserve(prefix.size() + name.size() + suffix.size());
        candidate.append(prefix).append(name).append(suffix);
        if (create(candidate)) {
            path = std::move(candidate);
            return Result::success();
        }
        if (errno != EEXIST) return creationError(errno, candidate);
    }
    std::string detail(prefix);
    detail += "*";
    detail.append(suffix);
    detail += " (no free name after " + std::to_string(kNameAttempts) + " attempts)";
    return Result::error(kErrorFileExists, detail);
}

std::string temporaryDirectory() {
    std::optional<std::string> tmp = getEnv("TMPDIR");
    std::string dir = tmp && !tmp->empty() ? *tmp : std::string("/tmp");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.back() != '/') dir += '/';
    return dir;
}

Result createExclusiveFile(std::string_view path) {
    if (path.empty()) return Result::error(kErrorPathNotFound, path);
    Result r = checkPathName(path);
    if (!r.ok()) return r;
    if (createFileEntry(nativePath(path))) return Result::success();
    return creationError(errno, path);
}

Result createTemporaryFile(std::string_view pathPrefix, std::string_view suffix, std::string& path) {
    return createUniqueEngineEntry(pathPrefix, suffix, createFileEntry, path);
}

Result createPrivateDirectory(std::string_view pathPrefix, std::string& path) {
    return createUniqueEngineEntry(pathPrefix, {}, createDirectoryEntry, path);
}

Result createPrivateDirectoryAt(std::string_view path) {
    if (path.empty()) return Result::error(kErrorPathNotFound, path);
    Result r = checkPathName(path);
    if (!r.ok()) return r;
    beforeChange("mkdir", path);
    if (createDirectoryEntry(nativePath(path))) return Result::success();
    return creationError(errno, path);
}

bool isPrivateDirectory(std::string_view path) {
    if (path.empty() || !checkPathName(path).ok()) return false;
    struct stat facts {};
    if (::lstat(nativePath(path).c_str(), &facts) != 0) return false;
    return S_ISDIR(facts.st_mode) && (facts.st_mode & 07777) == 0700 && facts.st_uid == ::geteuid();
}

Result makeOwnerExecutable(std::string_view path) {
    Result r = checkPathName(path);
    if (!r.ok()) return r;
    beforeChange("chmod", path);
    if (::chmod(nativePath(path).c_str(), 0700) != 0) return Result::fromErrno(errno, path);
    return Result::success();
}

TemporaryNameSource setTemporaryNameSource(TemporaryNameSource source) {
    return NameSourceHook::instance().replace(std::move(source));
}

}  // namespace host
