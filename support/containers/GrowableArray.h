// The system's dynamic array: a count of elements in use within storage of capacity slots,
// grown by a per-array step (step > 0: to the next multiple of the step above the new count;
// step <= 0: doubling; or exactly, on request). Storage is never shrunk by lowering the count,
// and slots beyond the count keep what they last held.
//
// How storage is made, filled and released depends on the element kind, chosen by its traits:
// - plain kinds (trivially copyable and trivially default-constructible: integers, byte-copied
//   records) get uninitialised storage, are carried over byte for byte and freed without
//   destructors;
// - every other kind (String, records with String members or destructors) gets storage in
//   which every slot is default-constructed, is carried over by the kind's own move assignment
//   (its copy assignment when it has none), and is destroyed slot by slot, all capacity slots
//   and not only the counted ones.
//
// Growth that cannot allocate leaves the array unchanged and is reported by the result of
// setCount and append, so a caller never writes into a slot that does not exist.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "support/Memory.h"

template <class T>
class GrowableArray {
public:
    static constexpr int32_t kDefaultStep = 100;
    static constexpr bool kPlainKind = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;

    explicit GrowableArray(int32_t step = kDefaultStep) : step_(step) {}
    ~GrowableArray() { clear(); }

    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;
    GrowableArray(GrowableArray&& other) noexcept
        : count_(other.count_), step_(other.step_), capacity_(other.capacity_), data_(other.data_) {
        other.forget();
    }
    GrowableArray& operator=(GrowableArray&& other) noexcept {
        if (this != &other) {
            clear();
            count_ = other.count_;
            step_ = other.step_;
            capacity_ = other.capacity_;
            data_ = other.data_;
            other.forget();
        }
        return *this;
    }

    int32_t count() const { return count_; }
    int32_t step() const { return step_; }
    // Takes effect at the next growth; the storage is left as it is.
    void setStep(int32_t step) { step_ = step; }
    int32_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](int32_t index) { return data_[index]; }
    const T& operator[](int32_t index) const { return data_[index]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    // Sets the count to n, growing the storage first when n exceeds the capacity (exact: to n
    // slots). False, with the array unchanged, for a negative n or when the storage cannot be
    // allocated.
    [[nodiscard]] bool setCount(int32_t n, bool exact = false) {
        if (n < 0) return false;
        if (n > capacity_ && !grow(grownCapacity(n, exact))) return false;
        count_ = n;
        return true;
    }

    // Appends a copy of value as the new last element; false, with nothing written, when the
    // storage cannot grow.
    [[nodiscard]] bool append(const T& value) {
        if (holds(&value) && count_ == capacity_) {
            // The growth frees the storage that holds value: append a copy made before it.
            T copy(value);
            return append(copy);
        }
        if (!setCount(count_ + 1)) return false;
        data_[count_ - 1] = value;
        return true;
    }

    // Count and capacity 0: every slot is destroyed (for the kinds that have destructors) and
    // the storage freed.
    void clear() {
        destroyStorage(data_, capacity_);
        forget();
    }

    // The same for the plain kinds, whose slots need no destruction; releasing storage of any
    // other kind this way would leak what its slots hold.
    void release() {
        static_assert(kPlainKind, "use clear() for element kinds with destructors");
        clear();
    }

    // The capacity that growing to n slots chooses; clamped to the largest count.
    int32_t grownCapacity(int32_t n, bool exact) const {
        if (exact) return n;
        int64_t capacity;
        if (step_ > 0) {
            capacity = int64_t{n} + step_ - n % step_;
        } else if (capacity_ <= 0) {
            return n;
        } else {
            capacity = capacity_;
            while (capacity < n) capacity *= 2;
        }
        return capacity < INT32_MAX ? static_cast<int32_t>(capacity) : INT32_MAX;
    }

private:
    bool grow(int32_t capacity) {
        T* storage = makeStorage(capacity);
        if (storage == nullptr) return false;
        if (count_ > 0) {
            if constexpr (kPlainKind) {
                std::memcpy(static_cast<void*>(storage), static_cast<const void*>(data_), sizeof(T) * count_);
            } else {
                // The old slots are destroyed next: what they hold moves instead of being copied.
                for (int32_t i = 0; i < count_; ++i) storage[i] = std::move(data_[i]);
            }
        }
        destroyStorage(data_, capacity_);
        data_ = storage;
        capacity_ = capacity;
        return true;
    }

    static T* makeStorage(int32_t capacity) {
        // Checked here and not on the class, so that a record can hold an array of its own kind
        // (the class is instantiated while the record is still incomplete).
        static_assert(alignof(T) <= alignof(std::max_align_t), "the heap aligns storage only to max_align_t");
        void* block = heapAllocate(saturatingByteSize(static_cast<size_t>(capacity), sizeof(T)));
        if (block == nullptr) return nullptr;
        T* slots = static_cast<T*>(block);
        if constexpr (!kPlainKind) {
            for (int32_t i = 0; i < capacity; ++i) new (slots + i) T();
        }
        return slots;
    }

    static void destroyStorage(T* slots, int32_t capacity) {
        if (slots == nullptr) return;
        if constexpr (!kPlainKind) {
            for (int32_t i = 0; i < capacity; ++i) slots[i].~T();
        }
        heapFree(slots);
    }

    bool holds(const T* p) const {
        std::less_equal<const T*> notAfter;
        return data_ != nullptr && notAfter(data_, p) && !notAfter(data_ + capacity_, p);
    }

    void forget() {
        count_ = 0;
        capacity_ = 0;
        data_ = nullptr;
    }

    int32_t count_ = 0;
    int32_t step_;
    int32_t capacity_ = 0;
    T* data_ = nullptr;
};
