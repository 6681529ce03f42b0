/*
 * Renders the machine's files and registry as sorted lines of text, so that two states can be
 * compared with a diff. take collects the paths through addPaths and the keys and values of four
 * registry roots through addKey, then sorts and joins all lines. Fields are separated by tabs, and
 * names and text contents pass through escaped, so none of them can break a field or a line.
 * openKey and stringValue look up a single key or value by its full name.
 */
#include "machinetool/Snapshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "host/PathMapping.h"

namespace fs = std::filesystem;

namespace snapshots {

namespace {

// A file of up to 64 KiB is shown with its contents; from one byte more, its size and hash stand
// in for them.
constexpr uintmax_t kShownWhole = 64 * 1024;

std::string hexBytes(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Taken as unsigned char, so that a byte of 0x80 or more yields two indexes from 0 to 15 and
    // not a negative one.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// FNV-1a, 64 bits: enough to tell two large files apart in a diff.
std::string hashOfFile(const fs::path& path, uintmax_t size) {
    std::ifstream in(path, std::ios::binary);
    uint64_t hash = 14695981039346656037ull;
    char block[65536];
    // The last block is usually short: read then fails although gcount is above 0, and those bytes
    // must still be hashed. The next read on the failed stream leaves gcount at 0 and ends the
    // loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash ^= static_cast<unsigned char>(block[i]);
            hash *= 1099511628211ull;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%ju bytes, fnv1a64 %016llx", size, static_cast<unsigned long long>(hash));
    return text;
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string modeOf(fs::perms perms) {
    char text[8];
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, so the text
    // has exactly four digits, such as 0755.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(perms) & 07777);
    return text;
}

void addPaths(const fs::path& root, std::vector<std::string>& lines) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end; it != end;
         it.increment(error)) {
        if (error) break;
        const fs::path& path = it->path();
        // The generic form separates with a slash on every platform, which the test for
        // "registry/" below relies on.
        const std::string relative = fs::relative(path, root).generic_string();
        const std::string id = escaped(relative);
        // Does not follow links, so a link is listed as itself with its target's text, even when
        // the target does not exist.
        const fs::file_status status = fs::symlink_status(path);
        const std::string mode = modeOf(status.permissions());
        if (fs::is_symlink(status)) {
            lines.push_back(id + "\tlink\t" + mode + "\t" + escaped(fs::read_symlink(path).string()));
        } else if (fs::is_directory(status)) {
            lines.push_back(id + "\tdir\t" + mode);
        } else if (fs::is_regular_file(status)) {
            // Lock files and the registry's text files are listed by name and mode alone. Keys and
            // values get their own lines from addKey.
            if (endsWith(relative, ".lock")) {
                lines.push_back(id + "\tlock\t" + mode);
            } else if (relative.rfind("registry/", 0) == 0 && endsWith(relative, ".txt")) {
                lines.push_back(id + "\thive\t" + mode);
            } else {
                const uintmax_t size = fs::file_size(path);
                lines.push_back(id + "\tfile\t" + mode + "\t" +
                                (size > kShownWhole ? hashOfFile(path, size) : escaped(fileBytes(path))));
            }
        } else {
            lines.push_back(id + "\tother\t" + mode);
        }
    }
}

std::string typeName(uint32_t type) {
    switch (type) {
        case host::kRegNone:
            return "REG_NONE";
        case host::kRegSz:
            return "REG_SZ";
        case host::kRegExpandSz:
            return "REG_EXPAND_SZ";
        case host::kRegBinary:
            return "REG_BINARY";
        case host::kRegDword:
            return "REG_DWORD";
        case host::kRegMultiSz:
            return "REG_MULTI_SZ";
        case host::kRegQword:
            return "REG_QWORD";
        default:
            // The number keeps two unnamed types distinguishable in a diff.
            return "type " + std::to_string(type);
    }
}

std::string valueText(const host::RegValue& value) {
    // The data is escaped whole, so a terminating zero byte shows as \x00 and a string stored
    // without one gives a different line.
    if (value.type == host::kRegSz || value.type == host::kRegExpandSz || value.type == host::kRegMultiSz)
        return escaped(value.data);
    return hexBytes(value.data);
}

}  // namespace

// The result is printable ASCII. Escaping the backslash too keeps it unambiguous: a tab becomes
// \t, while a backslash followed by the letter t becomes \\t. Bytes from 0x7f up are written one
// by one, so a two-byte UTF-8 character gives two \x groups.
std::string escaped(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    out += "\\x";
                    out += kDigits[c >> 4];
                    out += kDigits[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

bool take(std::string& text, std::string& error) {
    std::vector<std::string> lines;
    addPaths(host::machineRoot(), lines);
    for (host::RegRoot root : {host::RegRoot::ClassesRoot, host::RegRoot::CurrentUser, host::RegRoot::LocalMachine,
                               host::RegRoot::Users})
        if (!addKey(host::RegKey(root), lines, true, error)) return false;
    // Makes the text independent of the order in which directories and keys were enumerated. text
    // is not touched before this point, so a failed take leaves the caller's as it was.
    std::sort(lines.begin(), lines.end());
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 1;
    text.clear();
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return true;
}

// Adds the key's own line, its values, and then each subkey by recursion, depth first. With
// sortValues false the values keep their enumeration order. On failure, lines keeps what was added
// so far.
bool addKey(const host::RegKey& key, std::vector<std::string>& lines, bool sortValues, std::string& error) {
    const std::string name = key.fullName();
    const std::string shownName = escaped(name);
    lines.push_back(shownName + "\tkey");
    std::vector<std::pair<std::string, host::RegValue>> values;
    for (uint32_t i = 0;; ++i) {
        std::string valueName;
        host::RegValue value;
        host::Result r = key.enumValue(i, valueName, &value);
        // Tested before ok(), because running out of items is the normal end of the enumeration
        // and not a failure.
        if (r.code == host::kErrorNoMoreItems) break;
        if (!r.ok()) {
            error = "cannot read the values of " + name + ": " + r.message;
            return false;
        }
        values.emplace_back(std::move(valueName), std::move(value));
    }
    if (sortValues) std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [valueName, value] : values)
        lines.push_back(shownName + " @\"" + escaped(valueName) + "\"\tvalue\t" + typeName(value.type) + "\t" +
                        valueText(value));
    for (uint32_t i = 0;; ++i) {
        std::string subKey;
        host::Result r = key.enumSubKey(i, subKey);
        if (r.code == host::kErrorNoMoreItems) break;
        host::RegKey child;
        // Opened only when the enumeration gave a name; a failure of either step ends in the same
        // report below.
        if (r.ok()) r = child.open(key, subKey, host::kKeyRead);
        if (!r.ok()) {
            error = "cannot read the keys below " + name + ": " + r.message;
            return false;
        }
        if (!addKey(child, lines, sortValues, error)) return false;
    }
    return true;
}

bool openKey(const std::string& name, host::RegKey& key, std::string& error) {
    // "HKLM\Software\X" splits into "HKLM" and "Software\X". Without a backslash the whole name is
    // the root and path stays empty.
    const size_t slash = name.find('\\');
    const std::string rootName = name.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    const struct {
        const char* shortName;
        host::RegRoot root;
    } roots[] = {{"HKCR", host::RegRoot::ClassesRoot},
                 {"HKCU", host::RegRoot::CurrentUser},
                 {"HKLM", host::RegRoot::LocalMachine},
                 {"HKU", host::RegRoot::Users}};
    for (const auto& r : roots) {
        // Either the short name or the one from regRootName matches, with upper and lower case
        // told apart.
        if (rootName == r.shortName || rootName == host::regRootName(r.root)) {
            host::Result opened = key.open(host::RegKey(r.root), path, host::kKeyRead);
            if (!opened.ok()) error = name + ": " + opened.message;
            return opened.ok();
        }
    }
    error = "no registry root in " + name;
    return false;
}

bool stringValue(const std::string& keyName, const std::string& valueName, std::string& text, std::string& error) {
    host::RegKey key;
    if (!openKey(keyName, key, error)) return false;
    host::RegValue value;
    if (host::Result r = key.readValue(valueName, value); !r.ok()) {
        error = keyName + " @\"" + valueName + "\": " + r.message;
        return false;
    }
    text = std::move(value.data);
    // Drops one terminating zero byte at most: the four bytes of "abc" and its terminator give
    // "abc", and data without a terminator stays whole. The value's type is not checked.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return true;
}

}  // namespace snapshots
