#include "host/TemporaryFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "host/Environment.h"
#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"
#include "host/posix/Hook.h"
#include "host/posix/PathLookup.h"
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
    (void)::fchmod(fd, 0600);  // the umask may have taken bits from the owner too
    ::close(fd);
    return true;
}

// The umask may take bits away from the owner as well: the mode is set whole once it is made.
bool createDirectoryEntry(const std::string& native) {
    return ::mkdir(native.c_str(), 0700) == 0 && ::chmod(native.c_str(), 0700) == 0;
}

Result creationError(int err, std::string_view path) {
    if (err == EEXIST) return Result::error(kErrorFileExists, path);
    if (err == ENOENT || err == ENOTDIR) return Result::error(kErrorPathNotFound, path);
    return Result::fromErrno(err, path);
}

Result createUniqueEngineEntry(std::string_view pathPrefix, std::string_view suffix,
                               bool (*create)(const std::string& native), std::string& path) {
    path.clear();
    Result r = checkPathName(suffix);
    if (!r.ok()) return r;
    // A name of the form the random part gives, asked for the place the prefix names.
    std::string sample(pathPrefix);
    sample.append(kRandomNameLength, 'a').append(suffix);
    std::string native;
    if (r = resolvePathLexically(sample, native); !r.ok()) return r;
    return createWithUniqueName(
        pathPrefix, suffix,
        [create](const std::string& name) {
            beforeChange(create == createDirectoryEntry ? "mkdir" : "create", name);
            std::string entry;
            if (!resolvePath(name, entry).ok()) {
                errno = EINVAL;
                return false;
            }
            return create(entry);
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

namespace {

// Where the temporary folder is looked for: $TMPDIR, else /tmp; a relative $TMPDIR names no
// folder of anyone's in particular.
std::string temporaryBase() {
    std::optional<std::string> tmp = getEnv("TMPDIR");
    std::string dir = tmp && !tmp->empty() && (*tmp)[0] == '/' ? *tmp : std::string("/tmp");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Whether the native folder is the effective user's own: a directory itself, not a link to one,
// of the user, that nobody else may write to (strict: nor enter).
bool isOwnFolder(const std::string& native, bool strict) {
    struct stat facts {};
    if (::lstat(native.c_str(), &facts) != 0) return false;
    return S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid() && (facts.st_mode & (strict ? 077 : 022)) == 0;
}

std::string ownSubfolder(const std::string& base) { return base + "/ostra-" + std::to_string(::geteuid()); }

// The folder chosen for the base in force, kept for as long as the base stays the same.
struct TemporaryFolder {
    std::mutex mutex;
    std::string base;
    std::string folder;

    static TemporaryFolder& instance() {
        static TemporaryFolder* state = new TemporaryFolder;
        return *state;
    }
};

// The folder that is there already for the base: the base itself when it is the user's own, else
// the user's subfolder in it when that is private; empty when neither is.
std::string existingFolder(const std::string& base) {
    if (isOwnFolder(base, false)) return base;
    const std::string own = ownSubfolder(base);
    return isOwnFolder(own, true) ? own : std::string();
}

}  // namespace

std::string hostTemporaryFolder() {
    const std::string base = temporaryBase();
    TemporaryFolder& state = TemporaryFolder::instance();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.base == base && !state.folder.empty()) return state.folder;
    std::string folder = existingFolder(base);
    if (!folder.empty()) {
        state.base = base;
        state.folder = folder;
    }
    return folder;
}

std::string temporaryDirectory() {
    const std::string base = temporaryBase();
    TemporaryFolder& state = TemporaryFolder::instance();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.base != base || state.folder.empty()) {
        std::string folder = existingFolder(base);
        const std::string own = ownSubfolder(base);
        // A folder that others may write to (/tmp) is nobody's: the host makes one of its own in
        // it, which nobody else may enter, whatever the umask.
        if (folder.empty() && ::mkdir(own.c_str(), 0700) == 0 && ::chmod(own.c_str(), 0700) == 0 &&
            isOwnFolder(own, true))
            folder = own;
        if (folder.empty()) {
            // Someone else holds the name: a folder of this run's own, of a name nobody can foresee.
            std::string made;
            if (createWithUniqueName(own + "-", {}, [](const std::string& name) {
                    return ::mkdir(name.c_str(), 0700) == 0;
                }, made).ok() && ::chmod(made.c_str(), 0700) == 0)
                folder = made;
        }
        if (folder.empty()) return std::string();
        state.base = base;
        state.folder = folder;
    }
    return state.folder + "/";
}

Result createExclusiveFile(std::string_view path) {
    if (path.empty()) return Result::error(kErrorPathNotFound, path);
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    if (createFileEntry(native)) return Result::success();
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
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    beforeChange("mkdir", path);
    if (createDirectoryEntry(native)) return Result::success();
    return creationError(errno, path);
}

bool isPrivateDirectory(std::string_view path) {
    std::string native;
    if (path.empty() || !resolvePath(path, native).ok()) return false;
    struct stat facts {};
    if (::lstat(native.c_str(), &facts) != 0) return false;
    return S_ISDIR(facts.st_mode) && (facts.st_mode & 07777) == 0700 && facts.st_uid == ::geteuid();
}

Result makeOwnerExecutable(std::string_view path) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    beforeChange("chmod", path);
    if (::chmod(native.c_str(), 0700) != 0) return Result::fromErrno(errno, path);
    return Result::success();
}

TemporaryNameSource setTemporaryNameSource(TemporaryNameSource source) {
    return NameSourceHook::instance().replace(std::move(source));
}

}  // namespace host
