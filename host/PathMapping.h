// The emulated machine's root and the mapping of engine paths onto native paths.
//
// Engine paths are Windows paths: "C:\a\b" lives at <root>/drive_c/a/b. A path that is
// already an absolute native path ("/tmp/x", or "\tmp\x", which names the same) passes
// through, and a relative path stays relative to the working directory. Backslash and
// slash are both separators. Where a component does not exist in exactly the given case,
// an existing entry whose name matches it without regard to case is used instead, as a
// Windows file system would find it.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The directory that holds the emulated machine: $OSTRA_HOST_ROOT, else
// $XDG_DATA_HOME/ostra-host, else ~/.local/share/ostra-host. Read on every call, so a
// test may point it elsewhere at any time. Never ends with a slash (unless it is "/").
std::string machineRoot();

// The native path of an engine path, with the case-insensitive lookup of each component.
std::string nativePath(std::string_view enginePath);

// The same mapping without touching the file system (no case-insensitive lookup).
std::string lexicalNativePath(std::string_view enginePath);

// True when the name matches the Windows wildcard pattern: '*' is any run of characters,
// '?' any one character, "*.*" matches every name, letters compare without regard to case.
bool matchesWildcard(std::string_view name, std::string_view pattern);

// Whether the character separates the components of an engine path: a backslash or a slash.
inline bool isSeparator(char c) { return c == '\\' || c == '/'; }

// ASCII case-insensitive equality, the way the emulated file system compares names.
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace host
