// One registry key of a list of keys: a key that an uninstallation deletes, or a candidate of a
// wildcard search. A plain record, so lists of it are grown and freed byte for byte; made empty
// by value-initialisation (RegistryItem item{}).
#pragma once

#include <cstdint>

struct RegistryItem {
    static constexpr int32_t kPlaceSize = 64;
    static constexpr int32_t kKeyPathSize = 512;

    // The root key's name; empty in the items of a search.
    char place[kPlaceSize];
    // The key path below the root, backslash-separated.
    char keyPath[kKeyPathSize];
    // The number of levels to delete; in a wildcard search, the position in the key path up to
    // which the wildcards are resolved.
    uint16_t levels;

    // Copies the key path (at most 511 characters) and the place (at most 63); null gives the
    // empty text. False when either had to be cut: a cut path names another key, so the caller
    // must not open it. levels is left as it was.
    bool set(const char* path, const char* placeName);
};
