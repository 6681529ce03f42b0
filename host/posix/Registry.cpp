/*
 * Keeps a Windows-style registry in text files below the machine root, with one hive file and one
 * lock file for each root key. A RegKey holds a root, the key names below it and access rights,
 * but no pointer to stored data. Work on stored keys and values goes through withHive, which takes
 * the process mutex, locks the hive's lock file, reloads the cached tree if its file has changed
 * and runs a body on it. If the body reports a change, the whole tree is written out before the
 * locks go. Key pointers are good only inside such a body, since a later call may rebuild the
 * tree.
 */
#include "host/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"
#include "host/posix/Descriptor.h"
#include "host/posix/Hook.h"
#include "host/posix/NativeDirectories.h"
#include "host/posix/RegistryHive.h"
#include "host/posix/ReplacementFile.h"

namespace host {

namespace {

using registry::Key;
using registry::Value;

// The name appears in messages and is handed to the hive parser and formatter; the stem names the
// hive's files on disk, so changing a stem would leave hives already written unread.
struct RootInfo {
    RegRoot root;
    const char* name;
    const char* fileStem;
};

// The entries must follow the order of the RegRoot values from ClassesRoot on, without gaps,
// because rootInfo turns a root into an index by subtraction. The same index picks the root's slot
// in gCache.
constexpr RootInfo kRoots[] = {
    {RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegRoot::Users, "HKEY_USERS", "HKU"},
};
constexpr size_t kRootCount = sizeof kRoots / sizeof kRoots[0];

const RootInfo* rootInfo(RegRoot root) {
    // The subtraction is unsigned, so a root below ClassesRoot wraps to a huge index and fails the
    // same single bound check as one past the end.
    uint32_t index = uint32_t(root) - uint32_t(RegRoot::ClassesRoot);
    return index < kRootCount ? &kRoots[index] : nullptr;
}

constexpr uint32_t kViewFlags = kKeyWow64_32Key | kKeyWow64_64Key;

// The keys that every Windows machine has and that callers open rather than create.
Key freshHive(RegRoot root) {
    static const char* const kMachineKeys[] = {
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
        // The firewall's lists (Firewall.h), which the firewall keeps whether or not they hold a
        // rule: a removal that takes the last rule away leaves the machine as it was.
        "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\"
        "AuthorizedApplications\\List",
        "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\"
        "GloballyOpenPorts\\List",
    };
    static const char* const kUserKeys[] = {
        "Environment",
        "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
    };
    Key hive;
    // Walks down from the hive's root one name at a time: "Software\Microsoft" adds Software, then
    // Microsoft below it. Without a further backslash, find gives npos, substr takes all that is
    // left, and the loop ends with rest empty.
    auto add = [&hive](const char* path) {
        Key* key = &hive;
        std::string_view rest(path);
        while (!rest.empty()) {
            size_t slash = rest.find('\\');
            key = key->addSubKey(rest.substr(0, slash));
            rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        }
    };
    // The other two roots get no keys here and start as empty hives.
    if (root == RegRoot::LocalMachine)
        for (const char* p : kMachineKeys) add(p);
    if (root == RegRoot::CurrentUser)
        for (const char* p : kUserKeys) add(p);
    return hive;
}

// The lock is a file of its own because storeHive renames a new file over the hive: a flock taken
// on the hive itself would stay with the replaced inode and no longer keep out those who open the
// new one.
struct HivePaths {
    std::string dir, file, lock;
};

// Worked out anew on each call, so a different machineRoot() leads to different files; loadHive
// compares the path for that reason before it trusts the cache.
HivePaths hivePaths(const RootInfo& info) {
    HivePaths p;
    p.dir = machineRoot() + "/registry";
    p.file = p.dir + "/" + info.fileStem + ".txt";
    p.lock = p.dir + "/" + info.fileStem + ".lock";
    return p;
}

// Every change bumps a counter kept in the lock file. A hive's size, time stamp and inode can
// all repeat within one tick of the file system's clock (the inode of a replaced file is free
// for the next temporary file), so the counter is what tells a cached hive from a newer one.
constexpr uint64_t kNoLockFile = UINT64_MAX;

// The lock lasts as long as fd stays open. For a reader that found no lock file, fd stays unset
// and generation stays kNoLockFile; a tree cached in that state no longer matches once a writer
// has created the lock file.
struct HiveLock {
    Descriptor fd;
    uint64_t generation = kNoLockFile;
};

// Reads the leading decimal digits. A lock file just created is empty and gives 0, as does a
// failed read, since the loop then has nothing to go through.
uint64_t readGeneration(int fd) {
    char buf[32];
    ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    uint64_t g = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) g = g * 10 + uint64_t(buf[i] - '0');
    return g;
}

Result writeGeneration(int fd, uint64_t generation, const std::string& path) {
    char buf[32];
    // Twenty digits hold the largest 64-bit number, and the zero padding gives each counter the
    // same length: writing at offset 0 covers the old one completely, with no digits left over and
    // no need to truncate.
    int n = std::snprintf(buf, sizeof buf, "%020llu\n", (unsigned long long)generation);
    if (::pwrite(fd, buf, size_t(n), 0) != n) return Result::fromErrno(errno ? errno : EIO, path);
    return Result::success();
}

// Readers share the lock and writers hold it alone, so a reader never sees the counter and the
// hive out of step. A reader does not create the lock file: a hive nobody has written needs none.
Result lockHive(const HivePaths& p, bool exclusive, HiveLock& lock) {
    int fd;
    if (exclusive) {
        // Opened for reading and writing because storeHive later writes the new counter through
        // this same descriptor. The first write on a machine finds no directory, so it is made and
        // the open tried once more.
        fd = ::open(p.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 && errno == ENOENT) {
            Result r = makeDirectories(p.dir, 0755);
            if (!r.ok()) return r;
            fd = ::open(p.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        if (fd < 0) return Result::fromErrno(errno, p.lock);
    } else {
        fd = ::open(p.lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Success without a lock: loadHive then normally finds no hive file either and
            // supplies the fresh one. Should a first writer come in between, the rename still lets
            // this reader see only a complete file.
            if (errno == ENOENT || errno == ENOTDIR) return Result::success();
            return Result::fromErrno(errno, p.lock);
        }
    }
    lock.fd.reset(fd);
    while (::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0)
        if (errno != EINTR) return Result::fromErrno(errno, p.lock);
    // Read only after the lock is held; a number read earlier could be out of date by the time a
    // waiting caller gets its turn.
    lock.generation = readGeneration(fd);
    return Result::success();
}

// What a cached tree is compared by. With exists false the file was missing, and only the
// generation tells one such state from another. The mode takes no part in the comparison; it is
// carried along so that storeHive can give it to the replacement file.
struct FileIdentity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    uint64_t generation = kNoLockFile;
    mode_t mode = 0644;

    bool operator==(const FileIdentity& o) const {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtimeSec == o.mtimeSec &&
               mtimeNsec == o.mtimeNsec && generation == o.generation;
    }
};

FileIdentity identityOf(const struct stat& st, uint64_t generation) {
    FileIdentity id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.generation = generation;
    // Drops the file type bits and keeps the permission bits, which is the form fchmod takes.
    id.mode = st.st_mode & 07777;
    return id;
}

// The parsed hive of one root, kept while its file stays the same.
struct CachedHive {
    std::string file;  // empty when nothing valid is cached
    FileIdentity identity;
    Key root;
};

// Guards gCache. The file lock alone would not do, as two threads reading the same hive share it
// and could both refill the same slot.
std::mutex gRegistryMutex;
CachedHive gCache[kRootCount];

// Reads until the end of the file whatever size fstat reported, and starts again after an
// interrupted read. On failure text may hold a part of the file.
Result readWhole(int fd, const std::string& path, std::string& text) {
    char buf[65536];
    text.clear();
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result::fromErrno(errno, path);
        }
        if (n == 0) return Result::success();
        text.append(buf, size_t(n));
    }
}

