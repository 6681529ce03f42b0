#include "host/PathMapping.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/Environment.h"
#include "host/posix/PathLookup.h"

namespace host {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The root in force; made once and never destroyed, so that threads still running while the
// process ends may map paths.
struct MachineRoot {
    std::mutex mutex;
    std::optional<std::string> root;  // none until set or first asked for

    static MachineRoot& instance() {
        static MachineRoot* state = new MachineRoot;
        return *state;
    }
};

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A relative root names a directory under the working directory of the moment it is read; it is
// made absolute then, so that the programs started later from elsewhere (the child uninstaller
// runs in the temporary directory) still work on the same machine.
std::string absoluteRoot(std::string root) {
    if (root.empty() || root[0] == '/') return root;
    std::error_code failed;
    const std::filesystem::path directory = std::filesystem::current_path(failed);
    if (failed || directory.empty()) return root;
    std::string_view relative = root;
    while (relative.substr(0, 2) == "./") relative.remove_prefix(2);
    std::string absolute = directory.string();
    if (absolute.back() != '/') absolute += '/';
    absolute.append(relative);
    return absolute;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr std::string_view kDrivePrefix = "drive_";

// The folder below the machine's root that holds a drive: "drive_" and the lower-case letter.
std::string_view driveFolder(char letter) {
    static const std::array<std::string, 26> folders = [] {
        std::array<std::string, 26> names;
        for (size_t i = 0; i < names.size(); ++i) names[i] = std::string(kDrivePrefix) + char('a' + i);
        return names;
    }();
    return folders[size_t(lowerAscii(letter) - 'a')];
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Counted first, so that the list takes one allocation of the size it needs: with sanitizers a
// path's mapping paid for every byte of memory it took, in pages touched for the first time.
size_t countComponents(std::string_view path) {
    size_t count = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (!isSeparator(path[i]) && (i == 0 || isSeparator(path[i - 1]))) ++count;
    return count;
}

// The components of the path, and room for one more (the drive's folder).
std::vector<std::string_view> splitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    parts.reserve(countComponents(path) + 1);
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSeparator(path[i])) ++i;
        size_t start = i;
        while (i < path.size() && !isSeparator(path[i])) ++i;
        if (i > start) parts.push_back(path.substr(start, i - start));
    }
    return parts;
}

// Resolves "." and ".." lexically, in place; ".." never climbs above the first component, so
// a drive path cannot leave its drive.
std::vector<std::string_view> resolveDots(std::vector<std::string_view> parts) {
    size_t kept = 0;
    for (std::string_view p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            if (kept > 0) --kept;
            continue;
        }
        parts[kept++] = p;
    }
    parts.resize(kept);
    return parts;
}

// Whether a separator goes between the text so far and the next component.
bool needsSeparator(std::string_view joined) { return !joined.empty() && joined.back() != '/'; }

std::string joinPlain(std::string_view base, const std::vector<std::string_view>& parts) {
    size_t size = base.size();
    for (std::string_view p : parts) size += p.size() + 1;
    std::string joined;
    joined.reserve(size);
    joined.append(base);
    for (std::string_view p : parts) {
        if (needsSeparator(joined)) joined += '/';
        joined.append(p);
    }
    return joined;
}

struct SplitPath {
    std::string base;  // never folded: the machine's root, the UNC folder, "/" or "" (relative)
    std::vector<std::string_view> parts;
};

SplitPath splitEnginePath(std::string_view path) {
    SplitPath out;
    // Win32 file namespace prefix: "\\?\C:\x" is "C:\x", and "\\?\UNC\srv\share" is "\\srv\share".
    bool uncPrefix = false;
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '?' &&
        isSeparator(path[3])) {
        path.remove_prefix(4);
        if (path.size() >= 4 && equalsNoCase(path.substr(0, 3), "UNC") && isSeparator(path[3])) {
            path.remove_prefix(3);
            uncPrefix = true;
        }
    }
    if (uncPrefix) {
        out.base = machineRoot() + "/unc";
        out.parts = resolveDots(splitComponents(path));
        return out;
    }

    if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) {
        // The drive's folder is a component like the others, so that one spelled in other case
        // on disk is found, but ".." never climbs out of it.
        out.base = machineRoot();
        out.parts = resolveDots(splitComponents(path.substr(2)));
        out.parts.insert(out.parts.begin(), driveFolder(path[0]));
        return out;
    }
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // A UNC path \\server\share\... lives below the machine's "unc" folder.
        out.base = machineRoot() + "/unc";
        out.parts = resolveDots(splitComponents(path));
        return out;
    }
    if (!path.empty() && isSeparator(path[0])) out.base = "/";
    out.parts = splitComponents(path);
    return out;
}

