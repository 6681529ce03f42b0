/*
 * Reads registry values as text and searches subkeys by wildcard or by value. A direct read opens
 * the key and converts its value through winRegValueToText. A wildcard read starts with a list
 * holding just the pattern and calls resolveOnePass until no item has a wildcard left, then tries
 * the resulting keys in list order until one gives a text. findWinRegSubkeys does the matching for
 * both searches, and an item's levels field carries the position from which the next match
 * continues.
 */
#include "operations/windows/RegistryQueries.h"

#include <cstring>
#include <string>

#include "operations/windows/RegistryRoot.h"
#include "operations/windows/RegistryValueText.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/registry/WinRegistry.h"

namespace {

using TUtils::RegistryKey;
using TUtils::RegistryValue;

constexpr int32_t kMaxKeyPathLength = RegistryItem::kKeyPathSize - 1;

int32_t readFlags(int32_t view) {
    return RegistryKey::kOpenRead | (view != 0 ? RegistryKey::kOpen32BitView : 0);
}

// The path with every slash made a backslash and runs of them collapsed.
String backslashSeparated(const char* path) {
    String text(path);
    // The conversion works in place and can only keep or shorten the text, so the copy's own
    // buffer is enough.
    setPathSeparators(text.writableBuffer(), '\\');
    return text;
}

// Opens the key for reading; 0, or the code of the failure.
int32_t openForReading(RegistryKey& key, host::RegRoot root, const char* path, int32_t view) {
    ScopedErrorChain error;
    key.open(error.out(), RegistryKey(root), path, readFlags(view));
    return error.code();
}

// The value of an opened key as text, as readWinRegValue gives it.
int32_t readValueText(const RegistryKey& key, const char* valueName, char* out, int32_t size) {
    ScopedErrorChain error;
    RegistryValue value;
    TUtils::readRegistryValue(error.out(), key, valueName, value);
    if (error) return error.code();
    // Widened to 64 bits because doubling a large size would overflow an int32_t. With a size of
    // 256, a value of 512 bytes is still converted and one of 513 is refused.
    if (int64_t{value.size()} > int64_t{2} * size) return static_cast<int32_t>(host::kErrorMoreData);
    return winRegValueToText(out, size, value);
}

// Looks only past the resolved position, so a wildcard character inside a real subkey's name does
// not count as unresolved.
bool hasWildcardLeft(const RegistryItem& item, char wildcard) {
    const size_t length = std::strlen(item.keyPath);
    return item.levels < length && std::strchr(item.keyPath + item.levels, wildcard) != nullptr;
}

// Replaces every item of the list by the keys its next wildcard matches, in place: each item's
// slot takes its last match and the other matches go to the end of the list; an item without
// matches leaves the list. False when the list cannot grow.
bool resolveOnePass(host::RegRoot root, GrowableArray<RegistryItem>& list, char wildcard, int32_t view) {
    // The count is fixed at the start so that matches appended during this pass wait for the next
    // one. The second loop condition is needed because items without matches shrink the list.
    const int32_t itemsAtStart = list.count();
    for (int32_t i = 0; i < itemsAtStart && i < list.count(); ++i) {
        // A copy: the list may move while the matches are appended.
        const RegistryItem item = list[i];
        if (!findWinRegSubkeys(root, item, list, wildcard, view)) return false;
        const int32_t last = list.count() - 1;
        // With [P, Q] and matches p1 and p2 for P, the list grows to [P, Q, p1, p2] and becomes
        // [p2, Q, p1]. Without a match the last entry moves into the slot; it may be an item not
        // yet resolved, which this pass then skips and the caller's next pass picks up.
        list[i] = list[last];
        (void)list.setCount(last);
    }
    return true;
}

}  // namespace

int32_t readWinRegValue(const char* place, const char* keyPath, const char* valueName, char* out, int32_t size,
                        int32_t view) {
    if (out == nullptr || size <= 0 || keyPath == nullptr) return -1;
    const int64_t root = getWinRegRoot(place);
    if (root == kUnknownRegistryPlace) return -1;
    const String path = backslashSeparated(keyPath);
    RegistryKey key;
    if (int32_t opened = openForReading(key, static_cast<host::RegRoot>(root), path.text(), view); opened != 0)
        return opened;
    return readValueText(key, valueName, out, size);
}

