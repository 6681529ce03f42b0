// Reading the registry for installer variables and for the searches of installed products: one
// value as text, the same value below the keys that a wildcard pattern matches, and the subkeys
// of a key that hold a given string.
//
// Keys are opened for reading. Key paths may use slashes; they are made backslash-separated
// first, since for the registry a slash is an ordinary character of a key name. The view
// argument, when non-zero, asks for the 32-bit view of the registry.
#pragma once

#include <cstdint>

#include "host/Registry.h"
#include "operations/windows/RegistryItem.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

// The value's text (winRegValueToText) into out, which holds size bytes. 0 on success; -1 for an
// unknown place, a null or empty key path, a null out or a size below 1, or a value that gives no
// text; otherwise the Windows error of opening the key or reading the value (2 when either is
// missing). A value larger than 2 * size bytes, as the registry counts it (UTF-16 for strings),
// is refused with 234.
int32_t readWinRegValue(const char* place, const char* keyPath, const char* valueName, char* out, int32_t size,
                        int32_t view);

// The value read from the first key that the pattern matches and that holds it, as
// readWinRegValue gives it. Each level of the pattern may hold the wildcard: the text before it
// in that level is a prefix of a subkey's name (compared with case), the wildcard stands for
// the rest of the name, and the text after it follows the whole name. Where several subkeys
// match, the one enumerated last is tried first, then the others in enumeration order.
//
// A non-empty preferred key is read first, in the native view whatever view is asked for; when
// it gives 0 no search is made. 0 on success; -1 for a null place, pattern or value name, an
// unknown place, a pattern longer than 511 characters once made backslash-separated, or when
// memory runs out; when no key matched, 1 (or the preferred key's result when one was tried);
// otherwise the result of the last key that could be opened.
int32_t readWinRegValueWildcard(const char* place, const char* pattern, const char* valueName, char* out, int32_t size,
                                const char* preferredKey, char wildcard, int32_t view);

// Resolves the item's next wildcard at or after its position (levels): appends to the list one
// item per subkey that matches, its path being the parent, the subkey's name and the rest of
// the pattern, its position the end of the subkey's name. An item without a further wildcard is
// appended itself, its position set to the end of its path. A candidate path longer than 511
// characters is left out, and so is every subkey of a parent that cannot be opened. Appended
// items have an empty place. False only when the list cannot grow.
bool findWinRegSubkeys(host::RegRoot root, const RegistryItem& item, GrowableArray<RegistryItem>& list, char wildcard,
                       int32_t view);

// Appends to out the full path (the key path, a backslash and the subkey's name) of each subkey
// of the key whose value of that name is a non-empty string (REG_SZ) equal to the text in
// every character, in enumeration order. Returns the number appended; 0 for a null argument or
// an unknown place.
int32_t findWinRegSubkeysByValue(GrowableArray<String>* out, const char* place, const char* keyPath,
                                 const char* valueName, const char* text, int32_t view);
