// Conversion between the system's UTF-8 text and the UTF-16 that the platform's text interfaces
// take. Both directions are lossless for any byte sequence: a byte that is not part of valid UTF-8
// (a file name from another code page, damaged text) travels through UTF-16 as the reserved code
// point U+100000 + byte, written as the pair 0xDBC0, 0xDC00 + byte, and comes back as that byte.
// Reserved code points never enter from text: their UTF-8 encodings are themselves escaped.
//
// Counts are in units (UTF-16) or bytes (UTF-8) and never include the terminator. With an output
// buffer, a unit, pair or byte sequence is written only when it and the terminator still fit in
// the capacity; the conversion stops at the first that does not, terminates the buffer and returns
// the count so far. A capacity of 0 or less writes nothing. A null buffer only counts, without
// limit. A null text reads as the empty text. A count that would exceed INT32_MAX is INT32_MAX.
#pragma once

#include <cstdint>

// First reserved code point; U+100000 + b stands for the byte b.
constexpr char32_t kEscapedByteBase = 0x100000;
// The pair's high half is the same for all 256 reserved code points.
constexpr char16_t kEscapeHighSurrogate = 0xDBC0;
constexpr char16_t kEscapeLowSurrogateBase = 0xDC00;

// UTF-8 text to UTF-16 units; see above for the buffer and the result.
int32_t utf8ToWide(const char* text, char16_t* buffer, int32_t capacity);

// UTF-16 text to UTF-8 bytes. An unpaired surrogate is written as the three bytes of its own
// value, so only UTF-16 without unpaired surrogates and without reserved code points comes back
// unchanged through utf8ToWide.
int32_t wideToUtf8(const char16_t* text, char* buffer, int32_t capacity);

// Length in bytes (1 to 4) of the sequence that starts at p, judged by its bit patterns only (an
// overlong form has its length); 0 for a null pointer, the terminator, a continuation byte, a lead
// byte of five or more bytes, or a sequence cut short by a NUL or another non-continuation byte.
int32_t utf8SequenceLength(const char* p);

// A text cut to a number of bytes may end inside a character, and a reader that wants UTF-8 may
// then take the whole text for nothing: the sequence cut short at its end goes, in place.
// Nothing happens for a null text or one that ends on a whole character.
void dropCutUtf8Character(char* text);
