// Open addressing with hopscotch displacement: the sizing, lookup, insertion, displacement and
// rehash shared by StringHashMap, StringHashSet and IntegerHashMap.
//
// Every entry lies less than the neighbourhood H buckets forward from its home bucket (its hash
// AND capacity - 1, wrapping around the end), and no empty bucket lies between an entry's home
// and the entry, so a lookup examines at most H buckets and stops at the first empty one.
// H starts at 4; a displacement that fails widens it by 4, except that a table whose H has
// reached 32 and that is at least half full is doubled instead. A rehash starts again at 4.
// An insertion into a table more than maximumLoad full first doubles it. Nothing shrinks a
// table: the minimum load is only kept, and single entries are never removed.
//
// Exhausted memory: a table whose bucket array cannot be made has capacity 0 and tries again
// at the next insertion; a doubling that cannot allocate keeps the table as it was and widens
// the neighbourhood instead; an insertion that finds no free bucket at all (or, in a map, no
// room for its key copy) stores nothing and answers a position equal to the capacity.
//
// The entry type supplies: a default constructor making an empty entry, a destructor that
// releases what an occupied entry holds, empty(), hash() (the key's full 32-bit hash) and
// relocate(to, from), which moves an occupied entry into an empty one, leaving it empty, and
// cannot fail.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

#include "support/Memory.h"
#include "support/containers/HashString.h"

// The parameters every table of the system is made with: 16 buckets.
constexpr uint32_t kHashTableDefaultSize = 10;
constexpr float kHashTableDefaultMaximumLoad = 0.8f;
constexpr float kHashTableDefaultMinimumLoad = 0.25f;

template <class Entry>
class HopscotchTable {
public:
    static constexpr uint32_t kInitialNeighbourhood = 4;
    static constexpr uint32_t kNeighbourhoodStep = 4;
    static constexpr uint32_t kDoublingNeighbourhood = 32;
    static constexpr uint32_t kMinimumCapacity = 8;
    static constexpr uint32_t kLargestCapacity = 0x80000000u;
    static constexpr float kLargestMaximumLoad = 0.85f;
    static_assert(alignof(Entry) <= alignof(std::max_align_t), "the heap aligns storage only to max_align_t");

    // A position is {table, bucket index}; an index equal to the capacity means "none". It stays
    // valid until the next insertion.
    template <class Table>
    struct BasicPosition {
        Table* table;
        uint32_t index;
        bool valid() const { return index < table->capacity(); }
        auto& entry() const { return table->entryAt(index); }
    };

    // The maximum load is capped at 0.85 (one that is not above 0 is taken as 0.85, as no table
    // could hold anything at it); the minimum load is at most 0.4 times the maximum load.
    HopscotchTable(uint32_t requestedSize, float maximumLoad, float minimumLoad) : requestedSize_(requestedSize) {
        maximumLoad_ = maximumLoad > 0.0f && maximumLoad < kLargestMaximumLoad ? maximumLoad : kLargestMaximumLoad;
        float scaledMaximum = 0.4f * maximumLoad_;
        minimumLoad_ = minimumLoad < scaledMaximum ? minimumLoad : scaledMaximum;
        makeEmpty();
    }
    ~HopscotchTable() { freeBuckets(buckets_, capacity_); }

    HopscotchTable(const HopscotchTable&) = delete;
    HopscotchTable& operator=(const HopscotchTable&) = delete;
    // The moved-from table keeps its parameters and is empty with capacity 0.
    HopscotchTable(HopscotchTable&& other) noexcept
        : buckets_(other.buckets_), capacity_(other.capacity_), count_(other.count_),
          neighbourhood_(other.neighbourhood_), minimumLoad_(other.minimumLoad_),
          maximumLoad_(other.maximumLoad_), requestedSize_(other.requestedSize_) {
        other.forget();
    }
    HopscotchTable& operator=(HopscotchTable&& other) noexcept {
        if (this != &other) {
            freeBuckets(buckets_, capacity_);
            buckets_ = other.buckets_;
            capacity_ = other.capacity_;
            count_ = other.count_;
            neighbourhood_ = other.neighbourhood_;
            minimumLoad_ = other.minimumLoad_;
            maximumLoad_ = other.maximumLoad_;
            requestedSize_ = other.requestedSize_;
            other.forget();
        }
        return *this;
    }

    uint32_t capacity() const { return capacity_; }
    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    uint32_t neighbourhood() const { return neighbourhood_; }
    float minimumLoad() const { return minimumLoad_; }
    float maximumLoad() const { return maximumLoad_; }
    uint32_t requestedSize() const { return requestedSize_; }