// Brings cache in line with the hive file, parsing only when the path or identity differs. A
// missing file is not an error: the cache gets the fresh hive, which reaches the disk only with
// the first change.
Result loadHive(const RootInfo& info, const HivePaths& p, uint64_t generation, CachedHive& cache) {
    Descriptor fd(::open(p.file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT && errno != ENOTDIR) return Result::fromErrno(errno, p.file);
        FileIdentity missing;
        missing.generation = generation;
        if (cache.file == p.file && cache.identity == missing) return Result::success();
        cache.root = freshHive(info.root);
        cache.identity = missing;
        cache.file = p.file;
        return Result::success();
    }
    struct stat st;
    // Asks the open descriptor rather than the path, so the identity belongs to the very file
    // whose bytes are read below.
    if (::fstat(fd.get(), &st) != 0) return Result::fromErrno(errno, p.file);
    FileIdentity id = identityOf(st, generation);
    if (cache.file == p.file && cache.identity == id) return Result::success();

    // Marks the cache invalid before its tree is touched. If reading or parsing fails, the empty
    // name makes the next call load again instead of using a half-filled tree; the name is set
    // only once everything has succeeded.
    cache.file.clear();
    std::string text;
    text.reserve(size_t(st.st_size));
    Result r = readWhole(fd.get(), p.file, text);
    if (!r.ok()) return r;
    r = registry::parseHive(text, info.name, p.file, cache.root);
    if (!r.ok()) return r;
    cache.identity = id;
    cache.file = p.file;
    return Result::success();
}

