// The directory walks of InstallerFileUtils: empty-directory chains and deletion by pattern.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/DirectoryHandle.h"
#include "host/Environment.h"
#include "host/File.h"
#include "host/KnownFolders.h"
#include "host/PathMapping.h"
#include "host/TemporaryFiles.h"
#include "support/strings/CString.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace InstallerFileUtils {

namespace {

constexpr uint32_t kAttributeSystem = 0x4;
constexpr uint32_t kAttributeDevice = 0x40;
// What a plain directory may carry: exactly the directory bit of these. A link is not plain, so
// a chain never reaches through one.
constexpr uint32_t kPlainDirectoryMask = host::kAttributeReadOnly | host::kAttributeHidden | kAttributeSystem |
                                         host::kAttributeDirectory | kAttributeDevice | host::kAttributeReparsePoint;

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string nativeParent(const std::string& native) {
    size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isPlainDirectory(const host::FileInfo& info) {
    return (info.attributes & kPlainDirectoryMask) == host::kAttributeDirectory;
}

// Whether the directory is plain and holds nothing, or nothing but the plain directory child.
bool holdsOnly(const std::string& directory, const std::string* child) {
    host::FileInfo info;
    if (!host::getFileInfo(directory, info).ok() || !isPlainDirectory(info)) return false;
    std::vector<host::DirectoryEntry> entries;
    if (!host::listDirectory(directory, "*", entries).ok()) return false;
    if (child == nullptr) return entries.empty();
    return entries.size() == 1 && host::equalsNoCase(entries[0].name, *child) && isPlainDirectory(entries[0].info);
}

// The levels of the empty chain, from the directory itself upwards.
std::vector<std::string> emptyChain(const char* directory) {
    std::vector<std::string> chain;
    if (directory == nullptr || *directory == '\0') return chain;
    if (std::strlen(directory) > static_cast<size_t>(kMaxPathCharacters)) return chain;
    String normal;
    normalizePath(normal, directory);
    if (normal.c_str() == nullptr) return chain;
    std::string current(normal.c_str());
    while (current.size() > 1 && current.back() == '\\') current.pop_back();

    const ProtectedFolders stops;
    std::string child;
    for (;;) {
        if (stops.contains(current.c_str()) || !holdsOnly(current, chain.empty() ? nullptr : &child)) break;
        const size_t separator = current.find_last_of('\\');
        if (separator == std::string::npos) break;
        chain.push_back(current);
        child = current.substr(separator + 1);
        current.resize(separator);
    }
    return chain;
}

bool isEmpty(const host::DirectoryHandle& directory) {
    std::vector<host::DirectoryEntry> entries;
    return directory.list("*", entries).ok() && entries.empty();
}

// The walk holds every directory open and names its entries relative to it, so that what it
// found to be a directory is the directory it enters: one swapped for a link meanwhile is
// refused, and nothing the link points to is touched.
int32_t deleteMatchingBelow(const host::DirectoryHandle& directory, const char* pattern, bool removeEmpty) {
    int32_t handled = 0;
    std::vector<host::DirectoryEntry> entries;
    (void)directory.list("*", entries);
    for (const host::DirectoryEntry& entry : entries) {
        // A link to a directory is not entered: what it points to is not this tree's.
        if (!entry.info.isDirectory() || (entry.info.attributes & host::kAttributeReparsePoint) != 0) continue;
        host::DirectoryHandle child;
        if (!directory.openChild(entry.name, child).ok()) continue;
        handled += deleteMatchingBelow(child, pattern, removeEmpty);
        if (removeEmpty && isEmpty(child)) (void)directory.removeDirectory(entry.name);
    }

    std::vector<host::DirectoryEntry> matches;
    (void)directory.list(pattern, matches);
    for (const host::DirectoryEntry& match : matches) {
        // A matching directory is counted but stays: the removal takes files (and links) only.
        (void)directory.deleteFile(match.name);
        ++handled;
    }
    return handled;
}

}  // namespace

// The places, gathered once for an object from the machine's root and well-known folders as they
// are now.
struct ProtectedFolders::Places {
    Places() : root_(host::machineRoot()) {
        // An installation puts its directories into the machine's folders, never the other way
        // round, so a chain stops below every one of them, whether it exists yet or not.
        for (const std::string& folder : host::knownFolderPaths())
            folders_.push_back(withoutTrailingSlashes(host::nativePath(folder)));
        if (std::optional<std::string> profile = host::machineVariable("USERPROFILE"))
            users_ = nativeParent(withoutTrailingSlashes(host::nativePath(*profile)));
        folders_.push_back(withoutTrailingSlashes(host::temporaryDirectory()));
        if (std::optional<std::string> home = host::getEnv("HOME"); home && !home->empty())
            folders_.push_back(withoutTrailingSlashes(*home));
    }