    bool isOccupied(uint32_t index) const { return index < capacity_ && !buckets_[index].empty(); }
    // The bucket at index (< capacity), empty or not.
    Entry& entryAt(uint32_t index) { return buckets_[index]; }
    const Entry& entryAt(uint32_t index) const { return buckets_[index]; }

    // Visits the occupied buckets in index order.
    template <class E>
    class Iterator {
    public:
        Iterator(E* at, E* end) : at_(at), end_(end) { skipEmpty(); }
        E& operator*() const { return *at_; }
        E* operator->() const { return at_; }
        Iterator& operator++() {
            ++at_;
            skipEmpty();
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        void skipEmpty() {
            while (at_ != end_ && at_->empty()) ++at_;
        }
        E* at_;
        E* end_;
    };
    Iterator<Entry> begin() { return {buckets_, buckets_ + capacity_}; }
    Iterator<Entry> end() { return {buckets_ + capacity_, buckets_ + capacity_}; }
    Iterator<const Entry> begin() const { return {buckets_, buckets_ + capacity_}; }
    Iterator<const Entry> end() const { return {buckets_ + capacity_, buckets_ + capacity_}; }

    // Moves every entry into a new array of newCapacity buckets (a power of two, at least 8 and
    // not below the current capacity) and starts the neighbourhood again at 4; the entries are
    // placed in the order of their old buckets, widening the neighbourhood where a displacement
    // fails, never doubling again. False, with the table unchanged, for an unusable capacity or
    // when the array cannot be allocated.
    bool rehash(uint32_t newCapacity) {
        if (newCapacity < kMinimumCapacity || (newCapacity & (newCapacity - 1)) != 0 || newCapacity < capacity_) {
            return false;
        }
        Entry* fresh = allocateBuckets(newCapacity);
        if (fresh == nullptr) return false;
        Entry* old = buckets_;
        uint32_t oldCapacity = capacity_;
        buckets_ = fresh;
        capacity_ = newCapacity;
        count_ = 0;
        neighbourhood_ = kInitialNeighbourhood;
        for (uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].empty()) continue;
            uint32_t index = placeFor(old[i].hash(), false);
            Entry::relocate(buckets_[index], old[i]);
            ++count_;
        }
        freeBuckets(old, oldCapacity);
        return true;
    }

    // Releases every entry and makes the table again from its requested size and loads.
    void clear() {
        uint32_t initial = initialCapacity();
        if (buckets_ != nullptr && capacity_ == initial) {
            // The array has the size that making the table again would give: keep it.
            if (count_ > 0) {
                for (uint32_t i = 0; i < capacity_; ++i) {
                    if (buckets_[i].empty()) continue;
                    buckets_[i].~Entry();
                    new (buckets_ + i) Entry();
                }
            }
            count_ = 0;
            neighbourhood_ = kInitialNeighbourhood;
            return;
        }
        freeBuckets(buckets_, capacity_);
        buckets_ = nullptr;
        capacity_ = 0;
        makeEmpty();
    }

protected:
    // The bucket index of the first entry, among the H buckets from the hash's home on, that
    // matches; the capacity when none does.
    template <class Matches>
    uint32_t locate(uint32_t hash, const Matches& matches) const {
        if (count_ == 0) return capacity_;
        uint32_t mask = capacity_ - 1;
        uint32_t index = hash & mask;
        uint32_t limit = neighbourhood_ < capacity_ ? neighbourhood_ : capacity_;
        for (uint32_t examined = 0; examined < limit; ++examined, index = (index + 1) & mask) {
            const Entry& entry = buckets_[index];
            if (entry.empty()) break;
            if (matches(entry)) return index;
        }
        return capacity_;
    }

    // The first step of an insertion: doubles a table that is more than maximumLoad full (a
    // failed doubling keeps it as it is), or makes the array that could not be made before.
    void growWhenLoaded() {
        if (capacity_ == 0) {
            makeEmpty();
            return;
        }
        if (load() > maximumLoad_) rehash(capacity_ * 2);
    }

    // The last steps of an insertion: an empty bucket less than H from the hash's home, made by
    // displacing entries, widening H or doubling the table; the capacity when there is none.
    // The caller fills the bucket and then counts it with noteInserted.
    uint32_t placeFor(uint32_t hash) { return placeFor(hash, true); }
    void noteInserted() { ++count_; }

    // Whether p points into the bucket array, so a value passed by reference from this table
    // would move under its caller's feet when the table grows.
    bool holdsAddress(const void* p) const {
        std::less_equal<const void*> notAfter;
        return buckets_ != nullptr && notAfter(buckets_, p) && !notAfter(buckets_ + capacity_, p);
    }

