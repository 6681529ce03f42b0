/*
 * Turns a tree of registry keys into diffable text and back, keeping data bytes exact. formatHive
 * writes the header, walks the tree through formatKey and closes with the end line; formatData
 * picks a readable form for a value, or hex when the bytes don't fit that form. parseHive hands
 * the text to a Parser, which goes line by line: a key line sets the current key, and the value
 * lines after it fill that key. The two directions share the type table and the escape rules, so a
 * change to one needs its counterpart in the other. Subkeys stay sorted by compareNoCase, which
 * the binary searches in Key rely on.
 */
#include "host/posix/RegistryHive.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <unordered_set>

#include "host/PathMapping.h"
#include "host/Registry.h"

namespace host::registry {

namespace {

// The trailing space is part of the match: header() compares whatever follows it with the root
// name, byte for byte.
constexpr std::string_view kSignature = "ostra-host-registry 1 ";
// The format has no length or count of its own, so without this line a hive cut after any line
// would read as whole.
constexpr std::string_view kEndLine = "ostra-host-registry end";
constexpr char kHexDigits[] = "0123456789abcdef";

// Bytes outside A to Z pass unchanged whatever the locale, so names that differ in the case of a
// non-ASCII letter count as different names.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct TypeName {
    uint32_t type;
    std::string_view name;
};

// Serves writing and reading alike. A type added here without a case in formatData is written as
// hex(name).
constexpr TypeName kTypeNames[] = {
    {kRegNone, "none"},   {kRegSz, "sz"},       {kRegExpandSz, "expand_sz"}, {kRegBinary, "binary"},
    {kRegDword, "dword"}, {kRegMultiSz, "multi_sz"}, {kRegQword, "qword"},
};

const std::string_view* nameOfType(uint32_t type) {
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return &t.name;
    return nullptr;
}

// Takes a table name or a decimal number, the two spellings formatData puts inside hex(). Ten
// digits are enough for a uint32_t and cannot overflow the 64-bit sum; 4294967296 is then refused
// by the range check. type is untouched on failure.
bool typeOfName(std::string_view name, uint32_t& type) {
    for (const TypeName& t : kTypeNames)
        if (t.name == name) {
            type = t.type;
            return true;
        }
    if (name.empty() || name.size() > 10) return false;
    uint64_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + uint64_t(c - '0');
    }
    if (n > UINT32_MAX) return false;
    type = uint32_t(n);
    return true;
}

// The length of the well-formed UTF-8 sequence at s[i], or 0 when there is none.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end
    // of s fails without a bounds check of its own.
    auto byte = [&](size_t k) { return k < s.size() ? (unsigned char)s[k] : 0u; };
    unsigned c = byte(i);
    auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    // The lead bytes 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes.
    // They drop through to the final return, as do stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned c1 = byte(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
        if (c == 0xED && c1 > 0x9F) return 0;  // surrogate
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned c1 = byte(i + 1);
        // Below 0x90 the character would fit in three bytes; in the next check, above 0x8F it
        // would lie past U+10FFFF.
        if (c == 0xF0 && c1 < 0x90) return 0;
        if (c == 0xF4 && c1 > 0x8F) return 0;
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

// Where the text will stand, which decides what else must be escaped: Text runs to the end of the
// line, Quoted ends at a quotation mark, KeyName follows a backslash or the opening bracket.
enum class Field { Text, Quoted, KeyName };

void appendByteEscape(std::string& out, unsigned char b) {
    out += "\\x{";
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
    out += '}';
}

// Copies unescaped stretches in one go: plain marks where the pending stretch starts, and it is
// flushed before an escape and once more at the end.
void appendEscaped(std::string& out, std::string_view s, Field field) {
    size_t plain = 0;  // start of the bytes not yet copied
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        size_t n = 1;
        bool escape;
        if (c >= 0x20 && c < 0x7F) {
            // Other backslashes stay as they are, which keeps paths readable. The bytes \x{41} are
            // written \x{5c}x{41}, and unescape turns that back into the same six bytes. i + 1 is
            // at most s.size(), so substr cannot throw.
            escape = (c == '"' && field == Field::Quoted) || (c == '\\' && s.substr(i + 1, 2) == "x{") ||
                     // After the separator a key name "x{41}" would read as an escape.
                     (field == Field::KeyName && i == 1 && c == '{' && s[0] == 'x') ||
                     // Editors and mailers drop a line's trailing blanks.
                     (field == Field::Text && c == ' ' && i + 1 == s.size());
        } else if (c < 0x80) {
            escape = true;  // control characters
        } else {
            n = utf8SequenceLength(s, i);
            escape = n == 0;
            // Only the one bad byte is escaped and the next is judged afresh, so E2 82 without its
            // third byte becomes \x{e2}\x{82}.
            if (escape) n = 1;
        }
        if (escape) {
            out.append(s.data() + plain, i - plain);
            appendByteEscape(out, c);
            plain = i + 1;
        }
        i += n;
    }
    out.append(s.data() + plain, s.size() - plain);
}

