// Small ownership helpers: freeing a heap block through its only pointer, and holding a lock
// for the length of a scope.
#pragma once

#include "host/Sync.h"
#include "support/Memory.h"

// Frees the heap block that pointer points to (if any) and leaves the variable null, so that
// nothing can free or read the block again through it.
template <class T>
void freeAndNull(T*& pointer) {
    if (pointer == nullptr) return;
    T* block = pointer;
    pointer = nullptr;
    heapFree(const_cast<void*>(static_cast<const void*>(block)));
}

// Enters the section when made and leaves it when destroyed, so the lock is released on every
// path out of a scope, exceptions included. A null section is ignored.
class ScopedCriticalSection {
public:
    explicit ScopedCriticalSection(host::CriticalSection* section) : section_(section) {
        if (section_ != nullptr) section_->enter();
    }
    ~ScopedCriticalSection() {
        if (section_ != nullptr) section_->leave();
    }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
    host::CriticalSection* section_;
};