private:
    float load() const { return static_cast<float>(count_) / static_cast<float>(capacity_); }

    uint32_t initialCapacity() const {
        uint32_t capacity = kMinimumCapacity;
        while (capacity < kLargestCapacity &&
               static_cast<float>(requestedSize_) > static_cast<float>(capacity) * maximumLoad_) {
            capacity *= 2;
        }
        return capacity;
    }

    void makeEmpty() {
        uint32_t capacity = initialCapacity();
        buckets_ = allocateBuckets(capacity);
        capacity_ = buckets_ != nullptr ? capacity : 0;
        count_ = 0;
        neighbourhood_ = kInitialNeighbourhood;
    }

    uint32_t placeFor(uint32_t hash, bool mayDouble) {
        for (;;) {
            if (count_ >= capacity_) return capacity_;
            uint32_t mask = capacity_ - 1;
            uint32_t home = hash & mask;
            uint32_t distance = 0;
            while (!buckets_[(home + distance) & mask].empty()) ++distance;
            bool doubled = false;
            while (distance >= neighbourhood_) {
                if (displace(home, distance)) continue;
                if (mayDouble && neighbourhood_ >= kDoublingNeighbourhood && load() >= 0.5f &&
                    rehash(capacity_ * 2)) {
                    doubled = true;
                    break;
                }
                neighbourhood_ += kNeighbourhoodStep;
            }
            if (!doubled) return (home + distance) & mask;
        }
    }

    // One hopscotch step: of the H buckets before the free one at distance (>= H) from home,
    // the farthest whose entry may lie in the free bucket (within H - 1 of its own home) moves
    // there, and its bucket becomes the free one. False when none may move.
    bool displace(uint32_t home, uint32_t& distance) {
        uint32_t mask = capacity_ - 1;
        uint32_t freeIndex = (home + distance) & mask;
        uint32_t span = neighbourhood_;
        for (uint32_t k = 0; k < span; ++k) {
            uint32_t candidate = (freeIndex - span + k) & mask;
            uint32_t reach = (freeIndex - (buckets_[candidate].hash() & mask)) & mask;
            if (reach >= 1 && reach < span) {
                Entry::relocate(buckets_[freeIndex], buckets_[candidate]);
                distance -= span - k;
                return true;
            }
        }
        return false;
    }

    static Entry* allocateBuckets(uint32_t n) {
        void* block = heapAllocate(saturatingByteSize(n, sizeof(Entry)));
        if (block == nullptr) return nullptr;
        Entry* buckets = static_cast<Entry*>(block);
        for (uint32_t i = 0; i < n; ++i) new (buckets + i) Entry();
        return buckets;
    }

    static void freeBuckets(Entry* buckets, uint32_t n) {
        if (buckets == nullptr) return;
        if constexpr (!std::is_trivially_destructible_v<Entry>) {
            for (uint32_t i = 0; i < n; ++i) buckets[i].~Entry();
        }
        heapFree(buckets);
    }

    void forget() {
        buckets_ = nullptr;
        capacity_ = 0;
        count_ = 0;
        neighbourhood_ = kInitialNeighbourhood;
    }

    Entry* buckets_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t neighbourhood_ = kInitialNeighbourhood;
    float minimumLoad_;
    float maximumLoad_;
    uint32_t requestedSize_;
};

namespace hash_table_detail {

// Text keys: a null key reads as the empty text, as everywhere in the support library.
struct TextKey {
    explicit TextKey(const char* key) : text(key != nullptr ? key : ""), length(std::strlen(text)),
                                        hash(hashString(text, length)) {}
    // A heap copy with its terminator, or null when memory is exhausted.
    char* copy() const {
        char* copied = static_cast<char*>(heapAllocate(length + 1));
        if (copied != nullptr) std::memcpy(copied, text, length + 1);
        return copied;
    }
    // The stored hash is compared first, so unequal keys are rarely compared byte by byte.
    bool matches(const char* storedKey, uint32_t storedHash) const {
        return storedHash == hash && std::strcmp(storedKey, text) == 0;
    }

    const char* text;
    size_t length;
    uint32_t hash;
};

}  // namespace hash_table_detail
