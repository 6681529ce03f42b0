// The emulated machine's root and the mapping of engine paths onto native paths.
//
// Engine paths are Windows paths: "C:\a\b" lives at <root>/drive_c/a/b. A path that is
// already an absolute native path ("/tmp/x", or "\tmp\x", which names the same) passes
// through, and a relative path stays relative to the working directory. Backslash and
// slash are both separators. Where a component does not exist in exactly the given case,
// an existing entry whose name matches it without regard to case is used instead, as a
// Windows file system would find it; the drive's folder is such a component too.
#pragma once

#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// The variable that names the machine root, for this process and the programs it starts.
constexpr const char* kMachineRootVariable = "OSTRA_HOST_ROOT";

// The directory that holds the emulated machine, set once for the run: by setMachineRoot, or,
// when nothing has set it, by the first call, from the environment (machineRootFromEnvironment).
// Always absolute; never ends with a slash (unless it is "/"). Safe on any thread.
std::string machineRoot();

// The machine root that the environment names: $OSTRA_HOST_ROOT, else $XDG_DATA_HOME/ostra-host,
// else ~/.local/share/ostra-host, without trailing slashes. A relative one is taken against the
// working directory of the call and given back absolute.
std::string machineRootFromEnvironment();

// Sets the machine root for the rest of the run (the program's start, or a test for its scope)
// and returns the one it replaces; a relative root is made absolute as above, trailing slashes
// are dropped, and an empty root is the environment's. Paths mapped afterwards, and the programs
// the host starts, use the new root.
std::string setMachineRoot(std::string root);

// Fails with kErrorDirectory, naming the root, when the machine root cannot hold a machine: it
// is a file (or anything but a directory), or a file stands where one of its parents should be.
// A root that does not exist yet is fine: it is made as the machine is used.
Result checkMachineRoot();

// Refuses a path that holds a zero byte (kErrorInvalidName): the system would end the name
// there, so "C:\..\0" would reach the machine's root instead of a file named "..\0". Every
// host call that takes a path asks this first, before it touches the disk.
Result checkPathName(std::string_view enginePath);

// The native path of an engine path, with the case-insensitive lookup of each component.
// Empty for a path that holds a zero byte, which names nothing.
std::string nativePath(std::string_view enginePath);

// For work that makes many entries in few directories (an installation's files): while a scope
// lives, the case-insensitive lookup of a component that does not exist as spelled reads its
// directory once, and keeps the listing for every later lookup there, instead of reading the
// directory each time (which costs a time that grows with the directory). A name that a lookup
// found missing is taken to be made as spelled, so that a later lookup in other case finds it;
// a name the listing holds that is gone since has the directory read anew. What another process
// adds meanwhile in other case than asked is not seen. Scopes may nest and overlap across
// threads; the listings go when the last one ends.
class CaseLookupScope {
public:
    CaseLookupScope();
    ~CaseLookupScope();
    CaseLookupScope(const CaseLookupScope&) = delete;
    CaseLookupScope& operator=(const CaseLookupScope&) = delete;
};

// The same mapping without touching the file system (no case-insensitive lookup).
std::string lexicalNativePath(std::string_view enginePath);

// The way back: a native absolute path below a drive's folder of the machine root
// ("<root>/drive_c/a/b", the folder's name in any case) is that drive's engine path
// ("C:\a\b", the drive itself "C:\"), its "." and ".." taken lexically and with no closing
// separator. Any other path comes back as it is: outside the drives a native path is the
// engine's name for itself.
std::string enginePathOf(std::string_view nativePath);

// True when the name matches the Windows wildcard pattern: '*' is any run of characters,
// '?' any one character, "*.*" matches every name, letters compare without regard to case.
bool matchesWildcard(std::string_view name, std::string_view pattern);

// Whether the character separates the components of an engine path: a backslash or a slash.
inline bool isSeparator(char c) { return c == '\\' || c == '/'; }

// ASCII case-insensitive equality, the way the emulated file system compares names.
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace host