// s[i] is a backslash; true and the byte when "\x{HH}" starts there.
bool decodeEscape(std::string_view s, size_t i, char& b) {
    // The length is tested first because the other tests read up to s[i + 5].
    if (i + 6 > s.size() || s[i + 1] != 'x' || s[i + 2] != '{' || s[i + 5] != '}') return false;
    int hi = hexValue(s[i + 3]), lo = hexValue(s[i + 4]);
    if (hi < 0 || lo < 0) return false;
    b = char(hi * 16 + lo);
    return true;
}

// Cannot fail: a backslash that starts no complete escape is kept as a literal backslash, just as
// appendEscaped leaves it.
std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0;;) {
        size_t backslash = s.find('\\', i);
        // With no backslash left the count is huge, and substr clips it to the rest of s.
        out.append(s.substr(i, backslash - i));
        if (backslash == std::string_view::npos) return out;
        char b;
        if (decodeEscape(s, backslash, b)) {
            out += b;
            i = backslash + 6;
        } else {
            out += '\\';
            i = backslash + 1;
        }
    }
}

void appendHex(std::string& out, std::string_view data) {
    for (unsigned char c : data) {
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
    }
}

// Empty text is valid and gives empty data. After a bad digit, out holds the bytes read so far, so
// callers must drop it on failure.
bool parseHexBytes(std::string_view s, std::string& out) {
    if (s.size() % 2 != 0) return false;
    out.clear();
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = hexValue(s[i]), lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
    }
    return true;
}

// "0x" and 1 to width*2 hex digits (width 4 or 8), stored as width bytes little-endian.
bool parseNumber(std::string_view s, size_t width, std::string& out) {
    if (s.size() < 3 || s[0] != '0' || s[1] != 'x' || s.size() - 2 > width * 2) return false;
    uint64_t n = 0;
    for (char c : s.substr(2)) {
        int v = hexValue(c);
        if (v < 0) return false;
        // The length check above allows at most 16 digits, so no bit is shifted out. Fewer digits
        // are fine: 0xff as a dword gives ff 00 00 00.
        n = (n << 4) | uint64_t(v);
    }
    out = width == 4 ? regDwordData(uint32_t(n)) : regQwordData(n);
    return true;
}

// Starts from the last byte, the most significant one: ff 00 00 00 gives 0xff. Data over 8 bytes
// would lose its high end, so formatData checks the width first.
uint64_t littleEndian(std::string_view data) {
    uint64_t n = 0;
    for (size_t i = data.size(); i-- > 0;) n = (n << 8) | (unsigned char)data[i];
    return n;
}

// A list that reads back as the same bytes: non-empty strings each with its zero, then a zero.
bool isPlainMultiString(std::string_view data) {
    // A lone zero is the empty list, written as "multi_sz:" with nothing after it.
    if (data == std::string_view("\0", 1)) return true;
    if (data.size() < 3 || data[0] == '\0' || data[data.size() - 1] != '\0' || data[data.size() - 2] != '\0')
        return false;
    // With the final zero set aside, two zeros in a row mean an empty string inside the list,
    // which multiString refuses. Such data has to go out as hex.
    return data.substr(0, data.size() - 1).find(std::string_view("\0\0", 2)) == std::string_view::npos;
}

