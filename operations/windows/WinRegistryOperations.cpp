/*
 * Reads a string value from a subkey that is picked by a regular expression instead of by its
 * exact name. The parent key is opened and its subkey names are filtered by the key pattern; when
 * a second value name and pattern are given, the surviving names are narrowed to the first whose
 * value matches too. The chosen subkey is then opened afresh and the wanted value read from it.
 * Failures travel through the error chain, and the result is written only at the very end.
 */
#include "operations/windows/WinRegistryOperations.h"

#include <regex>
#include <string>
#include <vector>

#include "host/Registry.h"
#include "operations/windows/RegistryRoot.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/strings/Utf.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/registry/WinRegistry.h"

namespace {

using TUtils::RegistryKey;
using TUtils::RegistryValue;

constexpr const char* kStrMatchLocation = "WinRegistryOperations::getWinRegStrMatch";
// Positive, while the codes for bad arguments and bad patterns here are negative, so a caller can
// tell a search that found nothing from one that could not be made.
constexpr int32_t kNoMatch = 2;
constexpr int32_t kInvalidPattern = -3;

// The text as code points, so that a pattern over key names sees a character where UTF-8 has
// several bytes (wchar_t holds a whole code point here; UTF-16 pairs are joined).
std::wstring codePoints(const std::string& text) {
    // The first call only measures. The buffer has one unit more for the terminator, which the
    // resize then drops so that it does not become part of the text to match.
    const int32_t units = utf8ToWide(text.c_str(), nullptr, 0);
    std::u16string wide(static_cast<size_t>(units) + 1, u'\0');
    utf8ToWide(text.c_str(), wide.data(), units + 1);
    wide.resize(static_cast<size_t>(units));
    std::wstring points;
    points.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char32_t unit = wide[i];
        // A high surrogate counts as half of a pair only when a low one follows: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired half is passed on as it is.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
            points += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else {
            points += static_cast<wchar_t>(unit);
        }
    }
    return points;
}

void invalidPattern(ErrorChain** error, const char* pattern) {
    makeError(error, kStrMatchLocation, kInvalidPattern, "Invalid regular expression: %s", pattern);
}

// The string value of the subkey, when it has a non-empty one.
bool readNonEmptyString(const RegistryKey& parent, const std::string& subkey, const char* valueName, String& text) {
    // The chain is local because a candidate without a readable value is merely passed over; it
    // must not end the search or reach the caller as an error.
    ScopedErrorChain failure;
    RegistryKey key;
    key.open(failure.out(), parent, subkey.c_str(), RegistryKey::kOpenRead);
    if (failure) return false;
    RegistryValue value;
    TUtils::readRegistryValue(failure.out(), key, valueName, value);
    if (failure || value.getString(text) != 0) return false;
    return text.c_str() != nullptr && *text.c_str() != '\0';
}

// The subkeys whose whole name matches, in enumeration order; only the first unless all are
// wanted. False, with the error made, when the pattern is not a valid expression.
bool collectMatchingNames(ErrorChain** error, const RegistryKey& key, uint32_t subKeys, const char* keyPattern,
                          bool all, std::vector<std::string>& names) {
    // Matching can throw regex_error as well as compiling, so the loop stands inside the try too.
    try {
        const std::wregex pattern(codePoints(keyPattern), std::regex::ECMAScript);
        std::string name;
        for (uint32_t index = 0; index < subKeys; ++index) {
            // The count was taken before the loop, so a subkey may have gone since; an index that
            // cannot be read is skipped and the rest are still tried.
            if (!key.handle().enumSubKey(index, name).ok()) continue;
            // The whole name has to match, with case counting: "App" does not take "App2", while
            // "App.*" takes both.
            if (!std::regex_match(codePoints(name), pattern)) continue;
            names.push_back(name);
            if (!all) break;
        }
    } catch (const std::regex_error&) {
        invalidPattern(error, keyPattern);
        return false;
    }
    return true;
}

