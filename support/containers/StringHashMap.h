// A hash map from text keys to values. The map keeps its own heap copy of every key, so a key
// may come from any buffer, however short-lived. Keys compare byte for byte, with case.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "support/Memory.h"
#include "support/containers/HopscotchTable.h"

template <class Value>
class StringHashMapEntry {
public:
    static_assert(std::is_nothrow_move_constructible_v<Value>, "entries move when the table grows");

    StringHashMapEntry() = default;
    ~StringHashMapEntry() { release(); }
    StringHashMapEntry(const StringHashMapEntry&) = delete;
    StringHashMapEntry& operator=(const StringHashMapEntry&) = delete;

    bool empty() const { return key_ == nullptr; }
    const char* key() const { return key_; }
    uint32_t hash() const { return hash_; }
    Value& value() { return *std::launder(reinterpret_cast<Value*>(storage_)); }
    const Value& value() const { return *std::launder(reinterpret_cast<const Value*>(storage_)); }

    static void relocate(StringHashMapEntry& to, StringHashMapEntry& from) noexcept {
        new (to.storage_) Value(std::move(from.value()));
        from.value().~Value();
        to.key_ = from.key_;
        to.hash_ = from.hash_;
        from.key_ = nullptr;
    }

private:
    template <class>
    friend class StringHashMap;

    template <class V>
    void fill(char* key, uint32_t hash, V&& value) {
        new (storage_) Value(std::forward<V>(value));
        key_ = key;
        hash_ = hash;
    }

    void release() {
        if (key_ == nullptr) return;
        value().~Value();
        heapFree(key_);
        key_ = nullptr;
    }

    char* key_ = nullptr;
    uint32_t hash_ = 0;
    alignas(Value) unsigned char storage_[sizeof(Value)];
};

template <class Value>
class StringHashMap : public HopscotchTable<StringHashMapEntry<Value>> {
    using Table = HopscotchTable<StringHashMapEntry<Value>>;

public:
    using Entry = StringHashMapEntry<Value>;
    using Position = typename Table::template BasicPosition<StringHashMap>;

    explicit StringHashMap(uint32_t requestedSize = kHashTableDefaultSize,
                           float maximumLoad = kHashTableDefaultMaximumLoad,
                           float minimumLoad = kHashTableDefaultMinimumLoad)
        : Table(requestedSize, maximumLoad, minimumLoad) {}

    // The key's bucket index, or the capacity when it is absent.
    uint32_t find(const char* key) const { return find(hash_table_detail::TextKey(key)); }
    bool contains(const char* key) const { return find(key) != this->capacity(); }

    // The position of the new entry, or of the entry already holding an equal key, whose value
    // is left as it was. Not valid when memory is exhausted; nothing is stored then.
    Position insert(const char* key, const Value& value) { return emplace(key, value); }
    Position insert(const char* key, Value&& value) { return emplace(key, std::move(value)); }

private:
    uint32_t find(const hash_table_detail::TextKey& key) const {
        return this->locate(key.hash, [&key](const Entry& entry) { return key.matches(entry.key(), entry.hash()); });
    }

    template <class V>
    Position emplace(const char* keyText, V&& value) {
        if (this->holdsAddress(&value)) {
            // A value of this very map would move when the table grows: insert a copy.
            Value copy(std::forward<V>(value));
            return emplace(keyText, std::move(copy));
        }
        hash_table_detail::TextKey key(keyText);
        this->growWhenLoaded();
        uint32_t existing = find(key);
        if (existing != this->capacity()) return {this, existing};
        char* copy = key.copy();
        if (copy == nullptr) return {this, this->capacity()};
        uint32_t index = this->placeFor(key.hash);
        if (index == this->capacity()) {
            heapFree(copy);
            return {this, index};
        }
        this->entryAt(index).fill(copy, key.hash, std::forward<V>(value));
        this->noteInserted();
        return {this, index};
    }
};
