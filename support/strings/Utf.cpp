#include "support/strings/Utf.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Paths and names are nearly always ASCII: both directions take whole 64-bit words of ASCII at a
// time, widened or narrowed in registers, and go one sequence at a time only where the high bits
// say so.
constexpr uint64_t kHighBitOfEveryByte = 0x8080808080808080ull;
constexpr uint64_t kNonAsciiBitsOfEveryUnit = 0xFF80FF80FF80FF80ull;
constexpr size_t kBytesPerWord = sizeof(uint64_t);
constexpr size_t kUnitsPerWord = sizeof(uint64_t) / sizeof(char16_t);

// Four bytes, held in the low half of x, each moved to the low byte of its own 16-bit lane.
uint64_t spreadBytes(uint64_t x) {
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}

// Eight ASCII bytes, as loaded from memory, to the eight units they stand for.
void widenWord(uint64_t bytes, char16_t* out) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    uint64_t units[2] = {spreadBytes(bytes >> 32), spreadBytes(bytes & 0xFFFFFFFFull)};
#else
    uint64_t units[2] = {spreadBytes(bytes & 0xFFFFFFFFull), spreadBytes(bytes >> 32)};
#endif
    std::memcpy(out, units, sizeof units);
}

// Four ASCII units, as loaded from memory, to the four bytes they stand for. The same steps serve
// either byte order.
void narrowWord(uint64_t units, char* out) {
    uint64_t x = (units | (units >> 8)) & 0x0000FFFF0000FFFFull;
    auto bytes = static_cast<uint32_t>(x | (x >> 16));
    std::memcpy(out, &bytes, sizeof bytes);
}

constexpr char32_t kLastEscapedByte = kEscapedByteBase + 0xFF;

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

bool isEscapedByte(char32_t c) {
    return c >= kEscapedByteBase && c <= kLastEscapedByte;
}

int32_t clampCount(size_t count) {
    return count < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(count) : INT32_MAX;
}

