// Where the calls that make, replace or remove an entry act: the directory that holds it, held
// open, and the entry's name in it. Used only inside the host layer.
//
// Below a drive's folder of the machine root the directory is reached by a walk that follows a
// link only when it is the machine's own, one that the effective user or root made; a link that
// another user made is refused with kErrorUntrustedMountPoint, naming the link, so that nothing
// on a drive is made, replaced or removed through it. The entry itself is left to the caller, who
// acts on its name relative to the directory held open: a link there is the link, never what it
// points to, and a directory swapped for a link after the walk is not gone through. Elsewhere (a
// native path outside the drives, which its caller named as it is) the path is taken as the
// system takes it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/Result.h"
#include "host/posix/Descriptor.h"

namespace host {

class EntryPlace {
public:
    // Reaches the directory of native, the mapping of the engine path (which errors name). A
    // folder on the way that is missing, or a file, is kErrorPathNotFound.
    Result reach(std::string_view path, const std::string& native);
    // Whether the path is on a drive, where the walk above holds.
    bool guarded() const { return guarded_; }
    // The directory for the calls that take one (openat, unlinkat, ...): the one held open, or
    // AT_FDCWD outside the drives.
    int directory() const;
    // The entry's name relative to directory(): one name on a drive, the native path elsewhere.
    const char* name() const { return name_.c_str(); }
    // The native path of the directory, for messages and the calls that take a path.
    const std::string& folder() const { return folder_; }
    // Outside the drives: acts on another native path than the one reached (a link's target).
    void retarget(const std::string& native);
    // Whether reach has run (or open had to reach the directory).
    bool reached() const { return reached_; }
    // On a drive, hands the directory held open to the caller, who closes it; -1 elsewhere.
    int takeDirectory();

    // Opens the entry itself with the open flags and mode, on a drive never through a link at its
    // name (ELOOP then, EEXIST for O_CREAT | O_EXCL) and through the folders as reach takes them:
    // where no link is on the way, by one open that the system refuses at any link, else by
    // reach and an open of the name in the directory. A descriptor, or -1 with errno set, or with
    // walked failed (errno EACCES) when reach refused the way.
    int open(std::string_view path, const std::string& native, int flags, mode_t mode, Result& walked);

private:
    Descriptor directory_;
    std::string name_;
    std::string folder_;
    bool guarded_ = false;
    bool reached_ = false;
};

// Opens the directory at the native path (the mapping of the engine path) with the open flags
// (O_DIRECTORY and O_CLOEXEC added), the directory itself reached as every folder on the way to
// an entry is: on a drive, a link at its name is followed only when it is the machine's own. A
// missing directory or a file on the way is kErrorPathNotFound, a file at the name
// kErrorDirectory.
Result openDirectoryOf(std::string_view path, const std::string& native, int flags, Descriptor& directory);

}  // namespace host