    bool contains(const std::string& enginePath) const {
        if (enginePath.empty() || enginePath == "\\") return true;
        const std::string native = withoutTrailingSlashes(host::nativePath(enginePath));
        if (native.empty() || native == "/") return true;
        const std::string parent = nativeParent(native);
        // A folder directly below the file system's root (/opt, /home), the machine's root, what
        // holds it, its own folders (the drives among them) and every server and share.
        if (parent == "/" || host::equalsNoCase(native, root_) || startsWith(root_, native + "/")) return true;
        if (host::equalsNoCase(parent, root_)) return true;
        const std::string unc = root_ + "/unc/";
        if (startsWith(native, unc) && std::count(native.begin() + unc.size(), native.end(), '/') <= 1) return true;
        if (!users_.empty() && (host::equalsNoCase(native, users_) || host::equalsNoCase(parent, users_))) return true;
        for (const std::string& folder : folders_)
            if (host::equalsNoCase(native, folder)) return true;
        return false;
    }

    std::string root_;
    std::string users_;  // the folder of the profiles: each one below it is a user's
    std::vector<std::string> folders_;
};

ProtectedFolders::ProtectedFolders() : places_(new Places()) {}

ProtectedFolders::~ProtectedFolders() = default;

bool ProtectedFolders::contains(const char* path) const {
    if (path == nullptr || *path == '\0') return true;
    String normal;
    normalizePath(normal, path);
    if (normal.c_str() == nullptr) return true;
    std::string current(normal.c_str());
    while (current.size() > 1 && current.back() == '\\') current.pop_back();
    return places_->contains(current);
}

bool isProtectedFolder(const char* path) { return ProtectedFolders().contains(path); }

int32_t findEmptyDirectoryChain(const char* directory, char* topmost, int32_t size) {
    if (directory == nullptr || topmost == nullptr) return 0;
    const std::vector<std::string> chain = emptyChain(directory);
    if (!chain.empty() && size > 0) copyBounded(topmost, chain.back().c_str(), size);
    return static_cast<int32_t>(chain.size());
}

int32_t removeEmptyDirectoryChain(const char* directory) {
    int32_t removed = 0;
    // A plain removal a level: one that has gained an entry since the chain was found fails and
    // keeps it, and the levels above stay too.
    for (const std::string& level : emptyChain(directory)) {
        if (!host::removeDirectory(level).ok()) break;
        ++removed;
    }
    return removed;
}

int32_t deleteMatchingRecursive(const char* directory, const char* pattern, bool removeEmpty) {
    if (directory == nullptr || pattern == nullptr) return -1;
    // The pattern names files in each directory; one with a separator would reach elsewhere.
    if (std::strpbrk(pattern, "\\/") != nullptr) return -1;
    host::DirectoryHandle top;
    if (!top.open(directory).ok()) return -1;
    const int32_t handled = deleteMatchingBelow(top, pattern, removeEmpty);
    if (removeEmpty && isEmpty(top)) (void)host::removeDirectory(directory);
    return handled;
}

}  // namespace InstallerFileUtils