// A break inside the switch means that the data lacks its type's usual shape and leads to the hex
// form at the bottom; a return means the readable form was written.
void formatData(std::string& out, const Value& v) {
    const std::string_view* name = nameOfType(v.type);
    const std::string& d = v.data;
    switch (v.type) {
        case kRegSz:
        case kRegExpandSz:
            // One final zero is implied by the text form, and further ones are escaped: "a" with
            // two zeros becomes sz:a\x{00}. Without a final zero, reading back would add a byte.
            if (d.empty() || d.back() != '\0') break;
            out.append(*name).append(":");
            appendEscaped(out, std::string_view(d).substr(0, d.size() - 1), Field::Text);
            return;
        case kRegMultiSz: {
            if (!isPlainMultiString(d)) break;
            out += "multi_sz:";
            // Without the list's own zero, what remains is strings that each end in a zero, so the
            // find below succeeds and the loop moves on every time.
            std::string_view rest(d.data(), d.size() - 1);
            bool first = true;
            while (!rest.empty()) {
                size_t zero = rest.find('\0');
                if (!first) out += ',';
                first = false;
                out += '"';
                appendEscaped(out, rest.substr(0, zero), Field::Quoted);
                out += '"';
                rest.remove_prefix(zero + 1);
            }
            return;
        }
        case kRegDword:
        case kRegQword: {
            size_t width = v.type == kRegDword ? 4 : 8;
            if (d.size() != width) break;
            char buf[32];
            // Padded to the full width, so 255 as a dword is 0x000000ff. The longest result, a
            // qword, takes 24 characters and the terminator.
            std::snprintf(buf, sizeof buf, "%s:0x%0*" PRIx64, v.type == kRegDword ? "dword" : "qword",
                          int(width * 2), littleEndian(d));
            out += buf;
            return;
        }
        case kRegBinary:
        case kRegNone:
            out.append(*name).append(":");
            appendHex(out, d);
            return;
        default:
            break;
    }
    out += "hex(";
    // A type without a name is written as its decimal number, which typeOfName reads back.
    out += name ? std::string(*name) : std::to_string(v.type);
    out += "):";
    appendHex(out, d);
}

// Values must come before subkeys, since a value line belongs to the last key line above it. path
// holds the escaped path of this key; it is one buffer shared by the whole recursion and is handed
// back unchanged.
void formatKey(std::string& out, const Key& key, std::string& path, bool isRoot) {
    // Other keys get their line even when empty, or an empty key would be lost. The root exists
    // anyway and needs "[]" only to hold values.
    if (!isRoot || !key.values.empty()) {
        out += "\n[";
        out += path;
        out += "]\n";
    }
    for (const Value& v : key.values) {
        out += '"';
        appendEscaped(out, v.name, Field::Quoted);
        out += "\" = ";
        formatData(out, v);
        out += '\n';
    }
    for (const auto& sub : key.subKeys) {
        // Cutting back to this length after the call removes the subkey's name before its sibling
        // is appended.
        size_t mark = path.size();
        if (!isRoot) path += '\\';
        appendEscaped(path, sub->name, Field::KeyName);
        formatKey(out, *sub, path, false);
        path.resize(mark);
    }
}

// Good for one text, as the state is not reset between calls. The line handlers return null when
// the line is fine, or a literal saying what is wrong, to which parse() adds the file and line.
// The names are views and the root a reference, so they must outlive the parser.
class Parser {
public:
    Parser(std::string_view rootName, std::string_view fileName, Key& root)
        : rootName_(rootName), fileName_(fileName), root_(root) {}

    Result parse(std::string_view text) {
        size_t lineNo = 0;
        bool ended = false;
        while (!text.empty() || lineNo == 0) {
            ++lineNo;
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            // Cannot eat data: a carriage return inside a name or text is written as an escape.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            const char* problem = nullptr;
            // Tested before anything else, so even a blank line after the end line is damage.
            if (ended)
                problem = "a line after the end line";
            else if (lineNo == 1)
                problem = header(line);
            else if (line == kEndLine)
                ended = true;
            else
                problem = entry(line);
            if (problem) return damaged(lineNo, problem);
        }
        if (!ended) return damaged(lineNo + 1, "cut short: the end line is missing");
        return Result::success();
    }

private:
    Result damaged(size_t lineNo, const char* problem) const {
        std::string detail = std::string(fileName_) + ":" + std::to_string(lineNo) + " (" + problem + ")";
        return Result::error(kErrorRegistryCorrupt, detail);
    }

    const char* header(std::string_view line) {
        if (line.substr(0, kSignature.size()) != kSignature) return "not a registry hive";
        if (line.substr(kSignature.size()) != rootName_) return "the hive of another root";
        return nullptr;
    }

    const char* entry(std::string_view line) {
        if (line.empty()) return nullptr;
        if (line[0] == '[') return keyLine(line);
        if (line[0] == '"') return valueLine(line);
        return "neither a key nor a value";
    }