int32_t readWinRegValueWildcard(const char* place, const char* pattern, const char* valueName, char* out, int32_t size,
                                const char* preferredKey, char wildcard, int32_t view) {
    if (place == nullptr || pattern == nullptr || valueName == nullptr) return -1;
    int32_t result = 1;
    // The preferred key's failure code stays in result and is returned if the search finds no key
    // to read.
    if (preferredKey != nullptr && *preferredKey != '\0') {
        result = readWinRegValue(place, preferredKey, valueName, out, size, 0);
        if (result == 0) return 0;
    }
    if (out == nullptr || size <= 0) return -1;
    const int64_t root = getWinRegRoot(place);
    if (root == kUnknownRegistryPlace) return -1;
    const host::RegRoot rootKey = static_cast<host::RegRoot>(root);

    RegistryItem first{};
    if (!first.set(backslashSeparated(pattern).text(), "")) return -1;
    GrowableArray<RegistryItem> candidates;
    if (!candidates.append(first)) return -1;
    for (;;) {
        if (!resolveOnePass(rootKey, candidates, wildcard, view)) return -1;
        if (candidates.count() == 0) return result;
        bool more = false;
        // One unresolved item is enough for another pass; items already complete go through it
        // unchanged, because findWinRegSubkeys appends them as they are.
        for (const RegistryItem& item : candidates) more = more || hasWildcardLeft(item, wildcard);
        if (!more) break;
    }

    for (const RegistryItem& candidate : candidates) {
        RegistryKey key;
        // A candidate that cannot be opened leaves result as it was, so an earlier candidate's
        // code is not lost.
        if (openForReading(key, rootKey, candidate.keyPath, view) != 0) continue;
        result = readValueText(key, valueName, out, size);
        if (result == 0) return 0;
    }
    return result;
}

bool findWinRegSubkeys(host::RegRoot root, const RegistryItem& item, GrowableArray<RegistryItem>& list, char wildcard,
                       int32_t view) {
    const std::string path(item.keyPath, strnlen(item.keyPath, RegistryItem::kKeyPathSize));
    const size_t from = item.levels < path.size() ? item.levels : path.size();
    const size_t at = wildcard != '\0' ? path.find(wildcard, from) : std::string::npos;
    if (at == std::string::npos) {
        RegistryItem whole{};
        (void)whole.set(path.c_str(), "");
        // Placing the position at the end marks the item as finished for hasWildcardLeft.
        whole.levels = static_cast<uint16_t>(path.size());
        return list.append(whole);
    }
    // For "Software\Foo*\Bar" the parent is "Software\", the prefix "Foo" and the suffix "\Bar". A
    // subkey Foobar gives "Software\Foobar\Bar" with position 9 + 6 = 15, so the next search
    // starts right after Foobar.
    const std::string suffix = path.substr(at + 1);
    const std::string head = path.substr(0, at);
    const size_t separator = head.rfind('\\');
    const std::string parentPath = separator != std::string::npos ? head.substr(0, separator + 1) : std::string();
    const std::string prefix = separator != std::string::npos ? head.substr(separator + 1) : head;

    const RegistryKey rootKey(root);
    RegistryKey opened;
    if (!parentPath.empty()) {
        if (openForReading(opened, root, parentPath.c_str(), view) != 0) return true;
    }
    // The reference points into rootKey or opened, so both must live until the enumeration ends.
    const host::RegKey& parent = parentPath.empty() ? rootKey.handle() : opened.handle();
    host::RegKeyInfo info;
    // A parent that cannot be opened or queried means no matches, not a failure; false would make
    // the caller give up the whole search.
    if (!parent.queryInfo(info).ok()) return true;
    std::string name;
    for (uint32_t index = 0; index < info.subKeys; ++index) {
        // A subkey that cannot be enumerated is passed over, and the remaining indexes are still
        // tried.
        if (!parent.enumSubKey(index, name).ok()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string candidate = parentPath + name + suffix;
        // Cut, the path would name another key.
        if (candidate.size() > static_cast<size_t>(kMaxKeyPathLength)) continue;
        RegistryItem match{};
        (void)match.set(candidate.c_str(), "");
        match.levels = static_cast<uint16_t>(parentPath.size() + name.size());
        if (!list.append(match)) return false;
    }
    return true;
}

int32_t findWinRegSubkeysByValue(GrowableArray<String>* out, const char* place, const char* keyPath,
                                 const char* valueName, const char* text, int32_t view) {
    if (out == nullptr || keyPath == nullptr || valueName == nullptr || text == nullptr) return 0;
    const int64_t root = getWinRegRoot(place);
    if (root == kUnknownRegistryPlace) return 0;
    const host::RegRoot rootKey = static_cast<host::RegRoot>(root);

    String normalised(keyPath);
    normalizePathInPlace(normalised.writableBuffer());
    std::string pattern = normalised.text();
    if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
    // The bare wildcard leaves an empty prefix, which every subkey name matches: "Software"
    // becomes "Software\*".
    pattern += '*';
    RegistryItem all{};
    if (!all.set(pattern.c_str(), "")) return 0;
    GrowableArray<RegistryItem> subkeys;
    if (!findWinRegSubkeys(rootKey, all, subkeys, '*', view)) return 0;

    int32_t found = 0;
    for (const RegistryItem& subkey : subkeys) {
        RegistryKey key;
        if (openForReading(key, rootKey, subkey.keyPath, view) != 0) continue;
        ScopedErrorChain error;
        RegistryValue value;
        TUtils::readRegistryValue(error.out(), key, valueName, value);
        // The type is checked before decoding, so an expandable string does not match even if its
        // text is the same.
        if (error || value.type() != host::kRegSz) continue;
        String stored;
        if (value.getString(stored) != 0 || stored.c_str() == nullptr || *stored.c_str() == '\0') continue;
        if (std::strcmp(stored.c_str(), text) != 0) continue;
        // When the list cannot grow, the search stops and returns the number appended so far.
        if (!out->append(String(subkey.keyPath))) break;
        ++found;
    }
    return found;
}
