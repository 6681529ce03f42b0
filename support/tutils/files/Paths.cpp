#include "support/tutils/files/Paths.h"
#include "support/tutils/files/PathKey.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/File.h"
#include "host/PathMapping.h"
#include "host/StdioFile.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/strings/CharSet.h"
#include "support/strings/TextEditing.h"

namespace {

constexpr int32_t kCreatePathCopyLength = kMaxPathLength + 1;

bool isDotsOnly(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] != '.') return false;
    return true;
}

bool isDotDot(const char* text, size_t length) {
    return length == 2 && text[0] == '.' && text[1] == '.';
}

// Resolves the dot components of a text of backslash-separated components in place and returns
// its new length. The kept components are written over the front of the text, never ahead of
// the component being read, so the text needs no second buffer.
class DotResolver {
public:
    DotResolver(char* text, size_t length) : text_(text), length_(length) {}

    size_t run() {
        const char* firstSeparator = static_cast<const char*>(std::memchr(text_, '\\', length_));
        if (firstSeparator == nullptr) return length_;
        const size_t firstLength = static_cast<size_t>(firstSeparator - text_);
        // A leading ".\" is never touched, and does not count as a name ".." could climb over.
        leadingDot_ = firstLength == 1 && text_[0] == '.';
        out_ = firstLength;
        kept_ = 1;
        names_ = !leadingDot_ && !isDotsOnly(text_, firstLength) ? 1 : 0;
        bool finalSeparator = false;
        for (size_t read = firstLength + 1;;) {
            size_t end = read;
            while (end < length_ && text_[end] != '\\') ++end;
            const char* part = text_ + read;
            const size_t partLength = end - read;
            if (end < length_) {
                middleComponent(part, partLength);
                read = end + 1;
                continue;
            }
            finalSeparator = lastComponent(part, partLength);
            break;
        }
        if (finalSeparator) text_[out_++] = '\\';
        // The root of the file system ("\" of a native path) is never cut away to nothing, which
        // would name the working directory instead.
        if (out_ == 0 && text_[0] == '\\') out_ = 1;
        return out_;
    }

private:
    // The start of the last kept component.
    size_t lastStart() const {
        size_t i = out_;
        while (i > 0 && text_[i - 1] != '\\') --i;
        return i;
    }
    bool lastIsDotDot() const {
        size_t start = lastStart();
        return isDotDot(text_ + start, out_ - start);
    }
    // Whether a ".." has nothing it may climb over: every kept component is made of dots, or
    // the last one is "..".
    bool dotDotStays() const { return names_ == 0 || lastIsDotDot(); }

    // The part lies in the text behind the kept ones; moving it may overwrite it, so it is
    // looked at first.
    void push(const char* part, size_t length) {
        if (!isDotsOnly(part, length)) ++names_;
        text_[out_++] = '\\';
        std::memmove(text_ + out_, part, length);
        out_ += length;
        ++kept_;
    }
    void pop() {
        size_t start = lastStart();
        if (!isDotsOnly(text_ + start, out_ - start)) --names_;
        out_ = start - 1;
        --kept_;
    }

    void middleComponent(const char* part, size_t length) {
        if (length == 1 && part[0] == '.') return;
        if (!isDotDot(part, length)) {
            push(part, length);
        } else if (dotDotStays()) {
            push(part, length);
        } else if (kept_ > 1) {
            pop();
        }
        // Otherwise the component before it is the first one (a drive, or the first name of a
        // relative path), which stays while the ".." goes.
    }

    // Returns whether the text keeps a final separator.
    bool lastComponent(const char* part, size_t length) {
        if (isDotDot(part, length)) {
            // Cut at the backslash in front of the component before it, unless that one is the
            // first component or "..", which nothing can climb over.
            if (kept_ > 1 && !lastIsDotDot())
                pop();
            else
                push(part, length);
            return false;
        }
        // A final pair of backslashes ("\\\\" of a server path) stays, a single one goes; so
        // does a leading ".\".
        if (length == 0) return kept_ > 1 ? lastStart() == out_ : leadingDot_;
        if (!(length == 1 && part[0] == '.')) push(part, length);
        return false;
    }

    char* text_;
    size_t length_;
    size_t out_ = 0;
    size_t kept_ = 0;   // components written
    size_t names_ = 0;  // of them, those not made of dots alone (a leading ".\" aside)
    bool leadingDot_ = false;
};