// Begins with the stem because the hives share one directory but have separate locks: cleaning up
// under one hive's lock must not take away a file that a writer of another hive is still filling.
std::string replacementPrefix(const RootInfo& info) { return std::string(info.fileStem) + ".txt."; }

// Removes what writers that died left of their new hives. Called with the hive's exclusive lock
// held, when no other writer of the hive can be at work.
void removeStaleReplacements(const RootInfo& info, const HivePaths& p) {
    DIR* d = ::opendir(p.dir.c_str());
    if (d == nullptr) return;
    std::string prefix = replacementPrefix(info);
    std::vector<std::string> stale;
    // The names are gathered first and the files removed after the directory is closed, since what
    // readdir returns for a directory changed during the scan is not defined. A file that cannot
    // be removed is left for the next write.
    while (struct dirent* e = ::readdir(d))
        if (isReplacementName(e->d_name, prefix)) stale.push_back(p.dir + "/" + e->d_name);
    ::closedir(d);
    for (const std::string& path : stale) ::unlink(path.c_str());
}

// Replaces the hive file: a complete new file beside it, flushed to the disk, then renamed over
// it, so that readers and a crash see the old hive or the new one and never a part.
Result storeHive(const RootInfo& info, const HivePaths& p, HiveLock& lock, CachedHive& cache) {
    // A change rarely makes the hive much longer than its file: room for that and a little more.
    const size_t was = cache.identity.exists ? static_cast<size_t>(cache.identity.size) : 0;
    // For a file of 8000 bytes this asks for 8000 + 1000 + 1024 = 10024; a hive without a file
    // starts from 1024.
    std::string text = registry::formatHive(cache.root, info.name, was + was / 8 + 1024);
    // Runs with gRegistryMutex and the exclusive file lock held, so nothing reached from here may
    // come back into withHive.
    beforeChange("hive", p.file);
    removeStaleReplacements(info, p);
    ReplacementFile replacement;
    Result r = replacement.create(p.dir, replacementPrefix(info));
    if (r.ok()) r = replacement.write(text, p.file);
    // The new file takes over the mode of the one it replaces, which the rename would otherwise
    // lose; a first hive gets 0644.
    if (r.ok() && ::fchmod(replacement.descriptor(), cache.identity.exists ? cache.identity.mode : 0644) != 0)
        r = Result::fromErrno(errno, p.file);
    if (r.ok()) r = replacement.flush(p.file);
    struct stat st;
    // Taken after the last write and before the rename, which keeps device, inode, size and
    // modification time. The identity built from it therefore matches what loadHive will see, and
    // this process need not parse its own change again.
    if (r.ok() && ::fstat(replacement.descriptor(), &st) != 0) r = Result::fromErrno(errno, p.file);
    // The counter moves before the rename: a crash in between costs a reader one needless
    // reload, while the other order could leave a changed hive under an old counter.
    uint64_t generation = (lock.generation == kNoLockFile ? 0 : lock.generation) + 1;
    if (r.ok()) r = writeGeneration(lock.fd.get(), generation, p.lock);
    if (r.ok()) r = replacement.commit(p.file, p.file);
    if (!r.ok()) return r;
    // Reached only after the rename. If the rename failed, the counter in the lock file has moved
    // all the same, which costs other processes one reload of the unchanged hive.
    lock.generation = generation;
    cache.identity = identityOf(st, generation);
    return Result::success();
}