std::string lowerAsciiCopy(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = lowerAscii(c);
    return lower;
}

// Finds the entry of dir whose name equals name without regard to case; the smallest in
// byte order when several do, so the choice does not depend on the directory's order.
bool listNoCase(const std::string& dir, std::string_view name, std::string& found) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool any = false;
    while (struct dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        if (!equalsNoCase(n, name)) continue;
        if (!any || n < found) found.assign(n);
        any = true;
    }
    ::closedir(d);
    return any;
}

// The listings of the directories that the lookups of a CaseLookupScope have asked: each name
// in lower case and the entry it finds (the smallest in byte order, as listNoCase chooses), or
// the spelling in which a lookup found it missing, which its caller is about to make.
struct LookupCache {
    struct Entry {
        std::string name;
        bool listed = false;
    };
    using Names = std::unordered_map<std::string, Entry>;
    std::mutex mutex;
    int32_t scopes = 0;
    std::unordered_map<std::string, Names> directories;

    static LookupCache& instance() {
        static LookupCache* state = new LookupCache;
        return *state;
    }

    static Names listing(const std::string& dir) {
        Names names;
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        if (!d) return names;
        while (struct dirent* e = ::readdir(d)) {
            std::string_view n(e->d_name);
            if (n == "." || n == "..") continue;
            auto [at, added] = names.emplace(lowerAsciiCopy(n), Entry{std::string(n), true});
            if (!added && n < at->second.name) at->second.name.assign(n);
        }
        ::closedir(d);
        return names;
    }
};

bool findNoCase(const std::string& dir, std::string_view name, std::string& found) {
    LookupCache& cache = LookupCache::instance();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.scopes == 0) return listNoCase(dir, name, found);
    auto listed = cache.directories.find(dir);
    if (listed == cache.directories.end()) listed = cache.directories.emplace(dir, LookupCache::listing(dir)).first;
    const std::string lower = lowerAsciiCopy(name);
    auto entry = listed->second.find(lower);
    if (entry != listed->second.end()) {
        if (exists(joinPlain(dir, {std::string_view(entry->second.name)}))) {
            found = entry->second.name;
            return true;
        }
        // Asked again as it was found missing: still to be made.
        if (!entry->second.listed && entry->second.name == name) return false;
        // Gone since, or perhaps made in another spelling: the directory is read anew.
        listed->second = LookupCache::listing(dir);
        entry = listed->second.find(lower);
        if (entry != listed->second.end()) {
            found = entry->second.name;
            return true;
        }
    }
    // A name that is missing is what its caller is about to make as spelled: a later lookup in
    // other case finds it there.
    listed->second[lower] = LookupCache::Entry{std::string(name), false};
    return false;
}

// Whether the first length bytes of path name an entry, asked without a copy of them.
bool prefixExists(std::string& path, size_t length) {
    if (length == path.size()) return exists(path);
    const char kept = path[length];
    path[length] = '\0';
    struct stat st;
    const bool found = ::lstat(path.c_str(), &st) == 0;
    path[length] = kept;
    return found;
}

// Applies the case-insensitive lookup to each component of mapped (base and the parts joined)
// whose exact spelling does not exist. Components after the first one that matches nothing are
// kept as given, and missing tells that one did. The caller has found the whole path missing as
// spelled, so it is not asked again. A name found in other case has the length of the one
// asked, so each is put in place of its component and every component keeps its offset.
std::string foldCase(std::string mapped, std::string_view base, const std::vector<std::string_view>& parts,
                     bool& missing) {
    // ends[k]: the length of base and the first k components joined.
    std::vector<size_t> ends;
    ends.reserve(parts.size() + 1);
    ends.push_back(base.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        const size_t at = ends.back() + (needsSeparator(std::string_view(mapped).substr(0, ends.back())) ? 1 : 0);
        ends.push_back(at + parts[k].size());
    }
    // Start from the longest prefix that exists as spelled.
    size_t start = parts.size();
    while (start > 0) {
        const size_t length = ends[start - 1];
        if (length == 0 || prefixExists(mapped, length)) break;
        --start;
    }
    size_t i = start == 0 ? 0 : start - 1;
    std::string found;
    for (; i < parts.size(); ++i) {
        if (i + 1 < parts.size() && prefixExists(mapped, ends[i + 1])) continue;
        if (!findNoCase(mapped.substr(0, ends[i]), parts[i], found)) break;
        mapped.replace(ends[i + 1] - parts[i].size(), parts[i].size(), found);
    }
    missing = i < parts.size();
    return mapped;
}

}  // namespace

