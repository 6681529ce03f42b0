// The lists a text translator is inside, innermost on top, each with the count of its items so
// far: what the item markers ("- ", "3. ", "c. ", "ab. ") and their widths are made of.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"

class StringBuilder;

class ListStack {
public:
    static constexpr int32_t kStep = 16;

    explicit ListStack(char bullet) : bullet_(bullet) {}

    // Lists open, the one of the current item included.
    int32_t depth() const { return entries_.count() + unstored_; }
    bool empty() const { return depth() == 0; }

    // A new innermost list of the type (OGMTranslator::kBullets, kNumbers, kLetters; any other
    // type has bullets) without items yet.
    void push(int32_t type);
    // Closes the innermost list; nothing when none is open.
    void pop();
    // Appends the marker of the innermost list's next item and counts the item. Nothing, and
    // false, when no list is open.
    bool writeMarker(StringBuilder& out);
    // Columns of the current item's marker: 2 for a bullet, the letters or the digits of the
    // number + 2; 0 when no list is open.
    int32_t markerWidth() const;

    // The letters of the item at index (from 0) of a lettered list, as spreadsheet columns go
    // on: a to z, aa to az, ba ... zz, aaa; from "A" with first 'A'. Nothing for a negative index.
    static void appendLetters(StringBuilder& out, int32_t index, char first);
    // How many letters appendLetters writes for the index (1 for a negative one).
    static int32_t letterCount(int32_t index);

private:
    struct Entry {
        int32_t counter;  // items written so far; -1 once the list is closed
        int32_t type;
    };

    char bullet_;
    GrowableArray<Entry> entries_{kStep};
    // Lists opened when the stack could not grow: they still count, so that each close matches
    // its own open.
    int32_t unstored_ = 0;
};
