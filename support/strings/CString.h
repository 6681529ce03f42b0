// Small functions on NUL-terminated texts in caller-owned buffers. Sizes are in bytes and
// include the terminator. A null source or compared text reads as the empty text, as the
// characters of an empty String do.
#pragma once

#include <cstdarg>
#include <cstdint>

// Copies source into destination, at most size - 1 characters, always terminated. Returns the
// number of characters copied plus 1, or 0 (nothing written) when size <= 0.
int32_t copyBounded(char* destination, const char* source, int32_t size);
// The same, and whether the whole source fitted (false when size <= 0).
bool copyWhole(char* destination, const char* source, int32_t size);

// Appends source behind the text in buffer, so that buffer holds at most size - 1 characters,
// terminated. Returns the number of characters appended plus 1, or 0 (nothing written) when
// none of the first size bytes of buffer is a NUL.
int32_t appendBounded(char* buffer, const char* source, int32_t size);

// The formatted text in buffer, cut at size - 1 characters and always terminated. Returns the
// number of characters written, or -1 when the formatter fails or the whole text did not fit
// (it needed size or more characters); 0, with nothing written, when size <= 0. The format must
// come from the code: outside text goes through "%s".
int32_t formatToBuffer(char* buffer, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t formatToBufferV(char* buffer, int32_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Replaces every byte by the C runtime's lower-case mapping of it; a null text is ignored.
void lowerCaseInPlace(char* text);

// Whether the text is missing or empty.
inline bool isEmptyText(const char* text) { return text == nullptr || text[0] == '\0'; }

// Compares at most count bytes, and at least the first one, stopping after a NUL in a.
// Returns 0 when they agree, else the difference of the first differing bytes taken as signed
// 8-bit values (so bytes of 0x80 and above sort below ASCII).
int32_t compareStringsN(const char* a, const char* b, int32_t count);

// Whether the texts are equal when the ASCII letters A-Z are folded to a-z, as the C runtime's
// case-insensitive comparison does in its default locale; all other bytes, those of multi-byte
// UTF-8 sequences included, compare as they are.
bool equalsIgnoringCase(const char* a, const char* b);
// Whether the text begins with the prefix, compared the same way.
bool startsWithIgnoringCase(const char* text, const char* prefix);
// equalsIgnoringCase over at most the first count bytes of each text, a NUL ending a text
// before them; a count of 0 or less compares nothing and gives true.
bool equalsIgnoringCaseN(const char* a, const char* b, int32_t count);