CaseLookupScope::CaseLookupScope() {
    LookupCache& cache = LookupCache::instance();
    std::lock_guard<std::mutex> lock(cache.mutex);
    ++cache.scopes;
}

CaseLookupScope::~CaseLookupScope() {
    LookupCache& cache = LookupCache::instance();
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (--cache.scopes == 0) cache.directories.clear();
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string machineRootFromEnvironment() {
    std::string root;
    if (std::optional<std::string> r = getEnv(kMachineRootVariable); r && !r->empty()) {
        root = *r;
    } else if (std::optional<std::string> x = getEnv("XDG_DATA_HOME"); x && !x->empty()) {
        root = *x + "/ostra-host";
    } else {
        std::optional<std::string> home = getEnv("HOME");
        root = (home && !home->empty() ? *home : std::string("/")) + "/.local/share/ostra-host";
    }
    return withoutTrailingSlashes(absoluteRoot(std::move(root)));
}

std::string machineRoot() {
    MachineRoot& state = MachineRoot::instance();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.root) state.root = machineRootFromEnvironment();
    return *state.root;
}

std::string setMachineRoot(std::string root) {
    std::string next =
        root.empty() ? machineRootFromEnvironment() : withoutTrailingSlashes(absoluteRoot(std::move(root)));
    MachineRoot& state = MachineRoot::instance();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::string previous = state.root ? *state.root : machineRootFromEnvironment();
    state.root = std::move(next);
    return previous;
}

Result checkMachineRoot() {
    const std::string root = machineRoot();
    struct stat status;
    if (::stat(root.c_str(), &status) == 0 ? !S_ISDIR(status.st_mode) : errno == ENOTDIR)
        return Result::error(kErrorDirectory, root);
    return Result::success();
}

Result checkPathName(std::string_view enginePath) {
    size_t zero = enginePath.find('\0');
    if (zero == std::string_view::npos) return Result::success();
    std::string detail(enginePath.substr(0, zero));
    detail += " (followed by a zero byte)";
    return Result::error(kErrorInvalidName, detail);
}

std::string lexicalNativePath(std::string_view enginePath) {
    if (!checkPathName(enginePath).ok()) return {};
    SplitPath sp = splitEnginePath(enginePath);
    return joinPlain(sp.base, sp.parts);
}

std::string nativePath(std::string_view enginePath) {
    bool missing = false;
    return nativePathOf(enginePath, missing);
}

std::string nativePathOf(std::string_view enginePath, bool& missing) {
    missing = false;
    if (!checkPathName(enginePath).ok()) return {};
    SplitPath sp = splitEnginePath(enginePath);
    std::string mapped = joinPlain(sp.base, sp.parts);
    if (mapped.empty() || exists(mapped)) return mapped;
    return foldCase(std::move(mapped), sp.base, sp.parts, missing);
}

std::string enginePathOf(std::string_view native) {
    if (native.empty() || native[0] != '/') return std::string(native);
    const std::string rootPath = machineRoot();
    const std::vector<std::string_view> root = resolveDots(splitComponents(rootPath));
    const std::vector<std::string_view> parts = resolveDots(splitComponents(native));
    if (parts.size() <= root.size() || !std::equal(root.begin(), root.end(), parts.begin()))
        return std::string(native);
    const std::string_view drive = parts[root.size()];
    if (drive.size() != kDrivePrefix.size() + 1 || !equalsNoCase(drive.substr(0, kDrivePrefix.size()), kDrivePrefix) ||
        !isLetter(drive.back()))
        return std::string(native);
    std::string engine;
    engine += char(lowerAscii(drive.back()) - 'a' + 'A');
    engine += ":\\";
    for (size_t i = root.size() + 1; i < parts.size(); ++i) {
        if (i > root.size() + 1) engine += '\\';
        engine.append(parts[i]);
    }
    return engine;
}

bool matchesWildcard(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Iterative glob with backtracking to the last '*'.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace host
