// Numbers read from and written into text. The strict parsers accept only a whole text that is
// a number in range; parseIntLoose is the lenient reader of settings, parseIntAtoi the reader of
// the install description's numeric attributes. The writers fill a caller's buffer and never
// write past its size.
#pragma once

#include <cstdint>

// The whole text as a decimal 32-bit number: the first character must be a digit, "+" or "-",
// nothing may follow the digits, and the value must fit. 1 with the value stored, else 0 with
// out unchanged.
int32_t parseInteger(int32_t& out, const char* text);

// The whole text as an unsigned 32-bit number in the base (2 to 36, or 0 for the C notation:
// a "0x" prefix for hexadecimal, a leading 0 for octal); for a base of 10 or less (0 included)
// the first character must be a digit. 1 with the value stored, else 0 with out unchanged.
int32_t parseUnsignedInteger(uint32_t& out, const char* text, int32_t base);

// Leading whitespace, then an optional "-" and an optional "+" (so "-+7" is 7), then nothing
// but decimal digits; anything else, or no digits, gives 0. The value wraps like 32-bit
// arithmetic instead of being checked for range. Null gives 0.
int32_t parseIntLoose(const char* text);

// The C library's atoi: leading whitespace, one optional "+" or "-", then decimal digits up to
// the first other character, which ends the number ("12px" is 12); no digits give 0. The value
// wraps like 32-bit arithmetic instead of being checked for range. Null gives 0.
int32_t parseIntAtoi(const char* text);

// The decimal number at the start of the text, as an answer typed at a prompt gives it: leading
// whitespace, one optional "+" or "-", then digits; what follows the digits is not read ("2abc"
// is 2). 1 with the value stored; 0 when no digit comes (or a null text); -1 when the number is
// outside the 32-bit range. out is unchanged unless 1 is returned.
int32_t scanLeadingInteger(int32_t& out, const char* text);

// Writes the value in the base (2 to 16, digits "0123456789ABCDEF") into buffer and returns
// it. At most size - 1 characters are written and the text is always terminated when size is
// above 0; when the digits do not fit, the most significant ones are lost ("345" for 12345 in
// 4 bytes). Only base 10 writes a "-" for a negative value, and only when room remains; other
// bases write the digits of the absolute value. A base outside 2..16 writes the empty text.
char* intToString(int32_t value, char* buffer, int32_t base, int32_t size);
char* int64ToString(int64_t value, char* buffer, int32_t base, int32_t size);
char* uint64ToString(uint64_t value, char* buffer, int32_t base, int32_t size);
