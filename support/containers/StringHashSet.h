// A set of text keys, compared byte for byte, with case.
//
// The set keeps its own heap copy of every key. The keys it is filled with are typically texts
// of a parsed XML document, whose storage may grow or be freed while the set is still asked;
// a set that only pointed at them would then read freed memory. The caller's texts therefore
// need to live only for the call that hands them in.
#pragma once

#include <cstdint>

#include "support/Memory.h"
#include "support/containers/HopscotchTable.h"

class StringHashSetEntry {
public:
    StringHashSetEntry() = default;
    ~StringHashSetEntry() { heapFree(key_); }
    StringHashSetEntry(const StringHashSetEntry&) = delete;
    StringHashSetEntry& operator=(const StringHashSetEntry&) = delete;

    bool empty() const { return key_ == nullptr; }
    const char* key() const { return key_; }
    uint32_t hash() const { return hash_; }

    static void relocate(StringHashSetEntry& to, StringHashSetEntry& from) noexcept {
        to.key_ = from.key_;
        to.hash_ = from.hash_;
        from.key_ = nullptr;
    }

private:
    friend class StringHashSet;

    char* key_ = nullptr;
    uint32_t hash_ = 0;
};

class StringHashSet : public HopscotchTable<StringHashSetEntry> {
    using Table = HopscotchTable<StringHashSetEntry>;

public:
    using Entry = StringHashSetEntry;
    using Position = Table::BasicPosition<StringHashSet>;

    explicit StringHashSet(uint32_t requestedSize = kHashTableDefaultSize,
                           float maximumLoad = kHashTableDefaultMaximumLoad,
                           float minimumLoad = kHashTableDefaultMinimumLoad)
        : Table(requestedSize, maximumLoad, minimumLoad) {}

    // The bucket index of the key (the first stored, when it was stored more than once), or the
    // capacity when it is absent.
    uint32_t find(const char* key) const { return find(hash_table_detail::TextKey(key)); }
    bool contains(const char* key) const { return find(key) != capacity(); }

    // Stores a copy of the key. With checkPresence, a key already present is not stored again
    // and its position is answered; without it, no check is made and an equal key gets an entry
    // of its own. Not valid when memory is exhausted; nothing is stored then.
    Position insert(const char* keyText, bool checkPresence) {
        hash_table_detail::TextKey key(keyText);
        growWhenLoaded();
        if (checkPresence) {
            uint32_t existing = find(key);
            if (existing != capacity()) return {this, existing};
        }
        char* copy = key.copy();
        if (copy == nullptr) return {this, capacity()};
        uint32_t index = placeFor(key.hash);
        if (index == capacity()) {
            heapFree(copy);
            return {this, index};
        }
        Entry& entry = entryAt(index);
        entry.key_ = copy;
        entry.hash_ = key.hash;
        noteInserted();
        return {this, index};
    }

private:
    uint32_t find(const hash_table_detail::TextKey& key) const {
        return locate(key.hash, [&key](const Entry& entry) { return key.matches(entry.key(), entry.hash()); });
    }
};