// Runs body on the root's hive under the registry's locks. A body that changes the hive sets
// changed (and changes nothing when it fails); the hive is then written before the locks go.
template <class Body>
Result withHive(RegRoot root, bool write, Body&& body) {
    const RootInfo* info = rootInfo(root);
    if (!info) return Result::error(kErrorInvalidHandle);
    // The mutex is not recursive: a body must not call a RegKey method that leads back here. It is
    // taken before the file lock, and both are held until the function returns, storing included.
    std::lock_guard<std::mutex> guard(gRegistryMutex);
    HivePaths p = hivePaths(*info);
    HiveLock lock;
    Result r = lockHive(p, write, lock);
    if (!r.ok()) return r;
    CachedHive& cache = gCache[info - kRoots];
    r = loadHive(*info, p, lock.generation, cache);
    if (!r.ok()) return r;
    bool changed = false;
    r = body(cache.root, changed);
    if (!r.ok() || !changed) return r;
    r = storeHive(*info, p, lock, cache);
    // The cached hive holds the change that did not reach the file: the next call reads the
    // file again, so nobody sees the change, and no later write saves it.
    if (!r.ok()) cache.file.clear();
    return r;
}

// Follows the first count names and gives null as soon as one is missing. A count of 0 gives the
// hive's root itself, so a base that is a root key is always found.
Key* findKey(Key& hive, const std::vector<std::string>& parts, size_t count) {
    Key* key = &hive;
    for (size_t i = 0; i < count && key; ++i) key = key->findSubKey(parts[i]);
    return key;
}

Key* findKey(Key& hive, const std::vector<std::string>& parts) { return findKey(hive, parts, parts.size()); }

// Runs body on the handle's key (at parts) in its hive once the handle is seen to have the
// access needed; a key that has been deleted meanwhile is kErrorKeyDeleted.
template <class Body>
Result withKey(const RegKey& handle, const std::vector<std::string>& parts, uint32_t needed, bool write, Body&& body) {
    // Checked before any lock is taken, so a refused call touches no file. One bit shared with
    // needed is enough to pass.
    if (!(handle.access() & needed)) return Result::error(kErrorAccessDenied, handle.fullName());
    return withHive(handle.root(), write, [&](Key& hive, bool& changed) {
        // The key is looked up by its names on each call. A handle whose key was deleted and then
        // created again under the same path thus works again, on the new key.
        Key* key = findKey(hive, parts);
        if (!key) return Result::error(kErrorKeyDeleted, handle.fullName());
        return body(*key, changed);
    });
}

// An empty name passes; it is the name of a key's default value in the Windows registry.
Result checkValueName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos || registry::characterCount(name) > kRegMaxValueNameLength)
        return Result::error(kErrorInvalidParameter, "registry value name");
    return Result::success();
}

