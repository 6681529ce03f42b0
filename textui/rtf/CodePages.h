// The single-byte code pages whose bytes RTF documents write as \'hh escapes, as the documents
// name them (\ansicpg<number>, \mac): the Windows code pages of Central and Eastern Europe, Western
// Europe, Greece, Turkey, Israel, the Arab world and the Baltic states (1250 to 1257), and Mac
// Roman (10000). The bytes below 0x80 are ASCII in all of them.
//
// Beside them, the capitals of the letters that these code pages hold, for the words that write
// a text in capitals (\caps, \scaps).
#pragma once

#include <cstdint>

namespace rtf {

constexpr int32_t kWindowsWesternEurope = 1252;
constexpr int32_t kMacRoman = 10000;
// How many byte values a table maps: 0x80 to 0xFF.
constexpr int32_t kUpperBytes = 128;

// The characters of the bytes 0x80 to 0xFF of the code page, 0 where the code page leaves a byte
// undefined; null for a code page this reader does not know.
const char16_t* codePageTable(int32_t codePage);

// The capital of a letter of those code pages (with its accents; the Greek and Cyrillic
// alphabets too); any other character, and a letter that has no capital of one character
// (German sharp s), as it is.
char32_t capitalOf(char32_t character);

}  // namespace rtf
