/*
 * Changes keys and values below one of the registry's roots and can take back the keys it made.
 * The functions that touch the registry first run place and path through prepare, which yields a
 * root and a list of levels; later steps open the whole path or a prefix of that list.
 * setWinRegValue calls createWinRegKey when the key is absent, and createWinRegKey calls
 * deleteWinRegKey to roll back a half-made path. The level count that creation reports is what
 * deleteWinRegKey needs to undo it later. Nothing is kept between calls.
 */
#include "operations/windows/RegistryChanges.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "host/Registry.h"
#include "operations/windows/RegistryRoot.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr uint32_t kLargestDword = 0xFFFFFFFFu;

// A key path made ready for the registry: its root and its levels, empty ones dropped.
struct PreparedKey {
    host::RegRoot root = host::RegRoot::LocalMachine;
    std::vector<std::string> levels;

    // The first count levels joined by backslashes.
    std::string joined(size_t count) const {
        // A count of 0 gives the empty path, which stands for the root itself when the top level
        // is deleted.
        std::string path;
        for (size_t i = 0; i < count && i < levels.size(); ++i) {
            if (i > 0) path += '\\';
            path += levels[i];
        }
        return path;
    }
    std::string path() const { return joined(levels.size()); }
};

// TooLong is kept apart from Invalid because creating and deleting keys answer -1 for the first
// and 0 for the second.
enum class Prepared { Ok, Invalid, TooLong };

// Levels are appended to key without clearing it, so the caller must pass a fresh PreparedKey.
Prepared prepare(const char* place, const char* keyPath, PreparedKey& key) {
    if (place == nullptr || keyPath == nullptr) return Prepared::Invalid;
    const int64_t root = getWinRegRoot(place);
    if (root == kUnknownRegistryPlace) return Prepared::Invalid;
    key.root = static_cast<host::RegRoot>(root);
    std::string path = keyPath;
    (void)setPathSeparators(&path[0], '\\');
    // Collapsing separators shortens the text inside the buffer but leaves the string's size
    // alone. Without this cut the limit check and the split would also see the leftover bytes.
    path.resize(std::char_traits<char>::length(path.c_str()));
    if (path.size() > static_cast<size_t>(kRegistryKeyPathLimit)) return Prepared::TooLong;
    // For "\A\B\" the empty pieces before A and after B are skipped, leaving the levels A and B.
    // The loop also runs with start equal to the size, where it finds only an empty piece.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) key.levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return Prepared::Ok;
}

// Returns the error code rather than a yes or no, since callers treat an absent key differently
// from one that cannot be opened.
uint32_t openForWriting(const PreparedKey& key, const std::string& path, host::RegKey& handle) {
    return handle.open(host::RegKey(key.root), path, host::kKeyWrite).code;
}

int32_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value's type and data from the text by the type name; false for a binary text holding
// another character than a hexadecimal digit.
bool valueData(const char* type, const char* text, uint32_t& regType, std::string& data) {
    regType = host::kRegSz;
    if (type == nullptr || equalsIgnoringCase(type, "REG_SZ")) {
        data = host::regStringData(text);
    } else if (equalsIgnoringCase(type, "REG_DWORD")) {
        // The host's unsigned long is 64 bits; the value is read as a 32-bit one reads it.
        const unsigned long long number = std::strtoull(text, nullptr, 16);
        regType = host::kRegDword;
        // A number above 32 bits is capped, not truncated: "1FFFFFFFF" is stored as 0xFFFFFFFF.
        data = host::regDwordData(number > kLargestDword ? kLargestDword : static_cast<uint32_t>(number));
    } else if (equalsIgnoringCase(type, "REG_BINARY")) {
        regType = host::kRegBinary;
        data.clear();
        const std::string digits = text;
        // The whole text is checked before a byte is built, the unpaired last character included,
        // so "0AG" fails while "0AF" gives the single byte 0x0A.
        for (char c : digits) {
            if (hexDigit(c) < 0) return false;
        }
        for (size_t i = 0; i + 1 < digits.size(); i += 2) {
            data += static_cast<char>(hexDigit(digits[i]) * 16 + hexDigit(digits[i + 1]));
        }
    } else {
        data.clear();
    }
    return true;
}

}  // namespace

int32_t createWinRegKey(const char* place, const char* keyPath) {
    PreparedKey key;
    const Prepared prepared = prepare(place, keyPath, key);
    if (prepared == Prepared::TooLong) return -1;
    if (prepared != Prepared::Ok) return 0;
    host::RegKey whole;
    // Both success and a failure such as denied access end here with 0; only a key reported as
    // absent is created.
    if (openForWriting(key, key.path(), whole) != host::kErrorFileNotFound) return 0;
    host::RegKey parent(key.root);
    int32_t made = 0;
    for (size_t i = 0; i < key.levels.size(); ++i) {
        host::RegKey child;
        bool created = false;
        // Example of the rollback: for A\B\C\D with only A present, B and C are made and D fails
        // at i = 3. The call then deletes 2 levels of A\B\C, first C, then B, and A stays.
        if (!child.create(parent, key.levels[i], host::kKeyWrite, &created).ok()) {
            // The levels made so far are the deepest of the path up to the last one made.
            if (made > 0) (void)deleteWinRegKey(place, key.joined(i).c_str(), made);
            return 0;
        }
        // Levels that were there already are passed through without being counted. Once one level
        // is new, those below it are new too, so the count describes the bottom of the path.
        if (created) ++made;
        parent = child;
    }
    return made;
}

