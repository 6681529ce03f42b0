/*
 * Builds 256-bit sets of byte values and tests texts against them. A test first reduces the text
 * to the set of bytes that occur in it, then combines the two bit arrays one byte at a time, so
 * order and repetition in the text play no part. The two shared sets are built on first use, and
 * the public getters copy them out.
 */
#include "support/strings/CharSet.h"

namespace {

CharSet buildPrintableSet() {
    CharSet set;
    makeCharRange(set, 32, 126);
    // The high bytes need a range of their own: as signed bytes 128 to 255 are -128 to -1, and a
    // single range from 32 to 255 would be taken as -1 to 32. They also need a second set, because
    // makeCharRange empties its output before filling it.
    CharSet high;
    makeCharRange(high, static_cast<char>(128), static_cast<char>(255));
    for (int32_t i = 0; i < 32; ++i) set.bits[i] = static_cast<uint8_t>(set.bits[i] | high.bits[i]);
    return set;
}

CharSet buildWhitespaceSet() {
    CharSet set;
    set.addAll(" \t\n\r\v\f");
    return set;
}

// Function-local statics: the first caller builds them, thread-safely, and every caller gets a
// copy, so no caller can change what the others see.
const CharSet& printableSet() {
    static const CharSet set = buildPrintableSet();
    return set;
}

const CharSet& whitespaceSet() {
    static const CharSet set = buildWhitespaceSet();
    return set;
}

}  // namespace

void CharSet::addAll(const char* chars) {
    if (chars == nullptr) return;
    for (; *chars != '\0'; ++chars) add(*chars);
}

bool CharSet::isEmpty() const {
    for (uint8_t byte : bits) {
        if (byte != 0) return false;
    }
    return true;
}

void makeCharRange(CharSet& out, char first, char last) {
    out = CharSet();
    int32_t low = static_cast<signed char>(first);
    int32_t high = static_cast<signed char>(last);
    if (low > high) {
        int32_t swap = low;
        low = high;
        high = swap;
    }
    // The mask turns the signed value back into its byte: -128 becomes 128 and -1 becomes 255. The
    // 32-bit counter can step past 127, which lets the loop end when high is 127.
    for (int32_t value = low; value <= high; ++value) out.add(static_cast<unsigned char>(value & 0xff));
}

void getPrintableCharSet(CharSet& out) {
    out = printableSet();
}

CharSet getPrintableCharSet() {
    return printableSet();
}

void getWhitespaceCharSet(CharSet& out) {
    out = whitespaceSet();
}

CharSet getWhitespaceCharSet() {
    return whitespaceSet();
}

bool matchCharSet(const char* text, const char* chars, int32_t mode) {
    // Empty input is settled here because the bit test would answer differently: for "abc" and an
    // empty list, kMatchOnlySet gives true here, while matchCharSetBits with an empty set gives
    // false.
    if (text == nullptr || *text == '\0' || chars == nullptr || *chars == '\0') {
        return mode == kMatchNoneOfSet || mode == kMatchOnlySet;
    }
    CharSet set;
    set.addAll(chars);
    return matchCharSetBits(text, set, mode);
}

bool matchCharSetBits(const char* text, const CharSet& set, int32_t mode) {
    CharSet present;
    present.addAll(text);
    switch (mode) {
        case kMatchAnyOfSet:
            for (int32_t i = 0; i < 32; ++i) {
                if ((present.bits[i] & set.bits[i]) != 0) return true;
            }
            return false;
        case kMatchAllOfSet:
            for (int32_t i = 0; i < 32; ++i) {
                // Looks for bits of the set that the text lacks: the text "aab" against the set a,
                // b, c leaves c, so the answer is false.
                if ((set.bits[i] & ~present.bits[i]) != 0) return false;
            }
            return true;
        case kMatchNoneOfSet:
            return !matchCharSetBits(text, set, kMatchAnyOfSet);
        case kMatchOnlySet:
            for (int32_t i = 0; i < 32; ++i) {
                // The reverse difference: bytes of the text that the set lacks. An empty text has
                // none and gives true.
                if ((present.bits[i] & ~set.bits[i]) != 0) return false;
            }
            return true;
        default:
            return false;
    }
}
