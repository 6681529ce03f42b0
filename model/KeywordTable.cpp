/*
 * Looks words up by a linear scan that ignores case, and turns a separated list into a bit set by
 * running the same lookup on each of its items.
 */
#include "model/KeywordTable.h"

#include "support/strings/CString.h"
#include "support/strings/TextSplitting.h"

const Keyword* KeywordTable::find(const char* text) const {
    if (text == nullptr) return nullptr;
    for (int32_t i = 0; i < count_; ++i) {
        // The first match wins, so an entry that repeats an earlier word in other case is never
        // returned.
        if (equalsIgnoringCase(entries_[i].word, text)) return &entries_[i];
    }
    return nullptr;
}

int32_t KeywordTable::listBits(const char* list, char separator, GrowableArray<String>* unknown) const {
    GrowableArray<String> items;
    splitString(list, separator, items, 0);
    int32_t bits = 0;
    for (const String& item : items) {
        const Keyword* entry = find(item.c_str());
        if (entry != nullptr) {
            bits |= entry->code;
            continue;
        }
        // A name that cannot be kept for lack of memory is only missing from the warning.
        if (unknown != nullptr) static_cast<void>(unknown->append(item));
    }
    return bits;
}