int32_t setWinRegValue(const char* place, const char* keyPath, const char* type, const char* valueName,
                       const char* text, int32_t* levels) {
    if (levels != nullptr) *levels = 0;
    if (valueName == nullptr || text == nullptr) return -1;
    PreparedKey key;
    if (prepare(place, keyPath, key) != Prepared::Ok) return -1;
    // A text that gives no data fails before anything is made.
    uint32_t regType = host::kRegSz;
    std::string data;
    if (!valueData(type, text, regType, data)) return static_cast<int32_t>(host::kErrorInvalidParameter);
    const std::string path = key.path();
    host::RegKey handle;
    uint32_t opened = openForWriting(key, path, handle);
    if (opened == host::kErrorFileNotFound) {
        // A result of 0 does not tell whether creation failed, so the second opening decides what
        // is returned. The count is handed out even if the write then fails, so that the caller
        // can still undo the new levels.
        const int32_t made = createWinRegKey(place, keyPath);
        if (levels != nullptr) *levels = made;
        opened = openForWriting(key, path, handle);
    }
    if (opened != host::kErrorSuccess) return static_cast<int32_t>(opened);
    return static_cast<int32_t>(handle.setValue(valueName, regType, data).code);
}

int32_t deleteWinRegKey(const char* place, const char* keyPath, int32_t levels) {
    if (place == nullptr || keyPath == nullptr || levels == 0) return -1;
    PreparedKey key;
    const Prepared prepared = prepare(place, keyPath, key);
    if (prepared == Prepared::TooLong) return -1;
    if (prepared != Prepared::Ok) return 0;
    const int32_t n = static_cast<int32_t>(key.levels.size());
    // A negative count passes this check, but the loop below then runs no round and the result is
    // 0.
    if (n < 1 || n < levels) return 0;
    int32_t deleted = 0;
    for (int32_t k = 0; k < levels; ++k) {
        // For A\B\C and 2 levels, n is 3: leaf 2 deletes C under A\B, then leaf 1 deletes B under
        // A. The order matters because a key that still has subkeys is not deleted.
        const int32_t leaf = n - 1 - k;
        host::RegKey parent;
        if (openForWriting(key, key.joined(static_cast<size_t>(leaf)), parent) != host::kErrorSuccess) continue;
        if (parent.deleteSubKey(key.levels[static_cast<size_t>(leaf)]).ok()) ++deleted;
    }
    return deleted;
}

int32_t deleteWinRegValue(const char* place, const char* keyPath, const char* valueName) {
    if (valueName == nullptr) return -1;
    PreparedKey key;
    if (prepare(place, keyPath, key) != Prepared::Ok) return -1;
    host::RegKey handle;
    if (uint32_t opened = openForWriting(key, key.path(), handle); opened != host::kErrorSuccess) {
        return static_cast<int32_t>(opened);
    }
    return static_cast<int32_t>(handle.deleteValue(valueName).code);
}

int32_t missingWinRegKeyLevels(const char* place, const char* keyPath) {
    PreparedKey key;
    if (prepare(place, keyPath, key) != Prepared::Ok) return -1;
    for (size_t i = 0; i < key.levels.size(); ++i) {
        host::RegKey handle;
        // Only absence ends the search; a level that fails for another reason counts as present.
        // For A\B\C with just A present, i is 1 at the first gap and the result is 3 - 1 = 2.
        if (handle.open(host::RegKey(key.root), key.joined(i + 1), host::kKeyRead).code == host::kErrorFileNotFound) {
            return static_cast<int32_t>(key.levels.size() - i);
        }
    }
    return 0;
}

bool winRegValueExists(const char* place, const char* keyPath, const char* valueName) {
    PreparedKey key;
    if (valueName == nullptr || prepare(place, keyPath, key) != Prepared::Ok) return false;
    host::RegKey handle;
    if (!handle.open(host::RegKey(key.root), key.path(), host::kKeyRead).ok()) return false;
    // No type, data or size is asked for, so the value's mere presence decides, whatever it holds.
    return handle.queryValue(valueName, nullptr, nullptr, nullptr).ok();
}

bool winRegKeyPathFits(const char* keyPath) {
    if (keyPath == nullptr) return false;
    std::string path = keyPath;
    (void)setPathSeparators(&path[0], '\\');
    // Measured up to the terminator, as prepare does, so a path that is too long only through
    // doubled separators still fits.
    return std::char_traits<char>::length(path.c_str()) <= static_cast<size_t>(kRegistryKeyPathLimit);
}
