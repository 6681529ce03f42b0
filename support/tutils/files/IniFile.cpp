/*
 * Reads and edits INI files as arrays of heap-allocated lines. A lookup loads the whole file,
 * walks the lines once while remembering the section it is in, and frees them. A write loads the
 * lines the same way, applies one change to the array, then joins them into a single block that
 * replaces the file's contents, so a failure before that last step leaves the file as it was. Both
 * sides share the line parser, whose results point into the line and are valid only as long as it
 * lives.
 */
#include "support/tutils/files/IniFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "host/File.h"
#include "host/PathMapping.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr size_t kReadPiece = 65536;
constexpr char kLineEnd[] = "\r\n";  // what the C runtime's text mode writes for a line feed
// The array size includes the NUL, so this is 3 - 1 = 2.
constexpr size_t kLineEndLength = sizeof kLineEnd - 1;
constexpr const char* kWriteLocation = "writeIniValue";
// The UTF-8 byte-order mark that some editors put at a file's start: it belongs to no line, so
// the first section's name is read without it, and it is written back where it stood.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The two failures differ only in the message a write reports; lookups treat both as an unreadable
// file.
enum class ReadResult { Read, Failed, ZeroByte };

enum class LineKind { Comment, Header, Key, Other };

// The views point into the parsed line. The name stops before the ']' or '=' without a NUL of its
// own, while the value runs to the end of the line and is terminated.
struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  // the header's name, or the key
    const char* value = nullptr;
};

// Nothing is trimmed: "a = 1" has the key "a " and the value " 1", and a header with a space in
// front of it is not a header.
ParsedLine parseLine(const char* line) {
    ParsedLine parsed;
    if (line[0] == ';') {
        parsed.kind = LineKind::Comment;
        return parsed;
    }
    // Text after the ']' is ignored. Without a ']' the line goes on to the key test, so "[a=1" is
    // the key "[a" with the value "1".
    if (line[0] == '[') {
        if (const char* close = std::strchr(line + 1, ']')) {
            parsed.kind = LineKind::Header;
            parsed.name = std::string_view(line + 1, static_cast<size_t>(close - line - 1));
            return parsed;
        }
    }
    if (const char* equals = std::strchr(line, '=')) {
        parsed.kind = LineKind::Key;
        parsed.name = std::string_view(line, static_cast<size_t>(equals - line));
        parsed.value = equals + 1;
    }
    return parsed;
}

char* copyLine(const char* text, size_t length) {
    char* line = static_cast<char*>(heapAllocate(length + 1));
    if (line == nullptr) return nullptr;
    std::memcpy(line, text, length);
    line[length] = '\0';
    return line;
}

// "prefix" + "middle" + "suffix" as a new heap line.
char* joinLine(std::string_view prefix, std::string_view middle, std::string_view suffix) {
    const size_t length = prefix.size() + middle.size() + suffix.size();
    char* line = static_cast<char*>(heapAllocate(length + 1));
    if (line == nullptr) return nullptr;
    std::memcpy(line, prefix.data(), prefix.size());
    std::memcpy(line + prefix.size(), middle.data(), middle.size());
    std::memcpy(line + prefix.size() + middle.size(), suffix.data(), suffix.size());
    line[length] = '\0';
    return line;
}

// The whole rest of the file into one heap block; null on a read error or exhausted memory.
char* readAll(FILE* file, size_t& length) {
    size_t capacity = kReadPiece;
    char* data = static_cast<char*>(heapAllocate(capacity));
    length = 0;
    while (data != nullptr) {
        // Grown only when full: most files fit in the first piece, and are read without a copy.
        if (length == capacity) {
            // data keeps the old block until the growth has succeeded, so the exit below can still
            // free it.
            char* grown = static_cast<char*>(heapReallocate(data, capacity * 2));
            if (grown == nullptr) break;
            data = grown;
            capacity *= 2;
        }
        // The growth above leaves at least one byte free, so a result of 0 means the end of the
        // file or an error, never a full block. A short read just goes round again.
        const size_t got = std::fread(data + length, 1, capacity - length, file);
        length += got;
        if (got > 0) continue;
        if (std::ferror(file) == 0) return data;
        break;
    }
    heapFree(data);
    return nullptr;
}

// Takes over the line in every case: it is freed when the array cannot grow. A null line counts as
// exhausted memory, so callers can pass the result of joinLine or keyLine directly.
bool insertLine(GrowableArray<char*>& lines, int32_t at, char* line) {
    if (line == nullptr) return false;
    if (!lines.setCount(lines.count() + 1)) {
        heapFree(line);
        return false;
    }
    char** data = lines.data();
    // The count already includes the new slot: inserting at 1 into three lines makes it 4 and
    // moves 4 - 1 - 1 = 2 pointers.
    std::memmove(data + at + 1, data + at, sizeof(char*) * static_cast<size_t>(lines.count() - 1 - at));
    data[at] = line;
    return true;
}

