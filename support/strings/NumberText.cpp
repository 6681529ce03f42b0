#include "support/strings/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

const char kDigits[] = "0123456789ABCDEF";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* skipWhitespace(const char* text) {
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
    return text;
}

// Writes magnitude's digits in base, with a "-" for negative when asked and room remains.
// The digits are produced from the least significant one and reversed at the end, so a text
// that is too long keeps its low digits.
char* writeNumber(uint64_t magnitude, bool negative, char* buffer, int32_t base, int32_t size) {
    if (buffer == nullptr || size <= 0) return buffer;
    buffer[0] = '\0';
    if (base < 2 || base > 16) return buffer;
    if (magnitude == 0) {
        if (size >= 2) {
            buffer[0] = '0';
            buffer[1] = '\0';
        }
        return buffer;
    }
    int32_t n = 0;
    while (magnitude != 0 && n < size - 1) {
        buffer[n++] = kDigits[magnitude % static_cast<uint64_t>(base)];
        magnitude /= static_cast<uint64_t>(base);
    }
    if (negative && base == 10 && n < size - 1) buffer[n++] = '-';
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
        char swap = buffer[i];
        buffer[i] = buffer[j];
        buffer[j] = swap;
    }
    buffer[n] = '\0';
    return buffer;
}

// The magnitude of a signed value, exact for the most negative one.
uint64_t magnitudeOf(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

int32_t parseInteger(int32_t& out, const char* text) {
    if (text == nullptr || !(isDigit(text[0]) || text[0] == '+' || text[0] == '-')) return 0;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return 0;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    out = static_cast<int32_t>(value);
    return 1;
}

int32_t parseUnsignedInteger(uint32_t& out, const char* text, int32_t base) {
    if (text == nullptr || text[0] == '\0' || base < 0 || base > 36 || base == 1) return 0;
    if (base <= 10 && !isDigit(text[0])) return 0;
    errno = 0;
    char* end = nullptr;
    // The 64-bit conversion with a 32-bit range check: a negated number ("-5" in base 16) comes
    // out above the 32-bit range and fails, instead of wrapping to a large value.
    unsigned long long value = std::strtoull(text, &end, base);
    if (errno != 0 || end == text || *end != '\0' || value > UINT32_MAX) return 0;
    out = static_cast<uint32_t>(value);
    return 1;
}

int32_t parseIntLoose(const char* text) {
    if (text == nullptr) return 0;
    text = skipWhitespace(text);
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    if (*text == '+') {
        negative = false;
        ++text;
    }
    // Unsigned arithmetic: an overlong number wraps instead of being undefined.
    uint32_t value = 0;
    for (; *text != '\0'; ++text) {
        if (!isDigit(*text)) return 0;
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int32_t parseIntAtoi(const char* text) {
    if (text == nullptr) return 0;
    text = skipWhitespace(text);
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint32_t value = 0;
    for (; isDigit(*text); ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int32_t scanLeadingInteger(int32_t& out, const char* text) {
    if (text == nullptr) return 0;
    text = skipWhitespace(text);
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!isDigit(*text)) return 0;
    // The magnitude saturates just above the range, so no count of digits can overflow it.
    const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    uint64_t magnitude = 0;
    for (; isDigit(*text); ++text) {
        magnitude = magnitude * 10u + static_cast<uint64_t>(*text - '0');
        if (magnitude > limit) magnitude = limit + 1;
    }
    if (magnitude > limit) return -1;
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return 1;
}

char* intToString(int32_t value, char* buffer, int32_t base, int32_t size) {
    return writeNumber(magnitudeOf(value), value < 0, buffer, base, size);
}

char* int64ToString(int64_t value, char* buffer, int32_t base, int32_t size) {
    return writeNumber(magnitudeOf(value), value < 0, buffer, base, size);
}

char* uint64ToString(uint64_t value, char* buffer, int32_t base, int32_t size) {
    return writeNumber(value, false, buffer, base, size);
}