// Appends the key names of a sub-key path; one trailing backslash is allowed.
Result appendSubKeyPath(std::string_view subKey, std::vector<std::string>& parts) {
    if (subKey.empty()) return Result::success();
    std::string_view rest = subKey;
    if (rest.back() == '\\') rest.remove_suffix(1);
    if (rest.empty()) return Result::error(kErrorBadPathname, subKey);
    for (;;) {
        size_t slash = rest.find('\\');
        std::string_view name = rest.substr(0, slash);
        if (name.empty()) return Result::error(kErrorBadPathname, subKey);
        if (name.find('\0') != std::string_view::npos || registry::characterCount(name) > kRegMaxKeyNameLength)
            return Result::error(kErrorInvalidParameter, subKey);
        parts.emplace_back(name);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (parts.size() > kRegMaxKeyDepth) return Result::error(kErrorInvalidParameter, subKey);
    return Result::success();
}

// The 32-bit view keeps its own HKLM\SOFTWARE below HKLM\SOFTWARE\Wow6432Node. The view is
// chosen where a path passes through HKLM\SOFTWARE; a base key deeper than that already lies in
// one view, and keys below it stay there.
Result applyView(RegRoot root, uint32_t flags, size_t baseDepth, std::vector<std::string>& parts) {
    if ((flags & kViewFlags) == kViewFlags) return Result::error(kErrorInvalidParameter, "registry view");
    // With the 32-bit flag, SOFTWARE\App becomes SOFTWARE\Wow6432Node\App, whether the base is the
    // root or SOFTWARE itself. The new name goes in at index 1 and the base is at most one name
    // deep, so the first baseDepth names still spell the base key, as open and create rely on. A
    // path that already names Wow6432Node is left alone, so the node is never inserted twice.
    if (!(flags & kKeyWow64_32Key) || root != RegRoot::LocalMachine || baseDepth > 1 || parts.empty())
        return Result::success();
    if (!equalsNoCase(parts[0], "SOFTWARE")) return Result::success();
    if (parts.size() >= 2 && equalsNoCase(parts[1], "Wow6432Node")) return Result::success();
    parts.insert(parts.begin() + 1, "Wow6432Node");
    if (parts.size() > kRegMaxKeyDepth) return Result::error(kErrorInvalidParameter, "registry key path");
    return Result::success();
}

std::string joinPath(RegRoot root, const std::vector<std::string>& parts) {
    const RootInfo* info = rootInfo(root);
    std::string s = info ? info->name : "?";
    for (const std::string& p : parts) s.append("\\").append(p);
    return s;
}

// The lowest byte comes first whatever the byte order of the host: 0x01020304 with width 4 gives
// 04 03 02 01.
std::string littleEndianBytes(uint64_t value, size_t width) {
    std::string data(width, '\0');
    for (size_t i = 0; i < width; ++i) data[i] = char((value >> (8 * i)) & 0xFF);
    return data;
}

std::string valueDetail(const RegKey& key, std::string_view name) {
    std::string s = key.fullName();
    s += ", value \"";
    s.append(name);
    s += '"';
    return s;
}

using FaultHook = ReplaceableHook<RegistryFaultHook>;

// An error from the hook becomes the result of the call that asked. Callers ask before withHive,
// so the hook runs without the registry's locks and a refusal leaves the hive untouched.
Result askFaultHook(const std::string& keyName) {
    if (RegistryFaultHook hook = FaultHook::instance().get()) return hook(keyName);
    return Result::success();
}

}  // namespace

const char* regRootName(RegRoot root) {
    const RootInfo* info = rootInfo(root);
    return info ? info->name : "";
}

RegKey::RegKey(RegRoot root) : root_(root), access_(kKeyAllAccess) {
    valid_ = rootInfo(root) != nullptr;
    predefined_ = valid_;
}

// The names below the root, without the root's own name; a root key gives an empty string. Testing
// s for emptiness is enough to place the separators because appendSubKeyPath lets no empty name
// into parts_.
std::string RegKey::path() const {
    std::string s;
    for (const std::string& p : parts_) {
        if (!s.empty()) s += '\\';
        s += p;
    }
    return s;
}

std::string RegKey::fullName() const { return joinPath(root_, parts_); }

void RegKey::close() { *this = RegKey(); }

// Fills in root, names and access without looking at the hive; whether the key exists is for open
// and create to settle.
Result RegKey::locateBelow(const RegKey& base, std::string_view subKey, uint32_t access) {
    if (!base.valid_) return Result::error(kErrorInvalidHandle, "registry key");
    root_ = base.root_;
    parts_ = base.parts_;
    // The view flags choose a path and are not rights. Once applyView has worked the choice into
    // parts_, the handle has no more use for them.
    access_ = access & ~kViewFlags;
    Result r = appendSubKeyPath(subKey, parts_);
    if (r.ok()) r = applyView(root_, access, base.parts_.size(), parts_);
    return r;
}

// Last step of open and create: this handle becomes the new key, or is closed on failure, so it
// never goes on naming its former key. As the new key is built apart, base may be this same handle
// and stays readable until here.
Result RegKey::adopt(RegKey& key, Result r) {
    if (!r.ok()) {
        close();
        return r;
    }
    key.valid_ = true;
    *this = std::move(key);
    return r;
}

