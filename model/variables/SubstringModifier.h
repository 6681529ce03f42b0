// The substring modifier of a variable reference, [name:start:length]: it cuts the value that
// the lookup found. The start is a character position, or "#text" for the position just after
// the first occurrence of the text (0 when it does not occur); the length is a number of
// characters, or "#text" for the characters up to the first occurrence of the text at or after
// the start (all of them when it does not occur). An empty or missing part takes the value from
// its beginning or to its end.
#pragma once

#include <cstdint>

// The parts of a modifier that were neither a number nor a "#text"; each then counts as empty.
constexpr int32_t kInvalidSubstringStart = 1;
constexpr int32_t kInvalidSubstringLength = 2;

// Replaces the value in buffer (size bytes, terminated) by the part that the modifier selects:
// the characters from the start up to the end, where a numeric start lies between 0 and the
// value's length and a numeric end at most at the value's length. An end that is not beyond the
// start leaves the empty text. A null or empty modifier changes nothing. Returns the invalid
// parts.
int32_t applySubstringModifier(char* buffer, int32_t size, const char* modifier);
