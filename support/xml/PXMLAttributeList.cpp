/*
 * Stores an element's attributes as a growable array of entries whose names and values are copied
 * into the list's string pool. Lookups go through findIndex, which set also uses to choose between
 * replacing a value and adding an entry. Copies are made before the entries are touched, so a
 * failed copy leaves them as they were.
 */
#include "support/xml/PXMLAttributeList.h"

#include <cstring>

#include "support/Memory.h"
#include "support/strings/CString.h"

PXMLAttributeArray::~PXMLAttributeArray() {
    if (owned_) heapFree(data_);
}

void PXMLAttributeArray::adopt(PXMLAttribute* storage, int32_t count) {
    data_ = storage;
    // Capacity equals count, so the next append moves off the adopted storage: 3 adopted entries
    // become a heap array with room for 23.
    count_ = capacity_ = count;
    owned_ = false;
}

bool PXMLAttributeArray::append(const PXMLAttribute& entry) {
    if (count_ == capacity_) {
        // Tested before adding, since signed overflow would be undefined.
        if (capacity_ > INT32_MAX - kStep) return false;
        int32_t capacity = capacity_ + kStep;
        auto* grown = static_cast<PXMLAttribute*>(heapAllocate(saturatingByteSize(size_t(capacity), sizeof entry)));
        if (grown == nullptr) return false;
        if (count_ > 0) std::memcpy(grown, data_, sizeof entry * size_t(count_));
        if (owned_) heapFree(data_);
        data_ = grown;
        capacity_ = capacity;
        owned_ = true;
    }
    data_[count_++] = entry;
    return true;
}

int32_t PXMLAttributeList::findIndex(const char* name) const {
    // Searching backwards makes the last duplicate win.
    for (int32_t i = entries.count() - 1; i >= 0; --i) {
        if (equalsIgnoringCase(entries[i].name, name)) return i;
    }
    return -1;
}

const char* PXMLAttributeList::find(const char* name) const {
    int32_t index = findIndex(name);
    return index >= 0 ? entries[index].value : nullptr;
}

bool PXMLAttributeList::add(const char* name, const char* value) {
    PXMLAttribute entry{pool.copy(name), pool.copy(value), &pool};
    if (entry.name == nullptr || entry.value == nullptr) return false;
    return entries.append(entry);
}

bool PXMLAttributeList::set(const char* name, const char* value) {
    int32_t index = findIndex(name);
    if (index < 0) return add(name, value);
    char* copy = pool.copy(value);
    if (copy == nullptr) return false;
    entries[index].value = copy;
    return true;
}