    // Only the last bracket closes the line, so a key name may contain ']'. Parents that have no
    // line yet are made on the way down.
    const char* keyLine(std::string_view line) {
        if (line.size() < 2 || line.back() != ']') return "key line without its closing bracket";
        std::string_view inner = line.substr(1, line.size() - 2);
        Key* key = &root_;
        if (!inner.empty()) {
            std::string name;
            size_t depth = 0;
            // Runs one step past the end so that the last name is finished by the same code as
            // those before a backslash. For A\B, the backslash adds A and the end adds B below it.
            // A doubled or trailing backslash shows up as an empty name.
            for (size_t i = 0; i <= inner.size(); ++i) {
                char b;
                if (i < inner.size() && inner[i] == '\\' && decodeEscape(inner, i, b)) {
                    name += b;
                    // Together with the loop's own increment this skips the six characters of the
                    // escape.
                    i += 5;
                    continue;
                }
                if (i < inner.size() && inner[i] != '\\') {
                    name += inner[i];
                    continue;
                }
                if (name.empty()) return "empty key name";
                if (name.find('\0') != std::string::npos) return "zero byte in a key name";
                // A plain backslash separates names, so one can get in here only as \x{5c}.
                // Written back plain, it would split the key in two.
                if (name.find('\\') != std::string::npos) return "backslash in a key name";
                if (characterCount(name) > kRegMaxKeyNameLength) return "key name too long";
                if (++depth > kRegMaxKeyDepth) return "key path too deep";
                key = key->addSubKey(name);
                name.clear();
            }
        }
        // addSubKey finds a key without regard to case, so [Foo] after [foo] is caught too. A
        // parent made for a deeper path is not in the set and may still get its own line later.
        if (!listed_.insert(key).second) return "key listed twice";
        current_ = key;
        valueNames_.clear();
        return nullptr;
    }

    const char* valueLine(std::string_view line) {
        if (!current_) return "value before the first key";
        // The first quotation mark after the opening one ends the name, because one inside the
        // name is written \x{22}. That is why unescaping waits until the end is found.
        size_t close = line.find('"', 1);
        if (close == std::string_view::npos) return "value name without its closing quotation mark";
        Value v;
        v.name = unescape(line.substr(1, close - 1));
        if (v.name.find('\0') != std::string::npos) return "zero byte in a value name";
        if (characterCount(v.name) > kRegMaxValueNameLength) return "value name too long";
        std::string_view rest = line.substr(close + 1);
        if (rest.substr(0, 3) != " = ") return "value name not followed by \" = \"";
        rest.remove_prefix(3);
        // The first colon ends the type; later ones belong to the data, as in sz:C:\Program Files.
        size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return "value without a type";
        std::string_view typeToken = rest.substr(0, colon);
        std::string_view payload = rest.substr(colon + 1);
        if (const char* problem = data(typeToken, payload, v)) return problem;
        // A folded copy, so that the value keeps its own spelling. The set spares a search through
        // the key's values for every line.
        std::string folded = v.name;
        for (char& c : folded) c = lowerAscii(c);
        if (!valueNames_.insert(std::move(folded)).second) return "value listed twice";
        current_->values.push_back(std::move(v));
        return nullptr;
    }

    static const char* data(std::string_view typeToken, std::string_view payload, Value& v) {
        // More than 5 characters means at least one between the brackets. The bytes are taken
        // without checking their shape, since odd shapes are what this form is for.
        if (typeToken.size() > 5 && typeToken.substr(0, 4) == "hex(" && typeToken.back() == ')') {
            if (!typeOfName(typeToken.substr(4, typeToken.size() - 5), v.type)) return "unknown value type";
            return parseHexBytes(payload, v.data) ? nullptr : "bad hexadecimal data";
        }
        bool named = false;
        for (const TypeName& t : kTypeNames)
            if (t.name == typeToken) {
                v.type = t.type;
                named = true;
            }
        if (!named) return "unknown value type";
        switch (v.type) {
            case kRegSz:
            case kRegExpandSz:
                v.data = unescape(payload);
                // Puts back the terminating zero that formatData left out.
                v.data += '\0';
                return nullptr;
            case kRegMultiSz:
                return multiString(payload, v.data);
            case kRegDword:
                return parseNumber(payload, 4, v.data) ? nullptr : "bad dword data";
            case kRegQword:
                return parseNumber(payload, 8, v.data) ? nullptr : "bad qword data";
            default:
                return parseHexBytes(payload, v.data) ? nullptr : "bad hexadecimal data";
        }
    }

