#pragma once

// The machine as the machine tool shows it: the snapshot of the machine root (every path, the
// hives written canonically), a registry key with what lies below it, and a string value, for the
// tool and for the end-to-end tests, which take thousands of snapshots in their own process. Each
// reads the machine root in force (host::machineRoot) through the host's own readers. The format
// of a snapshot line is main.cpp's to describe.

#include <string>
#include <string_view>
#include <vector>

#include "host/Registry.h"

namespace snapshots {

// The bytes with backslash, tab, CR, LF and every other byte outside printable ASCII escaped
// (\\, \t, \r, \n, \xHH), so that an entry stays on its line.
std::string escaped(std::string_view bytes);

// The snapshot's lines, sorted, each ending in a line end; false with what could not be read.
bool take(std::string& text, std::string& error);

// The key's lines and those of every key below it: the key, its values (sorted by name, or in
// the order the key holds them), then its subkeys in their order. False with what could not be
// read.
bool addKey(const host::RegKey& key, std::vector<std::string>& lines, bool sortValues, std::string& error);

// Opens a key named with its root ("HKLM\SOFTWARE\x", or "HKEY_LOCAL_MACHINE\..."), to read.
bool openKey(const std::string& name, host::RegKey& key, std::string& error);

// A string value as it is, without its terminating zero byte.
bool stringValue(const std::string& keyName, const std::string& valueName, std::string& text, std::string& error);

}  // namespace snapshots
