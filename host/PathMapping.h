// The emulated machine's root and the mapping of engine paths onto native paths.
//
// Every path the engine hands the host is a path of the machine, but for the host's own native
// answers, and resolvePath is the one place that tells the two apart:
// - A drive's path ("C:\a\b", "c:/a/b", "C:a") lives at <root>/drive_c/a/b; ".." is resolved
//   lexically, and a path that climbs above its drive's root is refused.
// - "\\?\" and "\\.\" are taken off; what follows must be a drive's path.
// - A rooted path ("\App", "/App") is on the current drive, C:, as on Windows, unless it lies in
//   one of the host's own places as the host gives them: the machine root, the host's temporary
//   folder (temporaryDirectory), the running program's file, or a file given to acceptHostFile.
//   Those are native paths and are taken as they are.
// - A network path ("\\server\share"), a relative path, an empty one, one longer than 32767
//   characters or with a name longer than 255, and one holding a zero byte are refused.
// Backslash and slash are both separators. Where a component does not exist in exactly the given
// case, an existing entry whose name matches it without regard to case is used instead, as a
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
// Absolute, or empty when nothing names it; never ends with a slash (unless it is "/"). Safe on
// any thread.
std::string machineRoot();

// The machine root that the environment names: $OSTRA_HOST_ROOT, else $XDG_DATA_HOME/ostra-host,
// else $HOME/.local/share/ostra-host, without trailing slashes; empty when none of them is set.
// A relative one is taken against the working directory of the call and given back absolute.
std::string machineRootFromEnvironment();

// Sets the machine root for the rest of the run (the program's start, or a test for its scope)
// and returns the one it replaces; a relative root is made absolute as above, trailing slashes
// are dropped, and an empty root is the environment's. Paths mapped afterwards, and the programs
// the host starts, use the new root.
std::string setMachineRoot(std::string root);

// Fails with kErrorDirectory, naming the root, when the machine root cannot hold a machine: it
// is a file (or anything but a directory), or a file stands where one of its parents should be;
// with kErrorBadEnvironment when nothing names a root (no drive's path is mapped then).
// A root that does not exist yet is fine: it is made as the machine is used.
Result checkMachineRoot();

// Refuses a path that holds a zero byte (kErrorInvalidName): the system would end the name
// there, so "C:\..\0" would reach the machine's root instead of a file named "..\0".
// resolvePath asks this first.
Result checkPathName(std::string_view enginePath);

// The line between the machine's paths and the host's own (above): the native path of an engine
// path, with the case-insensitive lookup of each component, or why the path names no place of
// this machine, with the path in the detail: kErrorBadPathname ("... (not a path of this
// machine: a network path)"), kErrorFilenameTooLong, kErrorInvalidName (a zero byte) or
// kErrorPathNotFound (an empty path). native is empty on a refusal. Every host call that takes
// a path asks it before it touches the disk, and fails with its refusal.
Result resolvePath(std::string_view path, std::string& native);
// The same without touching the file system (no case-insensitive lookup).
Result resolvePathLexically(std::string_view path, std::string& native);

// A path from outside the program (an answer typed at a prompt, a folder chooser's) as the
// machine names it: the drive's path, its ".." resolved ("C:\tmp\x" for "/tmp/x", "C:\" for a
// drive's root), or resolvePath's refusal; one of the host's own places that is not below a
// drive's folder is refused as well ("... (not a path of this machine: a folder of the host's,
// outside the machine's drives)"), as nobody outside may name one.
Result machinePathOf(std::string_view path, std::string& enginePath);

// The drives of the machine, for a message that names them: "C:\" (always there) and each other
// drive whose folder the machine root holds, in order ("C:\, D:\").
std::string machineDrives();

// resolvePath's native path; empty for a refused path, which names nothing.
std::string nativePath(std::string_view enginePath);

// Takes a file that the host itself names for the run (its command line's answer file, payload
// and action log, the answer file written beside the program) as one of the host's places from
// now on, so that resolvePath lets it through as a native path, and returns that path: a relative
// one taken against the working directory, ".." resolved. A drive's path, a network path, a path
// holding a backslash ("\App\install.log") and one holding a zero byte come back as they are:
// they are the machine's, whoever names them.
std::string acceptHostFile(std::string_view path);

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

// The same mapping without touching the file system (no case-insensitive lookup); empty for a
// refused path.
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
