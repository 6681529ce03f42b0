// The attributes of one XML element, in the order in which they were read or added. A name
// may occur more than once (the parser keeps every occurrence); lookups compare names without
// regard to ASCII case and let the last occurrence win.
#pragma once

#include <cstdint>

#include "support/xml/PXMLStringPool.h"

struct PXMLAttribute {
    char* name;
    // Null only for an attribute without a value; the parser and SetAttribute always give one.
    char* value;
    // The pool of the list that holds the entry: where copies made for it come from.
    PXMLStringPool* pool;
};

// The entries of one list. The parser hands over storage of its document for exactly the
// attributes it read, so a parsed tag costs no allocation of its own; an entry added later moves
// the entries to the heap, growing by a step of 20.
class PXMLAttributeArray {
public:
    static constexpr int32_t kStep = 20;

    PXMLAttributeArray() = default;
    ~PXMLAttributeArray();
    PXMLAttributeArray(const PXMLAttributeArray&) = delete;
    PXMLAttributeArray& operator=(const PXMLAttributeArray&) = delete;

    int32_t count() const { return count_; }
    PXMLAttribute& operator[](int32_t index) { return data_[index]; }
    const PXMLAttribute& operator[](int32_t index) const { return data_[index]; }
    PXMLAttribute* begin() { return data_; }
    PXMLAttribute* end() { return data_ + count_; }
    const PXMLAttribute* begin() const { return data_; }
    const PXMLAttribute* end() const { return data_ + count_; }

    // Takes count entries in storage that outlives the array and is not freed by it; only for
    // an array that holds nothing yet.
    void adopt(PXMLAttribute* storage, int32_t count);
    // False, with nothing changed, when the heap is exhausted.
    [[nodiscard]] bool append(const PXMLAttribute& entry);

private:
    PXMLAttribute* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool owned_ = false;
};

class PXMLAttributeList {
public:
    PXMLAttributeList() = default;
    PXMLAttributeList(const PXMLAttributeList&) = delete;
    PXMLAttributeList& operator=(const PXMLAttributeList&) = delete;

    int32_t count() const { return entries.count(); }
    const PXMLAttribute& operator[](int32_t index) const { return entries[index]; }

    // The value of the last attribute of that name (compared without regard to ASCII case);
    // null when there is none.
    const char* find(const char* name) const;
    // The index of that attribute, -1 when there is none.
    int32_t findIndex(const char* name) const;

    // Appends the name and value as the new last entry, both copied into the pool (null
    // reads as empty). False, with the list unchanged, when the heap is exhausted.
    bool add(const char* name, const char* value);
    // Gives the last attribute of that name a copy of the value, or appends a new one. The
    // replaced value stays in the pool until the list is destroyed; the name keeps its case.
    bool set(const char* name, const char* value);

    PXMLAttributeArray entries;
    PXMLStringPool pool;
};
