/*
 * Reads, writes and deletes the machine-wide environment variables in their registry key, and
 * tells whether a list such as PATH already holds a folder. Each registry function opens the key
 * for itself with just the access it needs. Folders are compared by their identity on disk instead
 * of their spelling, so two ways to write one folder count as the same, and a folder whose
 * identity cannot be had matches nothing.
 */
#include "operations/windows/SystemEnvironment.h"

#include <cstring>

#include "host/File.h"
#include "host/PathMapping.h"
#include "host/Registry.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"

namespace {

bool isName(const char* name) { return name != nullptr && name[0] != '\0'; }

// The 64-bit view is asked for explicitly, so a 32-bit process reaches the same key as a 64-bit
// one.
host::Result openEnvironment(host::RegKey& key, uint32_t access) {
    return key.open(host::RegKey(host::RegRoot::LocalMachine), kSystemEnvironmentKey, access | host::kKeyWow64_64Key);
}

}  // namespace

bool readSystemEnvironmentValue(const char* name, std::string& text, uint32_t* type) {
    if (!isName(name)) return false;
    host::RegKey key;
    if (!openEnvironment(key, host::kKeyQueryValue).ok()) return false;
    host::RegValue value;
    if (!key.readValue(name, value).ok() || value.data.empty()) return false;
    if (value.type != host::kRegSz && value.type != host::kRegExpandSz) return false;
    const size_t zero = value.data.find('\0');
    // Adds to what text already holds, so a caller who wants the value alone passes an empty
    // string. Without a zero in the data, all of it is taken.
    text.append(value.data, 0, zero);
    if (type != nullptr) *type = value.type;
    return true;
}

bool writeSystemEnvironmentValue(const char* name, std::string_view text, uint32_t type, ErrorChain** error) {
    const char* location = "writeSystemEnvironmentValue";
    if (!isName(name)) {
        makeError(error, location, -1, "An environment variable needs a name");
        return false;
    }
    host::RegKey key;
    host::Result r = openEnvironment(key, host::kKeySetValue);
    if (r.ok()) r = key.setValue(name, type, host::regStringData(text));
    if (r.ok()) return true;
    makeHostError(error, location, r);
    return false;
}

bool deleteSystemEnvironmentValue(const char* name, ErrorChain** error) {
    const char* location = "deleteSystemEnvironmentValue";
    if (!isName(name)) {
        makeError(error, location, -1, "An environment variable needs a name");
        return false;
    }
    host::RegKey key;
    host::Result r = openEnvironment(key, host::kKeySetValue);
    if (r.ok()) r = key.deleteValue(name);
    // A variable that is already gone counts as deleted, so repeating the call succeeds.
    if (r.ok() || r.code == host::kErrorFileNotFound) return true;
    makeHostError(error, location, r);
    return false;
}

uint32_t newEnvironmentValueType(std::string_view text, bool expandable) {
    // A single percent sign is enough: %SystemRoot%\x and 100% both become expandable. Empty text
    // gets kRegNone unless expandable is set.
    if (expandable || text.find('%') != std::string_view::npos) return host::kRegExpandSz;
    return text.empty() ? host::kRegNone : host::kRegSz;
}

bool isSameDirectory(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    host::FileIdentity first;
    host::FileIdentity second;
    return host::directoryIdentity(a, first) && host::directoryIdentity(b, second) && first == second;
}

bool listContainsPath(const char* path, std::string_view list) {
    if (path == nullptr) return false;
    std::string wanted(path);
    // A quoted path must end with its closing quote, because the last character is dropped without
    // a look at it.
    if (!wanted.empty() && wanted.front() == '"') {
        wanted.erase(0, 1);
        if (!wanted.empty()) wanted.pop_back();
    }
    // A long-lived PATH names many folders that are gone, most in a few parent folders: the
    // lookup of a missing name in other case reads such a parent once for the whole list, not
    // once an item. Nothing is made during the scan, so no listing goes stale.
    host::CaseLookupScope lookups;
    host::FileIdentity directory;
    if (!host::directoryIdentity(wanted.c_str(), directory)) return false;
    host::FileIdentity other;
    std::string item;
    size_t start = 0;
    // For C:\A;C:\B, 9 characters long, the items start at 0 and 5; the next start is 10, which
    // ends the loop. A closing semicolon merely gives one more empty item, which is skipped.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        item.clear();
        for (size_t i = start; i < end; ++i) {
            // Quotes are dropped wherever they stand in an item, but they do not protect a
            // semicolon: the list has been split there already.
            if (list[i] != '"') item.push_back(list[i]);
        }
        if (!item.empty() && host::directoryIdentity(item.c_str(), other) && other == directory) return true;
        start = end + 1;
    }
    return false;
}
