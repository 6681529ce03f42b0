// Changing the registry for the install description's Registry actions, and undoing those
// changes from the action log: keys made level by level, values written from the description's
// text, and the deepest levels of a key path or one value deleted again.
//
// Keys are opened with write access in the native view. A key path may use slashes; it is made
// backslash-separated with runs of separators collapsed first (the prepared path). A prepared
// path longer than 511 characters is refused whole: cut, it would name another key.
#pragma once

#include <cstdint>

// The longest prepared key path that the registry changes act on.
constexpr int32_t kRegistryKeyPathLimit = 511;

// Creates the key and every missing level above it, one level at a time under the previous one:
// the number of levels this call created, which are always the deepest of the path. 0 when the
// key existed, for a null argument, an unknown place, or when opening the key failed for another
// reason than its absence; when a level cannot be created, the levels made so far are deleted
// again and the result is 0. -1 for a prepared path longer than 511 characters.
int32_t createWinRegKey(const char* place, const char* keyPath);

// Writes the value (an empty name: the key's default value) from the text by the type name,
// compared without case: "REG_SZ" (and a null type) the text and a zero byte; "REG_DWORD" the
// text read as an unsigned number in base 16 as strtoul reads it, up to 0xFFFFFFFF; "REG_BINARY"
// one byte per pair of hexadecimal digits, a last unpaired digit ignored, and 87 with nothing
// written for any other character; any other name an empty REG_SZ value. A missing key is made
// first (createWinRegKey), and *levels (when given) receives the levels made, else 0. 0 on
// success; -1 for a null place, key path, value name or text, an unknown place or a prepared
// path longer than 511 characters; otherwise the Windows error of opening the key or writing.
int32_t setWinRegValue(const char* place, const char* keyPath, const char* type, const char* valueName,
                       const char* text, int32_t* levels);

// Deletes the deepest levels of the key path, deepest first, each under its parent; a level
// that cannot be deleted (one with subkeys left) does not stop the others. The number of levels
// deleted; 0 when the path has fewer levels than asked for, or for an unknown place; -1 for a
// null place or key path, levels 0 or a prepared path longer than 511 characters.
int32_t deleteWinRegKey(const char* place, const char* keyPath, int32_t levels);

// Deletes one value (an empty name: the key's default value). 0 on success; -1 for a null
// argument, an unknown place or a prepared path longer than 511 characters; otherwise the
// Windows error of opening the key or deleting the value.
int32_t deleteWinRegValue(const char* place, const char* keyPath, const char* valueName);

// How many levels of the key path do not exist, counted by opening it level by level from the
// top: what createWinRegKey would make now. -1 for a null argument, an unknown place or a
// prepared path longer than 511 characters.
int32_t missingWinRegKeyLevels(const char* place, const char* keyPath);

// Whether the key holds the value (an empty name: the default value).
bool winRegValueExists(const char* place, const char* keyPath, const char* valueName);

// Whether the key path, once prepared, is at most 511 characters long.
bool winRegKeyPathFits(const char* keyPath);