Result RegKey::open(const RegKey& base, std::string_view subKey, uint32_t access) {
    RegKey key;
    Result r = key.locateBelow(base, subKey, access);
    if (r.ok()) {
        size_t baseDepth = base.parts_.size();
        bool baseIsRoot = base.isPredefined();
        r = withHive(key.root_, false, [&](Key& hive, bool&) {
            // Tells a base key that has been deleted from a sub-key that never existed; the second
            // search alone would report both as not found.
            if (!baseIsRoot && !findKey(hive, key.parts_, baseDepth))
                return Result::error(kErrorKeyDeleted, base.fullName());
            if (!findKey(hive, key.parts_)) return Result::error(kErrorFileNotFound, key.fullName());
            return Result::success();
        });
    }
    return adopt(key, std::move(r));
}

Result RegKey::create(const RegKey& base, std::string_view subKey, uint32_t access, bool* created) {
    if (created) *created = false;
    RegKey key;
    Result r = key.locateBelow(base, subKey, access);
    // An empty subKey names the base itself and creates nothing below it, so the right to create
    // is not asked for.
    if (r.ok() && !subKey.empty() && !(base.access_ & kKeyCreateSubKey))
        r = Result::error(kErrorAccessDenied, base.fullName());
    if (r.ok()) r = askFaultHook(key.fullName());
    if (r.ok()) {
        size_t baseDepth = base.parts_.size();
        r = withHive(key.root_, true, [&](Key& hive, bool& changed) {
            Key* k = findKey(hive, key.parts_, baseDepth);
            if (!k) return Result::error(kErrorKeyDeleted, base.fullName());
            bool made = false;
            // Below a newly made key each further name is new as well, so made tells after the
            // last step whether anything was added. If the whole path existed, changed stays false
            // and the hive file is not rewritten.
            for (size_t i = baseDepth; i < key.parts_.size(); ++i) k = k->addSubKey(key.parts_[i], &made);
            changed = made;
            if (created) *created = made;
            return Result::success();
        });
    }
    // The body sets created before the hive is stored; if storing fails, the key does not last and
    // the answer is taken back.
    if (!r.ok() && created) *created = false;
    return adopt(key, std::move(r));
}

// With data null it reports only type and size. With a buffer, size gives its capacity on entry
// and the value's length on return: a 12-byte value and a size of 4 give kErrorMoreData, size 12
// and an untouched buffer, though type is already filled in.
Result RegKey::queryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    if (data && !size) return Result::error(kErrorInvalidParameter, valueDetail(*this, name));
    return withKey(*this, parts_, kKeyQueryValue, false, [&](Key& key, bool&) {
        const Value* v = key.findValue(name);
        if (!v) return Result::error(kErrorFileNotFound, valueDetail(*this, name));
        uint32_t needed = uint32_t(v->data.size());
        if (type) *type = v->type;
        if (data) {
            if (*size < needed) {
                *size = needed;
                return Result::error(kErrorMoreData, valueDetail(*this, name));
            }
            std::memcpy(data, v->data.data(), needed);
        }
        if (size) *size = needed;
        return Result::success();
    });
}

Result RegKey::readValue(std::string_view name, RegValue& value) const {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    return withKey(*this, parts_, kKeyQueryValue, false, [&](Key& key, bool&) {
        const Value* v = key.findValue(name);
        if (!v) return Result::error(kErrorFileNotFound, valueDetail(*this, name));
        value.type = v->type;
        value.data = v->data;
        return Result::success();
    });
}

Result RegKey::setValue(std::string_view name, uint32_t type, std::string_view data) {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    Result r = checkValueName(name);
    if (!r.ok()) return r;
    if (data.size() > UINT32_MAX) return Result::error(kErrorInvalidParameter, valueDetail(*this, name));
    r = askFaultHook(fullName());
    if (!r.ok()) return r;
    return withKey(*this, parts_, kKeySetValue, true, [&](Key& key, bool& changed) {
        if (Value* v = key.findValue(name)) {
            // Setting a value to the type and bytes it already has counts as no change, which
            // spares rewriting the whole hive.
            changed = v->type != type || v->data != data;
            v->type = type;
            v->data.assign(data);
        } else {
            key.values.push_back(Value{std::string(name), type, std::string(data)});
            changed = true;
        }
        return Result::success();
    });
}

