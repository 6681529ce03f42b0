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

// Resolves "." and ".." lexically, in place; false when a ".." would climb above the first
// component that may not be left (keep of them: a drive's folder), which names no place below it.
bool resolveDots(std::vector<std::string_view>& parts, size_t keep = 0) {
    size_t kept = 0;
    for (std::string_view p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            if (kept <= keep) return false;
            --kept;
            continue;
        }
        parts[kept++] = p;
    }
    parts.resize(kept);
    return true;
}

// The same for a native path, where ".." at "/" stays at "/", as the system takes it.
std::vector<std::string_view> resolvedNative(std::vector<std::string_view> parts) {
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
    std::string base;  // never folded: the machine's root, or "/" for one of the host's places
    std::vector<std::string_view> parts;
};

// The longest engine path and the longest name in it that the host takes, as Windows takes
// them (a "\\?\" path of 32767 characters, a name of 255).
constexpr size_t kLongestPath = 32767;
constexpr size_t kLongestName = 255;

// The path as a refusal shows it: whole up to a length, else its start and "...".
std::string shownPath(std::string_view path) {
    constexpr size_t kShown = 200;
    if (path.size() <= kShown) return std::string(path);
    std::string shown(path.substr(0, kShown));
    shown += "...";
    return shown;
}

Result refusal(std::string_view path, const char* reason) {
    std::string detail = shownPath(path);
    detail += " (not a path of this machine: ";
    detail += reason;
    detail += ")";
    return Result::error(kErrorBadPathname, detail);
}

// Whether parts (a native absolute path's components, resolved) lie at or below place's.
bool liesIn(const std::vector<std::string_view>& parts, std::string_view place) {
    std::vector<std::string_view> own = resolvedNative(splitComponents(place));
    return !own.empty() && parts.size() >= own.size() && std::equal(own.begin(), own.end(), parts.begin());
}

bool isOneOfTheHostsPlaces(const std::vector<std::string_view>& parts) {
    if (liesIn(parts, machineRoot())) return true;
    const std::string temporary = hostTemporaryFolder();
    if (!temporary.empty() && liesIn(parts, temporary)) return true;
    const std::string joined = joinPlain("/", parts);
    return joined == runningProgramPath() || isAcceptedHostFile(joined);
}

