// Splitting texts into String lists and key/value pairs. Texts are taken as bytes; an empty
// token kept in a list is a null String unless the splitter is asked for allocated empty ones.
// Positions and lengths are 32-bit, like String's: a text of 2^31 bytes or more gives nothing.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"
#include "support/strings/StringPair.h"

// Flags of the splitters.
constexpr int32_t kSplitAppend = 1;         // append to the output list instead of replacing it
constexpr int32_t kSplitKeepEmpty = 2;      // keep empty tokens (as null Strings) instead of dropping them
constexpr int32_t kSplitAllocateEmpty = 4;  // with kSplitKeepEmpty: every null or empty String of the
                                            // whole output list becomes an allocated empty String

// A token of splitWithLengths with its length in bytes.
struct TokenRecord {
    String token;
    int32_t length = 0;
};

// Appends the index of every occurrence of c and returns the text's length. With c = NUL the
// text is a list of texts, each ended by a NUL and the whole by a second NUL: the index of each
// single NUL inside is appended and the result is the index of the first NUL of the final
// pair. A null or empty text gives 0 and no positions.
int32_t findCharPositions(const char* text, char c, GrowableArray<int32_t>& positions);
// The same for every character of the list; a null or empty text or list gives 0.
int32_t findCharsInSet(const char* text, const char* chars, GrowableArray<int32_t>& positions);

// Cuts the first length bytes of text at the positions (ascending byte indexes of separators,
// which belong to no token): from the start to the first position, between each two, and from
// behind the last to length; no positions make the whole text one token. Without kSplitAppend
// the output (and the length list, when given) is replaced; each appended token's length goes
// to the length list. Returns the number of tokens appended. Positions outside the text are
// taken as its end.
int32_t splitAtPositions(const char* text, int32_t length, GrowableArray<String>& out, GrowableArray<int32_t>* lengths,
                         const GrowableArray<int32_t>& positions, int32_t flags);

// Splits at every occurrence of the separator (NUL splits a list of texts ended by a double
// NUL) and returns the number of tokens appended. A null or empty text gives 0 and leaves the
// output alone.
int32_t splitString(const char* text, char separator, GrowableArray<String>& out, int32_t flags);
// Splits at every character of the list; a null or empty text or list gives 0 and leaves the
// output alone.
int32_t splitByChars(const char* text, const char* separators, GrowableArray<String>& out, int32_t flags);
// Splits at the separator into token records. Without kSplitAppend the output is replaced,
// also by nothing for a null or empty text.
int32_t splitWithLengths(const char* text, char separator, GrowableArray<TokenRecord>& out, int32_t flags);

// Cuts the text at the first assignment character: the key is the part before it (null when
// the character comes first), the value the part after it (an allocated empty String when
// nothing follows). Without the character the key is the whole text and the value null. A
// null or empty text, or the assignment character NUL, gives two null handles. Nothing is
// trimmed. Returns out.
StringPair& splitKeyValue(StringPair& out, const char* text, char assignment);
// Cuts the text at every character of the separator list (empty pieces dropped; without
// separators the whole text is the only piece) and appends each piece as a pair of
// splitKeyValue. A null or empty text does nothing; otherwise, without kSplitAppend, the
// output is replaced.
void splitKeyValueList(const char* text, GrowableArray<StringPair>& out, const char* separators, char assignment,
                       int32_t flags);

// Both texts are split at the separator, empty pieces dropped. Bit i % 64 of the result is set
// when item i of the items text equals an entry of the list text without regard to case. Null
// or empty texts, or the separator NUL, give 0.
uint64_t matchListMask(const char* list, const char* items, char separator);
