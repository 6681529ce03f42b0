// The words of the install description that stand for a code (element names, Type words, the
// items of ";"-lists such as Special and EvaluateOn) are looked up in small tables, always
// without regard to case.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

struct Keyword {
    const char* word;
    int32_t code;
};

class KeywordTable {
public:
    template <int32_t N>
    constexpr explicit KeywordTable(const Keyword (&entries)[N]) : entries_(entries), count_(N) {}

    // The entry whose word equals the text (ASCII letters folded); null for a null text or a
    // word that is not in the table.
    const Keyword* find(const char* text) const;
    // The code of that entry, or fallback.
    int32_t codeOf(const char* text, int32_t fallback) const {
        const Keyword* entry = find(text);
        return entry != nullptr ? entry->code : fallback;
    }
    // The codes of every item of a list separated by separator, or-ed together; empty items
    // are dropped. Items that are not in the table add nothing and, when unknown is given, are
    // appended to it in list order, so the reader can name them in its warning.
    int32_t listBits(const char* list, char separator, GrowableArray<String>* unknown) const;

    int32_t count() const { return count_; }
    const Keyword& operator[](int32_t index) const { return entries_[index]; }

private:
    const Keyword* entries_;
    int32_t count_;
};