// The one line between the machine's paths and the host's own (see resolvePath).
Result splitEnginePath(std::string_view path, SplitPath& out) {
    if (Result r = checkPathName(path); !r.ok()) return r;
    if (path.empty()) return Result::error(kErrorPathNotFound, "(an empty path)");
    if (path.size() > kLongestPath) {
        std::string detail = shownPath(path);
        detail += " (longer than " + std::to_string(kLongestPath) + " characters)";
        return Result::error(kErrorFilenameTooLong, detail);
    }
    const std::string_view given = path;
    // "\\?\" and "\\.\" only say how Windows is to read the rest, which must be a drive's path.
    const bool prefixed = path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
                          (path[2] == '?' || path[2] == '.') && isSeparator(path[3]);
    if (prefixed) path.remove_prefix(4);
    const bool drive = path.size() >= 2 && path[1] == ':' && isLetter(path[0]);
    if (prefixed && !drive) {
        if (path.size() >= 3 && equalsNoCase(path.substr(0, 3), "UNC") && (path.size() == 3 || isSeparator(path[3])))
            return refusal(given, "a network path");
        return refusal(given, "no drive follows its prefix");
    }
    if (!drive && path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return refusal(given, "a network path");
    if (!drive && (path.empty() || !isSeparator(path[0]))) return refusal(given, "it names no drive and no root");

    std::vector<std::string_view> parts = splitComponents(drive ? path.substr(2) : path);
    for (std::string_view p : parts) {
        if (p.size() <= kLongestName) continue;
        std::string detail = shownPath(given);
        detail += " (a name longer than " + std::to_string(kLongestName) + " characters)";
        return Result::error(kErrorFilenameTooLong, detail);
    }
    if (!drive) {
        // A rooted path: one of the host's own places as the host gave it, else the current
        // drive's, which is C: here as on a Windows machine started from it.
        std::vector<std::string_view> native = resolvedNative(parts);
        if (isOneOfTheHostsPlaces(native)) {
            out.base = "/";
            out.parts = std::move(native);
            return Result::success();
        }
    }
    // The drive's folder is a component like the others, so that one spelled in other case on
    // disk is found; every drive's current folder is its root, so "C:x" is "C:\x".
    std::string root = machineRoot();
    if (root.empty()) return Result::error(kErrorBadEnvironment, "no machine root: neither OSTRA_HOST_ROOT nor HOME is set");
    parts.insert(parts.begin(), driveFolder(drive ? path[0] : 'C'));
    if (!resolveDots(parts, 1)) {
        std::string reason = "it climbs above the root of drive ";
        reason += drive ? char(lowerAscii(path[0]) - 'a' + 'A') : 'C';
        reason += ":";
        return refusal(given, reason.c_str());
    }
    out.base = std::move(root);
    out.parts = std::move(parts);
    return Result::success();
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

// The files the host named itself beside its places (acceptHostFile), as native absolute paths.
struct AcceptedFiles {
    std::mutex mutex;
    std::vector<std::string> files;

    static AcceptedFiles& instance() {
        static AcceptedFiles* state = new AcceptedFiles;
        return *state;
    }
};

}  // namespace

bool isAcceptedHostFile(const std::string& native) {
    AcceptedFiles& accepted = AcceptedFiles::instance();
    std::lock_guard<std::mutex> lock(accepted.mutex);
    return std::find(accepted.files.begin(), accepted.files.end(), native) != accepted.files.end();
}

std::string acceptHostFile(std::string_view path) {
    if (path.empty() || !checkPathName(path).ok()) return std::string(path);
    // A drive's path is the machine's whoever names it.
    if (path.size() >= 2 && path[1] == ':' && isLetter(path[0])) return std::string(path);
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (separator(path[0]) && path.size() >= 2 && separator(path[1])) return std::string(path);
    // A backslash separates the machine's names; a name of the host's never holds one.
    if (path.find('\\') != std::string_view::npos) return std::string(path);
    std::string absolute = separator(path[0]) ? std::string(path) : absoluteRoot(std::string(path));
    if (absolute.empty() || !separator(absolute[0])) return std::string(path);
    std::string native = joinPlain("/", resolvedNative(splitComponents(absolute)));
    AcceptedFiles& accepted = AcceptedFiles::instance();
    std::lock_guard<std::mutex> lock(accepted.mutex);
    if (std::find(accepted.files.begin(), accepted.files.end(), native) == accepted.files.end())
        accepted.files.push_back(native);
    return native;
}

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
    } else if (std::optional<std::string> home = getEnv("HOME"); home && !home->empty()) {
        root = *home + "/.local/share/ostra-host";
    } else {
        return std::string();  // nothing names a machine: not one below "/" either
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
    if (root.empty()) return Result::error(kErrorBadEnvironment, "neither OSTRA_HOST_ROOT nor HOME is set");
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

Result resolvePathLexically(std::string_view path, std::string& native) {
    native.clear();
    SplitPath sp;
    if (Result r = splitEnginePath(path, sp); !r.ok()) return r;
    native = joinPlain(sp.base, sp.parts);
    return Result::success();
}

std::string lexicalNativePath(std::string_view enginePath) {
    std::string native;
    (void)resolvePathLexically(enginePath, native);
    return native;
}

Result resolvePath(std::string_view path, std::string& native) {
    bool missing = false;
    return resolvePathOf(path, native, missing);
}

std::string nativePath(std::string_view enginePath) {
    std::string native;
    (void)resolvePath(enginePath, native);
    return native;
}

Result resolvePathOf(std::string_view path, std::string& native, bool& missing) {
    missing = false;
    native.clear();
    SplitPath sp;
    if (Result r = splitEnginePath(path, sp); !r.ok()) return r;
    std::string mapped = joinPlain(sp.base, sp.parts);
    native = exists(mapped) ? std::move(mapped) : foldCase(std::move(mapped), sp.base, sp.parts, missing);
    return Result::success();
}

Result machinePathOf(std::string_view path, std::string& enginePath) {
    enginePath.clear();
    SplitPath sp;
    if (Result r = splitEnginePath(path, sp); !r.ok()) return r;
    if (sp.base == "/") {
        // One of the host's places: the machine's only where it is below a drive's folder.
        std::string engine = enginePathOf(joinPlain(sp.base, sp.parts));
        if (engine.size() < 3 || engine[1] != ':') return refusal(path, "a folder of the host's, outside the machine's drives");
        enginePath = std::move(engine);
        return Result::success();
    }
    const std::string_view drive = sp.parts.front();
    enginePath += char(lowerAscii(drive.back()) - 'a' + 'A');
    enginePath += ":\\";
    for (size_t i = 1; i < sp.parts.size(); ++i) {
        if (i > 1) enginePath += '\\';
        enginePath.append(sp.parts[i]);
    }
    return Result::success();
}

std::string machineDrives() {
    std::string letters = "c";
    const std::string root = machineRoot();
    if (DIR* d = root.empty() ? nullptr : ::opendir(root.c_str())) {
        while (struct dirent* e = ::readdir(d)) {
            const std::string_view n(e->d_name);
            if (n.size() != kDrivePrefix.size() + 1 || !equalsNoCase(n.substr(0, kDrivePrefix.size()), kDrivePrefix) ||
                !isLetter(n.back()))
                continue;
            struct stat st;
            const char letter = lowerAscii(n.back());
            if (letters.find(letter) == std::string::npos && ::stat((root + "/" + std::string(n)).c_str(), &st) == 0 &&
                S_ISDIR(st.st_mode))
                letters += letter;
        }
        ::closedir(d);
    }
    std::sort(letters.begin(), letters.end());
    std::string drives;
    for (char letter : letters) {
        if (!drives.empty()) drives += ", ";
        drives += char(letter - 'a' + 'A');
        drives += ":\\";
    }
    return drives;
}

std::string enginePathOf(std::string_view native) {
    if (native.empty() || native[0] != '/') return std::string(native);
    const std::string rootPath = machineRoot();
    const std::vector<std::string_view> root = resolvedNative(splitComponents(rootPath));
    const std::vector<std::string_view> parts = resolvedNative(splitComponents(native));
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
