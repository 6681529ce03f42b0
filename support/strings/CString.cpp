/*
 * Copies, appends, formats and compares NUL-terminated bytes without going past a given size.
 * copyBounded does the copying: copyWhole works out from its return value whether the source was
 * cut, and appendBounded runs it on the room behind the existing text. The variadic formatter just
 * forwards to the va_list form. The case-insensitive comparisons turn null into the empty text
 * before they hand over to the host's comparison.
 */
#include "support/strings/CString.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/PathMapping.h"

namespace {

// Bytes of 0x80 and above count as negative, whatever the signedness of char.
int32_t signedByte(char c) {
    int32_t value = static_cast<unsigned char>(c);
    // 0xc3 is 195 and gives 195 - 256 = -61, so it sorts below the letter A at 65.
    return value < 0x80 ? value : value - 0x100;
}

}  // namespace

int32_t copyBounded(char* destination, const char* source, int32_t size) {
    if (size <= 0 || destination == nullptr) return 0;
    int32_t copied = 0;
    if (source != nullptr) {
        while (copied < size - 1 && source[copied] != '\0') {
            destination[copied] = source[copied];
            ++copied;
        }
    }
    destination[copied] = '\0';
    return copied + 1;
}

bool copyWhole(char* destination, const char* source, int32_t size) {
    const int32_t copied = copyBounded(destination, source, size);
    // copied - 1 is the index where copying stopped, so a NUL there means nothing was cut. With
    // size 4, "abc" stops at its NUL and gives true, while "abcd" stops at the d and gives false.
    // The test for copied > 0 comes first because a refused copy would index -1.
    return copied > 0 && (source == nullptr || source[copied - 1] == '\0');
}

int32_t appendBounded(char* buffer, const char* source, int32_t size) {
    if (size <= 0 || buffer == nullptr) return 0;
    const void* end = std::memchr(buffer, '\0', static_cast<size_t>(size));
    if (end == nullptr) return 0;
    int32_t existing = static_cast<int32_t>(static_cast<const char*>(end) - buffer);
    // existing is at most size - 1, so at least the terminator fits. With size 8 and "abc" in the
    // buffer, 5 bytes remain: four characters and the NUL.
    return copyBounded(buffer + existing, source, size - existing);
}

int32_t formatToBufferV(char* buffer, int32_t size, const char* format, va_list args) {
    if (size <= 0 || buffer == nullptr) return 0;
    if (format == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    int needed = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    if (needed < 0) {
        // The C library leaves the buffer's contents unspecified when the formatter fails.
        buffer[0] = '\0';
        return -1;
    }
    // vsnprintf returns the length of the uncut text without its NUL, so needed == size already
    // means that the last character was lost.
    return needed < size ? needed : -1;
}

int32_t formatToBuffer(char* buffer, int32_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t written = formatToBufferV(buffer, size, format, args);
    va_end(args);
    return written;
}

void lowerCaseInPlace(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) {
        // tolower of a negative char is undefined: bytes of UTF-8 sequences are above 0x7f.
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    }
}

int32_t compareStringsN(const char* a, const char* b, int32_t count) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    int32_t i = 0;
    do {
        if (a[i] != b[i]) return signedByte(a[i]) - signedByte(b[i]);
        // Both bytes are equal here, so a NUL ends both texts and neither is read beyond its end.
        if (a[i] == '\0') return 0;
        ++i;
    } while (i < count);
    return 0;
}

bool equalsIgnoringCase(const char* a, const char* b) {
    // The host folds only A-Z, whatever locale the process has set.
    return host::equalsNoCase(a != nullptr ? a : "", b != nullptr ? b : "");
}

bool startsWithIgnoringCase(const char* text, const char* prefix) {
    std::string_view whole(text != nullptr ? text : "");
    std::string_view start(prefix != nullptr ? prefix : "");
    return whole.size() >= start.size() && host::equalsNoCase(whole.substr(0, start.size()), start);
}

bool equalsIgnoringCaseN(const char* a, const char* b, int32_t count) {
    if (count <= 0) return true;
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    const size_t n = static_cast<size_t>(count);
    // strnlen looks at no more than n bytes, so neither text needs a terminator within them. With
    // count 3, "abcd" and "ABCx" compare as "abc" and "ABC" and are equal.
    return host::equalsNoCase({a, strnlen(a, n)}, {b, strnlen(b, n)});
}