// The first of the names whose value matchValueName matches the pattern as a whole; -1 when none
// does, -2 with the error made when the pattern is not a valid expression.
int64_t chooseByValue(ErrorChain** error, const RegistryKey& key, const std::vector<std::string>& names,
                      const char* matchValueName, const char* matchValue) {
    // Indexes are never negative, which leaves -1 and -2 free as signals. Only -2 comes with an
    // error already made, so the caller has to make its own for -1.
    try {
        const std::regex pattern(matchValue, std::regex::ECMAScript);
        for (size_t i = 0; i < names.size(); ++i) {
            String text;
            if (!readNonEmptyString(key, names[i], matchValueName, text)) continue;
            if (std::regex_match(text.c_str(), pattern)) return static_cast<int64_t>(i);
        }
    } catch (const std::regex_error&) {
        invalidPattern(error, matchValue);
        return -2;
    }
    return -1;
}

}  // namespace

void WinRegistryOperations::getWinRegStrMatch(ErrorChain** caller, String* result, const char* place,
                                              const char* keyPath, const char* keyPattern, const char* valueName,
                                              const char* matchValueName, const char* matchValue) {
    // The steps look at their callees' reports, also for a caller that wants none.
    ScopedErrorChain own;
    ErrorChain** error = own.standInFor(caller);
    // The later checks of *error take any chain for a failure of the step just done, so one left
    // from an earlier call has to go first.
    ErrorChain::release(error);
    if (isEmptyText(place) || isEmptyText(keyPath) || isEmptyText(keyPattern)) {
        makeError(error, kStrMatchLocation, -1, "Registry place and key name are requried");
        return;
    }
    const int64_t root = getWinRegRoot(place);
    if (root == kUnknownRegistryPlace) {
        makeError(error, kStrMatchLocation, -2, "Invalid registry place specified (%s)", place);
        return;
    }
    // The separators are changed in place, so this works on a copy and the caller's text stays as
    // it was.
    String path(keyPath);
    setPathSeparators(path.writableBuffer(), '\\');
    RegistryKey key;
    key.open(error, RegistryKey(static_cast<host::RegRoot>(root)), path.c_str() != nullptr ? path.c_str() : "",
             RegistryKey::kOpenRead);
    if (*error != nullptr) return;
    host::RegKeyInfo info;
    if (host::Result r = key.handle().queryInfo(info); !r.ok()) {
        makeHostError(error, kStrMatchLocation, r, "Could not query number of subkeys: %s", HostErrorText(r).c_str());
        return;
    }

    // Both the value name and its pattern are needed; with just one of them the value is not
    // looked at and the first matching key name wins. The flag also decides whether all matching
    // names are collected or the search stops at the first.
    const bool matchByValue = !isEmptyText(matchValueName) && !isEmptyText(matchValue);
    std::vector<std::string> names;
    if (!collectMatchingNames(error, key, info.subKeys, keyPattern, matchByValue, names)) return;
    if (names.empty()) {
        makeError(error, kStrMatchLocation, kNoMatch, "Matching key does not exist");
        return;
    }
    size_t chosen = 0;
    if (matchByValue) {
        const int64_t at = chooseByValue(error, key, names, matchValueName, matchValue);
        if (at == -2) return;
        if (at < 0) {
            makeError(error, kStrMatchLocation, kNoMatch, "Matching key does not exist");
            return;
        }
        chosen = static_cast<size_t>(at);
    }

    RegistryKey subkey;
    // Unlike during the choice, a failure from here on is reported to the caller, since the subkey
    // is now settled and no other is tried.
    subkey.open(error, key, names[chosen].c_str(), RegistryKey::kOpenRead);
    if (*error != nullptr) return;
    RegistryValue value;
    TUtils::readRegistryValue(error, subkey, valueName, value);
    if (*error != nullptr) return;
    String text;
    if (int32_t code = value.getString(text); code != 0) {
        makeError(error, kStrMatchLocation, code, "Could not read string from value: %s",
                  valueName != nullptr ? valueName : "");
        return;
    }
    // A null result is allowed: the call then only tells, by its error, whether the value can be
    // found and read.
    if (result != nullptr) *result = text;
}
