// The text encodings of shell link files: UTF-16 for the link's texts, and the Western code
// page (1252) in which the older parts of the layout hold a path. Used only by the link code.
#pragma once

#include <string>
#include <string_view>

namespace host::linktext {

// UTF-8 to UTF-16; false for text that is not UTF-8 (a stray byte, an overlong or surrogate form).
bool toUtf16(std::string_view text, std::u16string& out);

// UTF-16 to UTF-8; false for an unpaired surrogate.
bool fromUtf16(std::u16string_view text, std::string& out);

// Code page 1252 to UTF-8. Every byte has a character: the five the code page leaves unassigned
// stand for the control characters of the same number, as the system's own conversion reads them.
std::string fromWestern(std::string_view bytes);

// UTF-8 (already checked) to code page 1252, with '?' for a character the code page lacks.
std::string toWestern(std::string_view text);

// True when every byte is ASCII, so the Western form says all that the UTF-16 form would.
bool isAscii(std::string_view text);

}  // namespace host::linktext