    // Builds the strings with a zero after each and one more for the list: "one","two" becomes
    // one, zero, two, zero, zero. An empty payload gives the lone zero of an empty list.
    static const char* multiString(std::string_view payload, std::string& out) {
        out.clear();
        while (!payload.empty()) {
            if (payload[0] != '"') return "multi_sz string without its quotation marks";
            size_t close = payload.find('"', 1);
            if (close == std::string_view::npos) return "multi_sz string without its closing quotation mark";
            std::string item = unescape(payload.substr(1, close - 1));
            // An empty string would put two zeros in a row, which marks the end of the list.
            if (item.empty()) return "empty multi_sz string";
            out += item;
            out += '\0';
            payload.remove_prefix(close + 1);
            if (!payload.empty()) {
                // A comma must lead to another string, so one at the end is refused.
                if (payload[0] != ',' || payload.size() == 1) return "multi_sz strings not separated by ','";
                payload.remove_prefix(1);
            }
        }
        out += '\0';
        return nullptr;
    }

    std::string_view rootName_;
    std::string_view fileName_;
    Key& root_;
    // Null until the first key line. The pointers here and in listed_ survive later insertions
    // because the tree holds keys by unique_ptr: a growing vector moves the pointers, not the
    // keys.
    Key* current_ = nullptr;
    std::unordered_set<const Key*> listed_;
    std::unordered_set<std::string> valueNames_;  // of the current key, without case
};

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        unsigned char x = (unsigned char)lowerAscii(a[i]), y = (unsigned char)lowerAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Counts the bytes that are not UTF-8 continuation bytes, so a two-byte letter counts once.
size_t characterCount(std::string_view name) {
    size_t n = 0;
    for (unsigned char c : name)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// The first key not ordered before name: the match if there is one, otherwise the place to insert
// it. Needs keys sorted by compareNoCase, so changing a key's name in place can break the search.
auto subKeyPosition(const std::vector<std::unique_ptr<Key>>& keys, std::string_view name) {
    auto before = [](const std::unique_ptr<Key>& k, std::string_view n) { return compareNoCase(k->name, n) < 0; };
    return std::lower_bound(keys.begin(), keys.end(), name, before);
}

}  // namespace

Key* Key::findSubKey(std::string_view subName) const {
    auto it = subKeyPosition(subKeys, subName);
    return it != subKeys.end() && compareNoCase((*it)->name, subName) == 0 ? it->get() : nullptr;
}

// An existing key keeps the spelling it was made with. A new one goes in at the position found,
// which keeps the order.
Key* Key::addSubKey(std::string_view subName, bool* created) {
    auto it = subKeyPosition(subKeys, subName);
    bool exists = it != subKeys.end() && compareNoCase((*it)->name, subName) == 0;
    if (created) *created = !exists;
    if (exists) return it->get();
    auto key = std::make_unique<Key>();
    key->name.assign(subName);
    return subKeys.insert(it, std::move(key))->get();
}

bool Key::removeSubKey(std::string_view subName) {
    auto it = subKeyPosition(subKeys, subName);
    if (it == subKeys.end() || compareNoCase((*it)->name, subName) != 0) return false;
    // Destroys the whole subtree, so pointers to keys or values in it become invalid.
    subKeys.erase(it);
    return true;
}

// A linear search, as values are kept in creation order. The pointer can go stale when a value is
// added or removed.
Value* Key::findValue(std::string_view valueName) {
    for (Value& v : values)
        if (equalsNoCase(v.name, valueName)) return &v;
    return nullptr;
}

const Value* Key::findValue(std::string_view valueName) const { return const_cast<Key*>(this)->findValue(valueName); }

Result parseHive(std::string_view text, std::string_view rootName, std::string_view fileName, Key& root) {
    root = Key();
    Result r = Parser(rootName, fileName, root).parse(text);
    // The parser fills root as it reads, so a failure halfway would otherwise leave part of the
    // hive behind.
    if (!r.ok()) root = Key();
    return r;
}

std::string formatHive(const Key& root, std::string_view rootName, size_t sizeHint) {
    std::string out;
    out.reserve(std::max<size_t>(sizeHint, 4096));
    out.append(kSignature).append(rootName).append("\n");
    std::string path;
    formatKey(out, root, path, true);
    out.append("\n").append(kEndLine).append("\n");
    return out;
}

}  // namespace host::registry