void removeLine(GrowableArray<char*>& lines, int32_t at) {
    char** data = lines.data();
    heapFree(data[at]);
    std::memmove(data + at, data + at + 1, sizeof(char*) * static_cast<size_t>(lines.count() - 1 - at));
    (void)lines.setCount(lines.count() - 1);
}

// Both texts must be non-null; applyChange builds a key line only when it has a key and a value.
char* keyLine(const char* key, const char* value) {
    return joinLine(key, "=", value);
}

// Appends a name and its NUL behind pos, cut to what is left of the size.
void appendName(char* out, int32_t size, int32_t& pos, std::string_view name) {
    if (size - pos - 1 <= 0) return;
    size_t n = name.size();
    // Leaves room for the name's NUL and for the final one that readIniString writes. With size 10
    // and pos 0 a name gets at most 8 bytes, its NUL goes to index 8, and pos becomes 9, the last
    // index.
    const size_t room = static_cast<size_t>(size - pos - 2);
    if (n > room) n = room;
    std::memcpy(out + pos, name.data(), n);
    out[pos + static_cast<int32_t>(n)] = '\0';
    pos += static_cast<int32_t>(n) + 1;
}

// The lines of the file; with mark, a byte-order mark at its start is taken off the first line
// and told there.
ReadResult readLines(GrowableArray<char*>& lines, FILE* file, bool* mark = nullptr) {
    freeTextLines(lines);
    if (mark != nullptr) *mark = false;
    // A null file counts as read and has no lines.
    if (file == nullptr) return ReadResult::Read;
    size_t length = 0;
    char* text = readAll(file, length);
    if (text == nullptr) return ReadResult::Failed;
    // Lines are kept as terminated strings, so a zero byte would hide whatever follows it on its
    // line.
    if (std::memchr(text, '\0', length) != nullptr) {
        heapFree(text);
        return ReadResult::ZeroByte;
    }
    size_t start = 0;
    if (mark != nullptr && std::string_view(text, length).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        *mark = true;
        start = kByteOrderMark.size();
    }
    bool complete = true;
    // A line feed ends a line and does not begin another: "a\nb" and "a\nb\n" both give two lines.
    // The last line needs no line feed.
    while (start < length) {
        const char* end = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
        const size_t lineEnd = end != nullptr ? static_cast<size_t>(end - text) : length;
        char* line = copyLine(text + start, lineEnd - start);
        if (line == nullptr || !lines.append(line)) {
            // The array did not take the line, so it still belongs to this function.
            heapFree(line);
            complete = false;
            break;
        }
        start = lineEnd + 1;
    }
    heapFree(text);
    if (complete) return ReadResult::Read;
    // A partial result is thrown away, so no caller can mistake it for the whole file.
    freeTextLines(lines);
    return ReadResult::Failed;
}

// The file's lines, or none for a file that does not exist, and whether it begins with a
// byte-order mark. False for a file that exists but cannot be read: it must never be taken for an
// empty one and written back as such.
bool loadLines(ErrorChain** error, const char* path, GrowableArray<char*>& lines, bool& mark) {
    mark = false;
    // Cleared so that an ENOENT seen below comes from this open and not from an earlier call.
    errno = 0;
    FILE* file = fopenUtf8(path, "rt");
    if (file == nullptr) {
        // Both the error code and the path check must say that the file is missing before it
        // counts as empty.
        if (errno == ENOENT && !host::pathExists(path)) return true;
        makeError(error, kWriteLocation, -1, "Could not open %s for reading", path);
        return false;
    }
    const ReadResult read = readLines(lines, file, &mark);
    std::fclose(file);
    if (read == ReadResult::ZeroByte) {
        makeError(error, kWriteLocation, -1,
                  "Refused to change %s: it holds a zero byte, so it is no file of text lines and a rewrite "
                  "would lose what follows the zero",
                  path);
    } else if (read == ReadResult::Failed) {
        makeError(error, kWriteLocation, -1, "Could not read %s", path);
    }
    return read == ReadResult::Read;
}