// Writes the path with its separators made backslashes and their runs collapsed into the
// buffer (room for its length and a terminator); a leading pair stays a pair. Returns the
// length written.
size_t unifySeparators(const char* path, size_t length, char* buffer) {
    size_t out = 0;
    size_t i = 0;
    if (length >= 2 && host::isSeparator(path[0]) && host::isSeparator(path[1])) {
        buffer[out++] = '\\';
        buffer[out++] = '\\';
        i = 2;
    }
    while (i < length) {
        if (!host::isSeparator(path[i])) {
            buffer[out++] = path[i++];
            continue;
        }
        buffer[out++] = '\\';
        while (i < length && host::isSeparator(path[i])) ++i;
    }
    return out;
}

bool hasTerminator(const char* path, int32_t size) {
    return path != nullptr && size > 0 && std::memchr(path, '\0', static_cast<size_t>(size)) != nullptr;
}

// The length of the path with its "." and ".." resolved, as DotResolver gives it; a "\\?\" or
// "\\.\" prefix stays as it is and the path behind it is resolved alone, or its dot would go.
size_t resolveDots(char* text, size_t length) {
    if (length > 4 && text[0] == '\\' && text[1] == '\\' && (text[2] == '?' || text[2] == '.') && text[3] == '\\')
        return 4 + DotResolver(text + 4, length - 4).run();
    return DotResolver(text, length).run();
}

// Where the directories that createPathImpl may create begin: behind a drive root or a
// server name, then behind any separators there, but never past the last character.
size_t firstCreatablePosition(const char* path, size_t length) {
    size_t start = 0;
    if (length >= 3 && path[1] == ':' && path[2] == '\\') {
        start = 2;
    } else if (length >= 2 && path[0] == '\\' && path[1] == '\\') {
        const void* serverEnd = std::memchr(path + 2, '\\', length - 2);
        start = serverEnd != nullptr ? static_cast<size_t>(static_cast<const char*>(serverEnd) - path) : length - 1;
    }
    while (start + 1 < length && path[start] == '\\') ++start;
    return start;
}

}  // namespace

bool pathExists(const char* path) {
    return path != nullptr && *path != '\0' && host::pathExists(path);
}

bool isDirectory(const char* path) {
    return path != nullptr && *path != '\0' && host::isDirectory(path);
}

void createPathImpl(ErrorChain** error, const char* path, bool createLast) {
    static const char* const kLocation = "createPathImpl";
    if (path == nullptr || *path == '\0') {
        makeError(error, kLocation, -1, "Empty string argument");
        return;
    }
    char copy[kCreatePathCopyLength + 1];
    size_t length = 0;
    while (length < static_cast<size_t>(kCreatePathCopyLength) && path[length] != '\0') {
        copy[length] = path[length] == '/' ? '\\' : path[length];
        ++length;
    }
    copy[length] = '\0';
    if (length > static_cast<size_t>(kMaxPathLength)) {
        makeError(error, kLocation, -1, "Path length exceeds MAX_PATH");
        return;
    }

    // From the deepest folder that is there: those above it are there too, and above a folder of
    // the host's own (the machine's root) a path is no longer the host's but names the C: drive.
    size_t first = firstCreatablePosition(copy, length);
    for (size_t i = length; i-- > first + 1;) {
        if (copy[i] == '\\' && host::isDirectory(std::string_view(copy, i + 1))) {
            first = i + 1;
            break;
        }
    }
    host::Result failure;
    size_t failedLength = 0;
    for (size_t i = first; i < length; ++i) {
        const bool lastCharacter = i + 1 == length;
        if (copy[i] != '\\' && !(createLast && lastCharacter)) continue;
        std::string_view prefix(copy, i + 1);
        host::FileInfo info;
        if (host::getFileInfo(prefix, info).ok()) {
            if (!info.isDirectory()) {
                copy[i + 1] = '\0';
                makeError(error, kLocation, static_cast<int32_t>(host::kErrorAlreadyExists),
                          "%s already exists, but is not a valid directory", copy);
                return;
            }
            failure = host::Result::success();
            continue;
        }
        host::Result created = host::createDirectory(prefix);
        if (created.ok() || created.code == host::kErrorAlreadyExists) {
            failure = host::Result::success();
            continue;
        }
        // Remembered, but forgotten again when a deeper level turns out fine: only a failure
        // after the last good level stops the path from being usable.
        if (failure.ok()) {
            failure = std::move(created);
            failedLength = prefix.size();
        }
    }
    if (!failure.ok()) {
        copy[failedLength] = '\0';
        makeHostError(error, kLocation, failure, "%s %s", copy, HostErrorText(failure).c_str());
        return;
    }
    ErrorChain::release(error);
}

void createPath(ErrorChain** error, const char* path) {
    createPathImpl(error, path, true);
}

