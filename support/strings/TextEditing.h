// Editing texts: in place in a caller's buffer (removing characters, collapsing runs, removing
// escapes, trimming), extracting the part between two delimiters, and replacing many search
// texts in one pass. Texts are taken as bytes; nothing here logs or reports errors.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"
#include "support/strings/StringPair.h"

struct CharSet;

// Removes the first maxCount occurrences of c (all of them when maxCount is negative) and
// closes the gaps. Returns the number removed; -1 for a null text.
int32_t removeCharacter(char* text, char c, int32_t maxCount);

// Scans the text forwards, or backwards from its last character, keeping each character it
// meets; after a kept c, the characters that follow in the scanning direction are dropped as
// long as they belong to the set (null: c alone, so runs of c shrink to one). With c = NUL,
// after any kept character the following ones equal to it or in the set are dropped, so every
// run of equal characters shrinks to one. A backward scan with the backslash and the whitespace
// set removes the blanks in front of each backslash. Returns the number removed; -1 for a null
// or empty text.
int32_t collapseCharRuns(char* text, char c, const CharSet* set, bool backward);

// Removes each escape character that is followed by one of the escapable characters, which
// stays; a doubled escape character (when it is escapable itself) becomes one and escapes
// nothing. Returns the number of escapes removed; -1 for a null text.
int32_t removeEscapes(char* text, char escape, const char* escapable);

// Removes the leading and trailing characters for which the C runtime's isspace holds (line
// ends included). Returns the number removed; 0 for a null text.
int32_t trimWhitespace(char* text);
// Removes only the trailing ones: a line read from a log, whose leading blanks belong to it.
// Returns the number removed; 0 for a null text.
int32_t trimTrailingWhitespace(char* text);

// The part of the text after the first opening character (from the start when there is none,
// or when it is NUL) up to the last closing character (to the end when there is none, or when
// it is NUL), copied into buffer and cut at size - 1. False, with the empty text in the
// buffer, when the closing character lies before the start; false for a null text, a null
// buffer or a size below 1.
bool extractBetween(const char* text, char opening, char closing, char* buffer, int32_t size);
// The same into a String, which is never null: the empty text when the closing character lies
// before the start or the text is null. Returns out.
String& extractBetweenString(String& out, const char* text, char opening, char closing);

// An occurrence found by replaceStrings: its byte position in the text and the index of its
// pair in the list.
struct ReplacementMatch {
    int64_t position;
    int32_t pair;
};

// Sorts matches[first..last] (both included) by position and, at equal positions, by pair
// index, so the order is the same whatever the sort's own stability.
void sortMatches(GrowableArray<ReplacementMatch>& matches, int32_t first, int32_t last);

// A new text with every occurrence of every pair's search text (first) replaced by the pair's
// replacement (second), in one pass: occurrences are found in the original text only, so a
// replacement is never searched again. Null for a null text; a copy when nothing matches. A
// pair with a null or empty search text takes no part; a null replacement deletes. Returns out,
// which is null too when memory runs out.
String& replaceStrings(String& out, const char* text, const GrowableArray<StringPair>& pairs);