bool storeLines(ErrorChain** error, const char* path, const GrowableArray<char*>& lines, bool mark) {
    // Measured first, so that one block holds everything: the lines "ab" and "c" need 4 + 3 = 7
    // bytes, plus 3 for a mark.
    size_t total = mark ? kByteOrderMark.size() : 0;
    for (const char* line : lines) total += std::strlen(line) + kLineEndLength;
    // An empty result still asks for one byte, so that null can only mean exhausted memory; the
    // write below uses total and leaves that byte out.
    HeapBlock<char> text = allocateHeapBlock<char>(total > 0 ? total : 1);
    if (text == nullptr) {
        makeError(error, kWriteLocation, -1, "Out of memory while writing %s", path);
        return false;
    }
    char* out = text.get();
    size_t at = 0;
    if (mark) {
        std::memcpy(out, kByteOrderMark.data(), kByteOrderMark.size());
        at = kByteOrderMark.size();
    }
    for (const char* line : lines) {
        const size_t length = std::strlen(line);
        std::memcpy(out + at, line, length);
        // Each line gets an ending, including a last line that had none in the file.
        std::memcpy(out + at + length, kLineEnd, kLineEndLength);
        at += length + kLineEndLength;
    }
    const host::Result stored = host::replaceFileContents(path, std::string_view(out, total));
    if (stored.ok()) return true;
    makeHostError(error, kWriteLocation, stored);
    pushError(error, kWriteLocation, -1, "Could not write %s", path);
    return false;
}

// A section, key or value holding a line break would add lines of its own to the file.
bool holdsLineBreak(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

// True means refused, with the error already made. The before key is not checked, because it is
// only compared and never written.
bool refuseLineBreaks(ErrorChain** error, const char* path, const char* section, const char* key, const char* value) {
    const char* field = holdsLineBreak(section) ? "section"
                        : holdsLineBreak(key)   ? "key"
                        : holdsLineBreak(value) ? "value"
                                                : nullptr;
    if (field == nullptr) return false;
    makeError(error, kWriteLocation, -1,
              "Refused to write to %s: the %s holds a line break, which would add lines of its own", path, field);
    return true;
}

bool sameNoCase(std::string_view a, const char* b) {
    return host::equalsNoCase(a, b);
}

// The change of writeIniValue on the lines; false only when memory runs out.
bool applyChange(GrowableArray<char*>& lines, const char* section, const char* key, const char* value,
                 const char* before) {
    // One walk serves three changes: a null key removes the section's headers and keys, a null
    // value removes the key, and otherwise the key is set. Comments and lines that are neither
    // header nor key stay in each case.
    std::string current;
    std::string previous;
    int32_t insertAt = -1;  // the before key's line, once seen
    int32_t last = -1;      // the target section's last header or key line so far
    for (int32_t i = 0; i < lines.count();) {
        const ParsedLine line = parseLine(lines[i]);
        if (line.kind == LineKind::Comment || line.kind == LineKind::Other) {
            ++i;
            continue;
        }
        if (line.kind == LineKind::Header) {
            // A header also closes the section above it, so that name is kept for the test whether
            // the target section has just ended.
            previous = current;
            current.assign(line.name);
            if (key == nullptr) {
                if (sameNoCase(current, section)) {
                    // The following line moves into slot i, so i must not advance.
                    removeLine(lines, i);
                    last = i - 1;
                    continue;
                }
            } else if (value != nullptr && sameNoCase(previous, section)) {
                // The end of the target section: the new line goes in before this header.
                int32_t at = before != nullptr && insertAt >= 0 ? insertAt : last + 1;
                // Without a before key the new line goes below the section's last header or key.
                // For "[a]", "x=1", an empty line and "[b]", last is 1 and the line goes in at 2,
                // which keeps the empty line in front of "[b]". A later section of the same name
                // is not reached.
                if (at > i) at = i;
                return insertLine(lines, at, keyLine(key, value));
            }
            last = i++;
            continue;
        }
        if (!sameNoCase(current, section)) {
            ++i;
            continue;
        }
        if (key == nullptr) {
            removeLine(lines, i);
            continue;
        }
        if (before != nullptr && line.name == before) {
            // Later removals happen below this line, so the index stays right until the insertion.
            insertAt = i;
            last = i++;
            continue;
        }
        if (line.name != key) {
            last = i++;
            continue;
        }
        if (value != nullptr && before == nullptr) {
            // The new line is made before the old one is freed, so running out of memory leaves
            // the array intact. The key keeps its place in the section.
            char* replaced = keyLine(key, value);
            if (replaced == nullptr) return false;
            heapFree(lines[i]);
            lines[i] = replaced;
            return true;
        }
        // Reached when the key is to be deleted or to move in front of the before key. Without a
        // before key the first match ends the work; with one the walk goes on, since the before
        // key may still follow.
        removeLine(lines, i);
        if (before == nullptr) return true;
    }
    // Removing something that is not there counts as success.
    if (key == nullptr || value == nullptr) return true;
    if (current != section && !insertLine(lines, lines.count(), joinLine("[", section, "]"))) return false;
    // Taken after a header may have been added, so without a before key the line lands below that
    // header.
    const int32_t at = before != nullptr && insertAt >= 0 ? insertAt : lines.count();
    return insertLine(lines, at, keyLine(key, value));
}

}  // namespace

