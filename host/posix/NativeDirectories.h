// Native directory work shared by the host's file, directory and registry code: what an entry
// is, reading a directory through its descriptor, and making a directory with its parents.
// Used only inside the host layer.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/File.h"
#include "host/Result.h"

namespace host {

// The attributes of a native entry as the machine shows them: a name starting with "." is
// hidden, a file without its owner's write bit is read-only, a link is a reparse point.
FileInfo infoFromStat(const struct stat& st, std::string_view name, bool isLink);

// lstat to see a link, then stat for what it points at; a dangling link reads as a file. False
// with errno set when the entry cannot be seen.
bool statEntry(int dirFd, const char* name, struct stat& st, bool& isLink);

// The names in the directory open at dirFd, "." and ".." left out. The directory is read
// through a descriptor of its own, so dirFd stays usable as it was. False with errno set when
// the directory cannot be read.
bool readEntryNames(int dirFd, std::vector<std::string>& names);

// The entries of the directory open at dirFd whose names match the wildcard pattern, sorted by
// name; an entry removed while the directory is read is left out. False with errno set.
bool readEntries(int dirFd, std::string_view pattern, std::vector<DirectoryEntry>& entries);

// Makes the native directory and every missing directory above it with the mode (less the
// process's umask). One that exists already is left as it is, whatever it is: a caller that
// needs a directory checks for it.
Result makeDirectories(const std::string& native, mode_t mode);

}  // namespace host
