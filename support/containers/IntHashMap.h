// Hash maps from integer keys to values. A key is hashed over its bytes in little-endian order
// (4 for a 32-bit key, 8 for a 64-bit one), so its hash is the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "support/containers/HashString.h"
#include "support/containers/HopscotchTable.h"

template <class Key>
uint32_t hashIntegerKey(Key key) {
    static_assert(std::is_integral_v<Key>, "integer keys only");
    using Bits = std::make_unsigned_t<Key>;
    Bits bits = static_cast<Bits>(key);
    unsigned char bytes[sizeof(Key)];
    for (size_t i = 0; i < sizeof(Key); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    return hashString(bytes, sizeof(Key));
}

template <class Key, class Value>
class IntegerHashMapEntry {
public:
    static_assert(std::is_nothrow_move_constructible_v<Value>, "entries move when the table grows");

    IntegerHashMapEntry() = default;
    ~IntegerHashMapEntry() { release(); }
    IntegerHashMapEntry(const IntegerHashMapEntry&) = delete;
    IntegerHashMapEntry& operator=(const IntegerHashMapEntry&) = delete;

    bool empty() const { return empty_; }
    Key key() const { return key_; }
    // Not stored: hashed again when the entry is moved.
    uint32_t hash() const { return hashIntegerKey(key_); }
    Value& value() { return *std::launder(reinterpret_cast<Value*>(storage_)); }
    const Value& value() const { return *std::launder(reinterpret_cast<const Value*>(storage_)); }

    static void relocate(IntegerHashMapEntry& to, IntegerHashMapEntry& from) noexcept {
        new (to.storage_) Value(std::move(from.value()));
        from.value().~Value();
        to.key_ = from.key_;
        to.empty_ = false;
        from.empty_ = true;
    }

private:
    template <class, class>
    friend class IntegerHashMap;

    template <class V>
    void fill(Key key, V&& value) {
        new (storage_) Value(std::forward<V>(value));
        key_ = key;
        empty_ = false;
    }

    void release() {
        if (empty_) return;
        if constexpr (!std::is_trivially_destructible_v<Value>) value().~Value();
        empty_ = true;
    }

    Key key_ = 0;
    alignas(Value) unsigned char storage_[sizeof(Value)];
    bool empty_ = true;
};

template <class Key, class Value>
class IntegerHashMap : public HopscotchTable<IntegerHashMapEntry<Key, Value>> {
    using Table = HopscotchTable<IntegerHashMapEntry<Key, Value>>;

public:
    using Entry = IntegerHashMapEntry<Key, Value>;
    using Position = typename Table::template BasicPosition<IntegerHashMap>;

    explicit IntegerHashMap(uint32_t requestedSize = kHashTableDefaultSize,
                            float maximumLoad = kHashTableDefaultMaximumLoad,
                            float minimumLoad = kHashTableDefaultMinimumLoad)
        : Table(requestedSize, maximumLoad, minimumLoad) {}

    // The key's bucket index, or the capacity when it is absent.
    uint32_t find(Key key) const { return find(key, hashIntegerKey(key)); }
    bool contains(Key key) const { return find(key) != this->capacity(); }

    // The position of the new entry, or of the entry already holding the key, whose value is
    // left as it was. Not valid when memory is exhausted; nothing is stored then.
    Position insert(Key key, const Value& value) { return emplace(key, value); }
    Position insert(Key key, Value&& value) { return emplace(key, std::move(value)); }

private:
    uint32_t find(Key key, uint32_t hash) const {
        return this->locate(hash, [key](const Entry& entry) { return entry.key() == key; });
    }

    template <class V>
    Position emplace(Key key, V&& value) {
        if (this->holdsAddress(&value)) {
            // A value of this very map would move when the table grows: insert a copy.
            Value copy(std::forward<V>(value));
            return emplace(key, std::move(copy));
        }
        uint32_t hash = hashIntegerKey(key);
        this->growWhenLoaded();
        uint32_t existing = find(key, hash);
        if (existing != this->capacity()) return {this, existing};
        uint32_t index = this->placeFor(hash);
        if (index == this->capacity()) return {this, index};
        this->entryAt(index).fill(key, std::forward<V>(value));
        this->noteInserted();
        return {this, index};
    }
};

// The system's integer map: 32-bit keys to 32-bit values.
using IntHashMap = IntegerHashMap<int32_t, int32_t>;