String& normalizePath(String& out, const char* path) {
    if (path == nullptr || *path == '\0') {
        out.assign("");
        return out;
    }
    const size_t length = std::strlen(path);
    String result;
    if (length < static_cast<size_t>(INT32_MAX)) result.reserve(static_cast<int32_t>(length), false);
    char* buffer = result.writableBuffer();
    if (buffer == nullptr) {
        out.release();
        return out;
    }
    size_t unified = unifySeparators(path, length, buffer);
    buffer[resolveDots(buffer, unified)] = '\0';
    out = std::move(result);
    return out;
}

void resolveDotSegments(String& path) {
    if (path.c_str() == nullptr || *path.c_str() == '\0') return;
    char* text = path.writableBuffer();
    if (text == nullptr) return;
    text[resolveDots(text, std::strlen(text))] = '\0';
}

int32_t normalizePathInPlace(char* path) {
    if (path == nullptr || *path == '\0') return 0;
    int32_t count = trimWhitespace(path);
    auto unify = [&count, path] {
        for (char* p = path; *p != '\0'; ++p) {
            if (*p != '/') continue;
            *p = '\\';
            ++count;
        }
        if (path[0] != '\0' && path[1] != '\0') {
            int32_t removed = collapseCharRuns(path + 1, '\\', nullptr, false);
            if (removed > 0) count += removed;
        }
    };
    unify();
    if (path[0] == '\0') return count;
    CharSet blanks;
    blanks.addAll(" \t\n\v\f\r");
    int32_t removed = collapseCharRuns(path, '\\', &blanks, true);
    if (removed > 0) count += removed;
    unify();
    return count;
}

int32_t setPathSeparators(char* path, char separator) {
    if (path == nullptr || *path == '\0') return 0;
    if (separator == '\0') separator = '\\';
    int32_t count = 0;
    for (char* p = path; *p != '\0'; ++p) {
        if (!host::isSeparator(*p) || *p == separator) continue;
        *p = separator;
        ++count;
    }
    if (path[1] != '\0') {
        int32_t removed = collapseCharRuns(path + 1, separator, nullptr, false);
        if (removed > 0) count += removed;
    }
    return count;
}

int32_t collapseDoubleSeparators(char* path) {
    if (path == nullptr) return 0;
    char* write = path;
    const char* read = path;
    // "\\server\share" names a share: its leading pair is not a doubled separator.
    if (read[0] == '\\' && read[1] == '\\') {
        write += 2;
        read += 2;
        while (host::isSeparator(read[0])) ++read;
    }
    for (; *read != '\0'; ++read) {
        if (host::isSeparator(read[0]) && host::isSeparator(read[1])) continue;
        *write++ = *read;
    }
    *write = '\0';
    return static_cast<int32_t>(read - write);
}

void stripTrailingSeparators(char* path, int32_t size) {
    if (!hasTerminator(path, size)) return;
    size_t length = std::strlen(path);
    while (length > 1 && host::isSeparator(path[length - 1])) path[--length] = '\0';
}

bool appendPathComponent(char* path, const char* component, int32_t size) {
    if (!hasTerminator(path, size)) return false;
    if (component == nullptr) component = "";
    size_t length = std::strlen(path);
    if (length > 0 && !host::isSeparator(path[length - 1]) && *component != '\0') {
        if (length + 1 >= static_cast<size_t>(size)) return false;
        path[length++] = '\\';
        path[length] = '\0';
    }
    if (host::isSeparator(*component)) ++component;
    int32_t room = size - static_cast<int32_t>(length);
    int32_t copied = copyBounded(path + length, component, room);
    return static_cast<size_t>(copied - 1) == std::strlen(component);
}

String& getDirectoryPart(String& out, const char* path) {
    String normal;
    normalizePath(normal, path);
    const char* text = normal.c_str() != nullptr ? normal.c_str() : "";
    const char* slash = std::strrchr(text, '\\');
    if (slash == nullptr) {
        out.release();
        return out;
    }
    int32_t length = static_cast<int32_t>(slash - text);
    if (length == 0) length = 1;  // the root keeps its separator
    out.assignN(text, length);
    return out;
}

String& getFileNamePart(String& out, const char* path) {
    String normal;
    normalizePath(normal, path);
    const char* text = normal.c_str() != nullptr ? normal.c_str() : "";
    const char* slash = std::strrchr(text, '\\');
    out.assign(slash != nullptr ? slash + 1 : text);
    return out;
}

FILE* fopenUtf8(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return host::openStdioFile(path, mode);
}

std::string pathCompareKey(const char* path) {
    std::string key(path != nullptr ? path : "");
    if (key.empty()) return key;
    (void)setPathSeparators(&key[0], 0);
    key.resize(std::strlen(key.c_str()));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}