// The valid sequence that starts with the non-ASCII byte at p: its length and code point, or 0
// when p[0] begins none. The text is terminated, so a sequence cut short ends at a byte that is
// no continuation and nothing past the terminator is read.
//
// Rejecting a sequence here means escaping only its first byte and resuming at the next; every
// further byte the sequence had read is a continuation byte, which is invalid on its own, so each
// byte of an invalid sequence ends up escaped in order.
//
// Encoded surrogates (ED A0..BF xx) are rejected as well: passed through as single units, an
// encoded high and low half would meet in UTF-16 as a pair and come back as one four-byte
// sequence instead of the six bytes they were.
int decodeSequence(const unsigned char* p, char32_t& codePoint) {
    unsigned lead = p[0];
    if (lead < 0xC2) return 0;  // a continuation byte, or the overlong lead bytes C0 and C1
    if (lead < 0xE0) {
        if (!isContinuation(p[1])) return 0;
        codePoint = (char32_t{lead & 0x1Fu} << 6) | (p[1] & 0x3Fu);
        return 2;
    }
    if (lead < 0xF0) {
        if (!isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        char32_t c = (char32_t{lead & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        codePoint = c;
        return 3;
    }
    if (lead < 0xF5) {  // F5..F7 can only encode values above U+10FFFF
        if (!isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return 0;
        char32_t c = (char32_t{lead & 0x07u} << 18) | (char32_t{p[1] & 0x3Fu} << 12) |
                     (char32_t{p[2] & 0x3Fu} << 6) | (p[3] & 0x3Fu);
        if (c < 0x10000 || c > 0x10FFFF || isEscapedByte(c)) return 0;
        codePoint = c;
        return 4;
    }
    return 0;
}

// Converts [p, end) and returns the units produced. Writing stops before the first unit or pair
// that would take the count past room.
template <bool kWrite>
size_t utf8ToWideRange(const unsigned char* p, const unsigned char* end, char16_t* out, size_t room) {
    size_t n = 0;
    auto fits = [&](size_t units) { return !kWrite || room - n >= units; };
    while (p < end) {
        while (static_cast<size_t>(end - p) >= kBytesPerWord && fits(kBytesPerWord)) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & kHighBitOfEveryByte) != 0) break;
            if constexpr (kWrite) widenWord(word, out + n);
            n += kBytesPerWord;
            p += kBytesPerWord;
        }
        if (p == end) break;

        unsigned char b = *p;
        if (b < 0x80) {
            if (!fits(1)) break;
            if constexpr (kWrite) out[n] = b;
            n += 1;
            p += 1;
            continue;
        }
        char32_t c;
        int length = decodeSequence(p, c);
        if (length == 0) {
            if (!fits(2)) break;
            if constexpr (kWrite) {
                out[n] = kEscapeHighSurrogate;
                out[n + 1] = static_cast<char16_t>(kEscapeLowSurrogateBase + b);
            }
            n += 2;
            p += 1;
        } else if (c <= 0xFFFF) {
            if (!fits(1)) break;
            if constexpr (kWrite) out[n] = static_cast<char16_t>(c);
            n += 1;
            p += length;
        } else {
            if (!fits(2)) break;
            if constexpr (kWrite) {
                out[n] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                out[n + 1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            n += 2;
            p += length;
        }
    }
    return n;
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Converts [p, end) and returns the bytes produced. Writing stops before the first byte sequence
// that would take the count past room.
template <bool kWrite>
size_t wideToUtf8Range(const char16_t* p, const char16_t* end, char* out, size_t room) {
    size_t n = 0;
    auto fits = [&](size_t bytes) { return !kWrite || room - n >= bytes; };
    while (p < end) {
        while (static_cast<size_t>(end - p) >= kUnitsPerWord && fits(kUnitsPerWord)) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & kNonAsciiBitsOfEveryUnit) != 0) break;
            if constexpr (kWrite) narrowWord(word, out + n);
            n += kUnitsPerWord;
            p += kUnitsPerWord;
        }
        if (p == end) break;

        char32_t c = *p;
        size_t units = 1;
        if (isHighSurrogate(*p) && p + 1 < end && isLowSurrogate(p[1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00u);
            units = 2;
        }
        // The escape of the byte 0 is never produced from text (the terminator is never escaped);
        // written back as that byte it would end the text early, so it stays an ordinary code point.
        if (isEscapedByte(c) && c != kEscapedByteBase) {
            if (!fits(1)) break;
            if constexpr (kWrite) out[n] = static_cast<char>(c & 0xFF);
            n += 1;
        } else if (c < 0x80) {
            if (!fits(1)) break;
            if constexpr (kWrite) out[n] = static_cast<char>(c);
            n += 1;
        } else if (c < 0x800) {
            if (!fits(2)) break;
            if constexpr (kWrite) {
                out[n] = static_cast<char>(0xC0 | (c >> 6));
                out[n + 1] = static_cast<char>(0x80 | (c & 0x3F));
            }
            n += 2;
        } else if (c < 0x10000) {
            if (!fits(3)) break;
            if constexpr (kWrite) {
                out[n] = static_cast<char>(0xE0 | (c >> 12));
                out[n + 1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out[n + 2] = static_cast<char>(0x80 | (c & 0x3F));
            }
            n += 3;
        } else {
            if (!fits(4)) break;
            if constexpr (kWrite) {
                out[n] = static_cast<char>(0xF0 | (c >> 18));
                out[n + 1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out[n + 2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out[n + 3] = static_cast<char>(0x80 | (c & 0x3F));
            }
            n += 4;
        }
        p += units;
    }
    return n;
}

}  // namespace

int32_t utf8ToWide(const char* text, char16_t* buffer, int32_t capacity) {
    if (buffer != nullptr && capacity <= 0) return 0;
    if (text == nullptr) text = "";
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = begin + std::strlen(text);
    if (buffer == nullptr) return clampCount(utf8ToWideRange<false>(begin, end, nullptr, 0));
    size_t n = utf8ToWideRange<true>(begin, end, buffer, static_cast<size_t>(capacity) - 1);
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}

int32_t wideToUtf8(const char16_t* text, char* buffer, int32_t capacity) {
    if (buffer != nullptr && capacity <= 0) return 0;
    if (text == nullptr) text = u"";
    const char16_t* end = text + std::char_traits<char16_t>::length(text);
    if (buffer == nullptr) return clampCount(wideToUtf8Range<false>(text, end, nullptr, 0));
    size_t n = wideToUtf8Range<true>(text, end, buffer, static_cast<size_t>(capacity) - 1);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

int32_t utf8SequenceLength(const char* p) {
    if (p == nullptr) return 0;
    auto lead = static_cast<unsigned char>(p[0]);
    if (lead == 0) return 0;
    if (lead < 0x80) return 1;
    int32_t length;
    if (lead < 0xC0) return 0;  // a continuation byte
    if (lead < 0xE0) {
        length = 2;
    } else if (lead < 0xF0) {
        length = 3;
    } else if (lead < 0xF8) {
        length = 4;
    } else {
        return 0;
    }
    for (int32_t i = 1; i < length; ++i) {
        if (!isContinuation(static_cast<unsigned char>(p[i]))) return 0;
    }
    return length;
}

void dropCutUtf8Character(char* text) {
    if (text == nullptr) return;
    size_t last = std::strlen(text);
    while (last > 0 && isContinuation(static_cast<unsigned char>(text[last - 1]))) --last;
    if (last > 0 && static_cast<unsigned char>(text[last - 1]) >= 0xC0 && utf8SequenceLength(text + last - 1) == 0)
        text[last - 1] = '\0';
}
