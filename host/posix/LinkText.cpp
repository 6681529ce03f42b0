/*
 * Converts text between UTF-8, UTF-16 and code page 1252, one code point at a time: decodeUtf8
 * reads UTF-8 and appendUtf8 writes it for all the conversions. The UTF-16 pair is strict and
 * stops with false at the first bad sequence, leaving what was converted so far in out. The code
 * page pair always gives a result, with '?' where a character has no byte.
 */
#include "host/posix/LinkText.h"

#include <cstdint>

namespace host::linktext {

namespace {

// The characters of the bytes 0x80 to 0x9F in code page 1252; from 0xA0 up the byte is the
// character's own number.
constexpr char16_t kWestern80To9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point of the UTF-8 sequence at text[i] and its length, or 0 when none starts there.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& c) {
    // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end
    // of the text fails in the loop below.
    auto byte = [&](size_t k) { return i + k < text.size() ? (unsigned char)text[i + k] : 0u; };
    unsigned lead = byte(0);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return 0;
    // Keeps the lead's payload bits. For E2 82 AC the mask is 0x0F: 0x2, then 0x82, then 0x20AC.
    c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if (!isContinuation((unsigned char)byte(k))) return 0;
        c = (c << 6) | (byte(k) & 0x3F);
    }
    // Indexed by length; E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// U+20AC is entry 0 and gives 0x80. U+0080 itself is not in the table and gives '?'.
char westernByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (size_t i = 0; i < 32; ++i)
        if (kWestern80To9F[i] == c) return char(0x80 + i);
    return '?';
}

}  // namespace

bool toUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        size_t length = decodeUtf8(text, i, c);
        if (length == 0) return false;
        i += length;
        if (c < 0x10000) {
            out += char16_t(c);
        } else {
            // U+1F600 leaves 0xF600 after the subtraction, split into D83D and DE00.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return true;
}

bool fromUtf16(std::u16string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A valid pair is consumed whole below, so a low surrogate met here has no partner.
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(c, out);
    }
    return true;
}

std::string fromWestern(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        auto u = (unsigned char)b;
        appendUtf8(u >= 0x80 && u < 0xA0 ? kWestern80To9F[u - 0x80] : char32_t(u), out);
    }
    return out;
}

std::string toWestern(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        size_t length = decodeUtf8(text, i, c);
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        out += westernByte(c);
        i += length;
    }
    return out;
}

bool isAscii(std::string_view text) {
    for (char b : text)
        if ((unsigned char)b >= 0x80) return false;
    return true;
}

}  // namespace host::linktext