Result RegKey::deleteValue(std::string_view name) {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    return withKey(*this, parts_, kKeySetValue, true, [&](Key& key, bool& changed) {
        Value* v = key.findValue(name);
        if (!v) return Result::error(kErrorFileNotFound, valueDetail(*this, name));
        // findValue points into the values vector, so the distance from its first element is the
        // index to erase. The values after it move down by one.
        key.values.erase(key.values.begin() + (v - key.values.data()));
        changed = true;
        return Result::success();
    });
}

Result RegKey::enumSubKey(uint32_t index, std::string& name) const {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    return withKey(*this, parts_, kKeyEnumerateSubKeys, false, [&](Key& key, bool&) {
        if (index >= key.subKeys.size()) return Result::error(kErrorNoMoreItems);
        name = key.subKeys[index]->name;
        return Result::success();
    });
}

// Each call locks and looks afresh, so an index holds only while the key stays unchanged. After
// value 0 is deleted the former value 1 has index 0, and a caller deleting as it goes must ask for
// index 0 again rather than count up.
Result RegKey::enumValue(uint32_t index, std::string& name, RegValue* value) const {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    return withKey(*this, parts_, kKeyQueryValue, false, [&](Key& key, bool&) {
        if (index >= key.values.size()) return Result::error(kErrorNoMoreItems);
        const Value& v = key.values[index];
        name = v.name;
        if (value) {
            value->type = v.type;
            value->data = v.data;
        }
        return Result::success();
    });
}

Result RegKey::queryInfo(RegKeyInfo& info) const {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    return withKey(*this, parts_, kKeyQueryValue, false, [&](Key& key, bool&) {
        // Counts direct children only, not keys further down.
        info.subKeys = uint32_t(key.subKeys.size());
        info.values = uint32_t(key.values.size());
        return Result::success();
    });
}

Result RegKey::deleteSubKey(std::string_view subKey, uint32_t viewFlags) const {
    if (!valid_) return Result::error(kErrorInvalidHandle, "registry key");
    // Works on a copy, as the handle must go on naming its own key. The sub-key path adds at least
    // one name, so parts is never empty when its last name is split off below.
    std::vector<std::string> parts = parts_;
    Result r = subKey.empty() ? Result::error(kErrorInvalidParameter, fullName()) : appendSubKeyPath(subKey, parts);
    if (r.ok()) r = applyView(root_, viewFlags, parts_.size(), parts);
    if (!r.ok()) return r;
    bool isRoot = isPredefined();
    return withHive(root_, true, [&](Key& hive, bool& changed) {
        if (!isRoot && !findKey(hive, parts_)) return Result::error(kErrorKeyDeleted, fullName());
        Key* parent = findKey(hive, parts, parts.size() - 1);
        Key* leaf = parent ? parent->findSubKey(parts.back()) : nullptr;
        if (!leaf) return Result::error(kErrorFileNotFound, joinPath(root_, parts));
        // Only a key without sub-keys can go, so a tree has to be removed from its leaves upward;
        // the values of the key go with it.
        if (!leaf->subKeys.empty()) return Result::error(kErrorAccessDenied, joinPath(root_, parts) + " has subkeys");
        parent->removeSubKey(parts.back());
        changed = true;
        return Result::success();
    });
}

// The terminating zero is part of the stored data and counts in its size: "abc" gives 4 bytes.
std::string regStringData(std::string_view text) {
    std::string data(text);
    data += '\0';
    return data;
}

// Each item ends with a zero and one more closes the list: "a" and "bc" give a, 0, b, c, 0, 0,
// which is 6 bytes. An empty list gives a single zero.
std::string regMultiStringData(const std::vector<std::string>& items) {
    std::string data;
    for (const std::string& item : items) {
        data += item;
        data += '\0';
    }
    data += '\0';
    return data;
}

std::string regDwordData(uint32_t value) { return littleEndianBytes(value, 4); }

std::string regQwordData(uint64_t value) { return littleEndianBytes(value, 8); }

RegistryFaultHook setRegistryFaultHook(RegistryFaultHook hook) {
    return FaultHook::instance().replace(std::move(hook));
}

}  // namespace host
