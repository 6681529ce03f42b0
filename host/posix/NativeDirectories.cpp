/*
 * Describes, lists and makes native directories. readEntries takes the names from readEntryNames,
 * looks at each match with statEntry and turns the result into attributes with infoFromStat. The
 * listing functions work relative to an open descriptor and report failure through errno, while
 * makeDirectories takes a path and returns a Result.
 */
#include "host/posix/NativeDirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/PathMapping.h"
#include "host/posix/ChangeHook.h"

namespace host {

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

bool statEntry(int dirFd, const char* name, struct stat& st, bool& isLink) {
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    isLink = S_ISLNK(st.st_mode);
    if (isLink) {
        struct stat target;
        // When the target cannot be reached, st keeps the link's own data, which is not a
        // directory's.
        if (::fstatat(dirFd, name, &target, 0) == 0) st = target;
    }
    return true;
}

bool readEntryNames(int dirFd, std::vector<std::string>& names) {
    names.clear();
    // A description of its own ("." opened anew, not a duplicate, which would share the reading
    // position): every listing starts at the first entry, and dirFd is left as it was.
    int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // From here the stream owns listFd, and closedir closes it; only when fdopendir fails is it
    // closed by hand.
    DIR* d = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!d) {
        int err = errno;
        if (listFd >= 0) ::close(listFd);
        // close may change errno, which the caller reads.
        errno = err;
        return false;
    }
    while (struct dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return true;
}

bool readEntries(int dirFd, std::string_view pattern, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    std::vector<std::string> names;
    if (!readEntryNames(dirFd, names)) return false;
    for (std::string& name : names) {
        if (!matchesWildcard(name, pattern)) continue;
        struct stat st;
        bool isLink = false;
        if (!statEntry(dirFd, name.c_str(), st, isLink)) continue;  // removed meanwhile
        FileInfo info = infoFromStat(st, name, isLink);
        // The name is moved last, since the stat and the hidden check above still read it.
        entries.push_back({std::move(name), info});
    }
    // readdir promises no order; this one is by byte value, so capitals come before small letters.
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return true;
}

Result makeDirectories(const std::string& native, mode_t mode) {
    // Starting the search after position 0 skips the leading slash: "/a/b" gives "/a", then
    // "/a/b", and the npos that yields the whole path ends the loop.
    for (size_t slash = 0; slash != std::string::npos;) {
        slash = native.find('/', slash + 1);
        std::string part = native.substr(0, slash);
        // A level that is there already is no change of the machine.
        struct stat st;
        if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        beforeChange("mkdir", part);
        if (::mkdir(part.c_str(), mode) != 0) {
            // Another process may have made the level since the stat. A file in its place also
            // gets here: as a parent it makes the next mkdir fail, as the last level it passes.
            if (errno != EEXIST) return Result::fromErrno(errno, part);
            continue;
        }
        // The mode is the one asked whatever the umask.
        if (::chmod(part.c_str(), mode) != 0) return Result::fromErrno(errno, part);
    }
    return Result::success();
}

}  // namespace host
