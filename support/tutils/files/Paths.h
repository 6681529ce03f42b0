// The system's path rules. Paths are UTF-8; the canonical separator is the backslash, and a
// slash is accepted wherever a path comes in. Paths that the host gives in native form (the
// temporary directory, the program's own path) are absolute Linux paths: "/tmp/x" and "\tmp\x"
// name the same file, so every rule here keeps such a path pointing where it did, and a leading
// separator is never removed.
//
// Nothing here logs; failures are results or error chains.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

// Whether the file system reports the path (a file or a directory).
bool pathExists(const char* path);
// Whether the path exists and is a directory.
bool isDirectory(const char* path);

// The longest path createPathImpl takes: 1559 characters, as every path the engine acts on. (The
// Windows form stopped at MAX_PATH less one, 259, so a destination folder that every other step
// takes could not be made.)
constexpr int32_t kMaxPathLength = 1559;

// Creates every missing directory of the path, from the first one after a drive root or a
// server name on; the part after the last separator only when createLast is set. Directories
// created before a failure stay. Errors (location "createPathImpl"): -1 for a null or empty
// path or one of more than kMaxPathLength characters (then nothing is created), 183 when a
// prefix exists but is no directory, or the system's error number of the last level that could
// not be created when no deeper level exists or could be created after it. A null error on
// success.
void createPathImpl(ErrorChain** error, const char* path, bool createLast);
// createPathImpl of the whole path, its last component included.
void createPath(ErrorChain** error, const char* path);

// A new String with the separators made backslashes and their runs collapsed (a leading pair
// stays two backslashes, as a server path needs), then the dot components resolved. A null or
// empty path gives the empty, non-null String. Returns out.
String& normalizePath(String& out, const char* path);
// Removes the "." and ".." components of a text that holds backslashes only, in place; a
// leading ".\" and the ".." that cannot climb further stay, and ".." never removes a first
// component such as a drive ("C:\..\b" is "C:\b"). A final single backslash goes, a final pair
// stays. A null or empty String is left alone.
void resolveDotSegments(String& path);

// Trims whitespace at both ends and in front of every backslash, turns slashes into
// backslashes and collapses runs of backslashes after the first character; a final separator
// stays. Returns the number of characters changed or removed; 0 for a null or empty text.
int32_t normalizePathInPlace(char* path);
// Turns every slash and backslash into the separator (0: the backslash) and collapses runs of
// it after the first character. Returns the number of characters changed plus those removed.
int32_t setPathSeparators(char* path, char separator);
// Drops every slash or backslash that another one follows directly, so the last of each run
// stays; a leading pair of backslashes (the prefix of a share, "\\server\share") stays as it
// is, and the separators that follow it directly go. Returns the number removed.
int32_t collapseDoubleSeparators(char* path);
// Removes trailing slashes and backslashes, never the first character ("C:\" becomes "C:", "\"
// stays). Nothing is done when no terminator lies within the size.
void stripTrailingSeparators(char* path, int32_t size);
// Appends the component with exactly one backslash between it and a non-empty path (a single
// leading separator of the component is dropped), cut to the buffer's size and terminated.
// Nothing is done when no terminator lies within the size. False when the component did not fit
// whole, so the caller does not act on a cut path.
bool appendPathComponent(char* path, const char* component, int32_t size);

// The normalised path up to its last backslash; null when it has none. A path directly below
// the root of the file system keeps that root ("\x" gives "\"). Returns out.
String& getDirectoryPart(String& out, const char* path);
// The normalised path after its last backslash, all of it when it has none. Returns out.
String& getFileNamePart(String& out, const char* path);

// Opens the file with the C runtime's modes ("rb", "wt", ...). Text mode behaves as on Windows:
// "\n" is written as "\r\n" and "\r\n" read as "\n". Null on failure or for a null path or mode.
FILE* fopenUtf8(const char* path, const char* mode);
