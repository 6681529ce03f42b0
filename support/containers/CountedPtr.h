// Shared ownership of one heap object: every copy of the handle shares a plain (not atomic)
// reference count, and the last one to let go deletes the object. A handle and its copies are
// used by one thread at a time.
#pragma once

#include <cstdint>

#include "support/Memory.h"

template <class T>
class CountedPtr {
public:
    CountedPtr() = default;
    // Takes ownership of a new object with a count of 1. When the count cannot be allocated the
    // handle still holds the object, uncounted: it is then never deleted, but never deleted twice.
    explicit CountedPtr(T* object) : object_(object) {
        if (object_ == nullptr) return;
        count_ = static_cast<int32_t*>(heapAllocate(sizeof(int32_t)));
        if (count_ != nullptr) *count_ = 1;
    }
    // A copy is one more owner: without its reference both would delete the object.
    CountedPtr(const CountedPtr& other) : object_(other.object_), count_(other.count_) {
        if (count_ != nullptr) ++*count_;
    }
    CountedPtr(CountedPtr&& other) noexcept : object_(other.object_), count_(other.count_) {
        other.object_ = nullptr;
        other.count_ = nullptr;
    }
    ~CountedPtr() { release(); }

    CountedPtr& operator=(const CountedPtr& other) {
        if (object_ == other.object_) return *this;
        release();
        object_ = other.object_;
        count_ = other.count_;
        if (count_ != nullptr) ++*count_;
        return *this;
    }
    CountedPtr& operator=(CountedPtr&& other) noexcept {
        if (this != &other) {
            release();
            object_ = other.object_;
            count_ = other.count_;
            other.object_ = nullptr;
            other.count_ = nullptr;
        }
        return *this;
    }

    // Lets go of the object, deleting it (through its virtual destructor, if it has one) when
    // this was the last owner. Both pointers end null.
    void release() {
        T* object = object_;
        int32_t* count = count_;
        object_ = nullptr;
        count_ = nullptr;
        if (count == nullptr || --*count > 0) return;
        delete object;
        heapFree(count);
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Owners sharing the object; 0 for an empty or uncounted handle.
    int32_t useCount() const { return count_ != nullptr ? *count_ : 0; }

private:
    T* object_ = nullptr;
    int32_t* count_ = nullptr;
};