bool readTextLines(GrowableArray<char*>& lines, FILE* file) { return readLines(lines, file) == ReadResult::Read; }

void freeTextLines(GrowableArray<char*>& lines) {
    // The strings go first, because the array holds the only pointers to them.
    for (char* line : lines) heapFree(line);
    lines.release();
}

// A null section lists all section names, a null key lists the keys of the section, and with both
// given the value is copied. A listing is a row of terminated names with one more NUL behind it:
// the keys "a" and "bc" give 2 + 3 = 5 as the result, which leaves out that last NUL.
int32_t readIniString(const char* path, const char* section, const char* key, const char* defaultValue, char* out,
                      int32_t size) {
    if (path == nullptr || out == nullptr || size < 1) return 0;
    FILE* file = fopenUtf8(path, "rt");
    // A file that cannot be opened or read gives 0 before out is touched, so the default is not
    // copied either.
    if (file == nullptr) return 0;
    GrowableArray<char*> lines;
    // Not used further here, but passing it makes readLines take the mark off; otherwise a header
    // on the first line would not begin with '['.
    bool mark = false;
    const bool read = readLines(lines, file, &mark) == ReadResult::Read;
    std::fclose(file);
    if (!read) return 0;

    std::string current;
    int32_t pos = 0;
    bool found = false;
    for (const char* text : lines) {
        const ParsedLine line = parseLine(text);
        if (line.kind == LineKind::Header) {
            current.assign(line.name);
            if (section == nullptr) appendName(out, size, pos, line.name);
        } else if (line.kind == LineKind::Key && key != nullptr) {
            // A value lookup compares section and key exactly, while the key listing below ignores
            // the section's case. The first match wins.
            if (section != nullptr && line.name == key && current == section) {
                // pos is still 0 here, since names are appended only when the section or the key
                // is null. One byte stays free for the NUL at the end.
                pos += copyBounded(out, line.value, size - pos - 1);
                found = true;
                break;
            }
        } else if (line.kind == LineKind::Key && section != nullptr && sameNoCase(current, section)) {
            appendName(out, size, pos, line.name);
        }
    }
    if (section != nullptr && key != nullptr && defaultValue != nullptr && !found)
        pos += copyBounded(out, defaultValue, size - pos - 1);
    out[pos] = '\0';
    freeTextLines(lines);
    return pos;
}

// Unlike readIniString, this ignores case in both section and key and has no size limit. The value
// is left alone unless the key is found.
bool readIniValue(const char* path, const char* section, const char* key, String& value) {
    if (path == nullptr || section == nullptr || key == nullptr) return false;
    FILE* file = fopenUtf8(path, "rt");
    if (file == nullptr) return false;
    GrowableArray<char*> lines;
    bool mark = false;
    const bool read = readLines(lines, file, &mark) == ReadResult::Read;
    std::fclose(file);
    if (!read) return false;

    std::string current;
    bool found = false;
    for (const char* text : lines) {
        const ParsedLine line = parseLine(text);
        if (line.kind == LineKind::Header) {
            current.assign(line.name);
        } else if (line.kind == LineKind::Key && sameNoCase(current, section) && sameNoCase(line.name, key)) {
            // The text lies inside the line, so it has to be taken over before the lines are
            // freed.
            value.assign(line.value);
            found = true;
            break;
        }
    }
    freeTextLines(lines);
    return found;
}

bool writeIniValue(const char* path, const char* section, const char* key, const char* value, const char* before,
                   ErrorChain** error) {
    // An earlier error is dropped first, so that the chain tells only of this call.
    if (error != nullptr) ErrorChain::release(error);
    if (path == nullptr || *path == '\0' || section == nullptr) {
        makeError(error, kWriteLocation, -1, "Invalid input arguments - no file or no section");
        return false;
    }
    if (refuseLineBreaks(error, path, section, key, value)) return false;
    GrowableArray<char*> lines;
    bool mark = false;
    if (!loadLines(error, path, lines, mark)) return false;
    // Running out of memory may leave the array half changed, but it is then discarded and nothing
    // is stored.
    bool written = applyChange(lines, section, key, value, before);
    if (!written) makeError(error, kWriteLocation, -1, "Out of memory while changing %s", path);
    written = written && storeLines(error, path, lines, mark);
    freeTextLines(lines);
    return written;
}
