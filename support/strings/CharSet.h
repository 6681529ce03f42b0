// Sets of byte values and tests of texts against them. Texts are taken as bytes: UTF-8 is
// never decoded, so a set of "printable" bytes holds every byte of a multi-byte sequence.
#pragma once

#include <cstdint>

// One bit per byte value: bit n (bit n % 8 of byte n / 8) stands for the byte value n.
struct CharSet {
    uint8_t bits[32] = {};

    bool contains(unsigned char c) const { return (bits[c >> 3] & (1u << (c & 7))) != 0; }
    bool contains(char c) const { return contains(static_cast<unsigned char>(c)); }
    void add(unsigned char c) { bits[c >> 3] = static_cast<uint8_t>(bits[c >> 3] | (1u << (c & 7))); }
    void add(char c) { add(static_cast<unsigned char>(c)); }
    // Adds every byte of a NUL-terminated list; null adds nothing.
    void addAll(const char* chars);
    bool isEmpty() const;
};

// How matchCharSet and matchCharSetBits compare a text with a set.
enum CharSetMatchMode : int32_t {
    kMatchAnyOfSet = 0,     // the text holds at least one character of the set
    kMatchAllOfSet = 1,     // every character of the set occurs in the text
    kMatchNoneOfSet = 2,    // the text holds no character of the set
    kMatchOnlySet = 3,      // every character of the text belongs to the set
};

// The set of every byte from the smaller bound to the larger, both included, the bounds being
// compared as signed bytes: 128 and 127 (that is -128 and 127) give all 256 values, while 32
// and 126 give the printable ASCII range.
void makeCharRange(CharSet& out, char first, char last);

// Copies of the two shared sets, each built once: printable (bytes 32 to 126 and 128 to 255)
// and whitespace (space, tab, line feed, carriage return, vertical tab, form feed).
void getPrintableCharSet(CharSet& out);
CharSet getPrintableCharSet();
void getWhitespaceCharSet(CharSet& out);
CharSet getWhitespaceCharSet();

// Compares the set of characters that occur in the text with the set made from the list of
// characters, by mode (above; any other mode gives false). A null or empty text or list gives
// true for kMatchNoneOfSet and kMatchOnlySet and false for the others.
bool matchCharSet(const char* text, const char* chars, int32_t mode);
// The same against a set; a null text is the empty text.
bool matchCharSetBits(const char* text, const CharSet& set, int32_t mode);
