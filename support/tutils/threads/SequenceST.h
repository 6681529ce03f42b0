// A list of fixed-size blocks for the thread manager's worker records and completion
// counters. Elements never move once appended, so the manager may hand out their addresses
// while the list grows; they are never removed one by one, only all together.
//
// The list has no lock of its own: its owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "support/Memory.h"
#include "support/errors/Exceptions.h"

namespace TUtils {

template <class T, int32_t BlockSize>
class SequenceST {
    static_assert(BlockSize > 0, "a block holds at least one element");
    static_assert(alignof(T) <= alignof(std::max_align_t), "the heap aligns blocks only to max_align_t");

    struct Block {
        Block* next;
        Block* previous;
        int32_t used;
        alignas(T) unsigned char storage[sizeof(T) * BlockSize];

        T* element(int32_t index) { return std::launder(reinterpret_cast<T*>(storage) + index); }
    };

public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        Iterator() = default;
        T& operator*() const { return *block_->element(index_); }
        T* operator->() const { return block_->element(index_); }
        Iterator& operator++() {
            if (++index_ == block_->used) {
                block_ = block_->next;
                index_ = 0;
            }
            return *this;
        }
        bool operator==(const Iterator& other) const { return block_ == other.block_ && index_ == other.index_; }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        friend class SequenceST;
        Iterator(Block* block, int32_t index) : block_(block), index_(index) {}

        Block* block_ = nullptr;
        int32_t index_ = 0;
    };

    SequenceST() = default;
    ~SequenceST() { clear(); }
    SequenceST(const SequenceST&) = delete;
    SequenceST& operator=(const SequenceST&) = delete;

    int32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    size_t bytesAllocated() const { return bytesAllocated_; }

    // Blocks are only ever appended whole and filled before the next, so every block but the
    // last is full and an empty block never stays in the list.
    Iterator begin() const { return Iterator(first_, 0); }
    Iterator end() const { return Iterator(); }

    // Makes a new last element from the arguments and returns it. A block that cannot be
    // allocated raises ExceptionMsg and leaves the list as it was.
    template <class... Args>
    T& emplace(Args&&... args) {
        if (last_ == nullptr || last_->used == BlockSize) appendBlock();
        T* element = new (last_->storage + sizeof(T) * size_t(last_->used)) T(std::forward<Args>(args)...);
        ++last_->used;
        ++count_;
        return *element;
    }
    T& append(const T& value) { return emplace(value); }

    // Destroys every element and frees every block.
    void clear() {
        Block* block = first_;
        first_ = last_ = nullptr;
        count_ = 0;
        bytesAllocated_ = 0;
        while (block != nullptr) {
            Block* next = block->next;
            for (int32_t i = 0; i < block->used; ++i) block->element(i)->~T();
            block->~Block();
            heapFree(block);
            block = next;
        }
    }

    void swap(SequenceST& other) noexcept {
        std::swap(first_, other.first_);
        std::swap(last_, other.last_);
        std::swap(count_, other.count_);
        std::swap(bytesAllocated_, other.bytesAllocated_);
    }

private:
    void appendBlock() {
        void* memory = heapAllocate(sizeof(Block));
        if (memory == nullptr) throw ExceptionMsg("[_SequenceBlock] Could not allocate memory");
        Block* block = new (memory) Block;
        block->next = nullptr;
        block->previous = last_;
        block->used = 0;
        if (last_ != nullptr)
            last_->next = block;
        else
            first_ = block;
        last_ = block;
        bytesAllocated_ += sizeof(Block);
    }

    Block* first_ = nullptr;
    Block* last_ = nullptr;
    int32_t count_ = 0;
    size_t bytesAllocated_ = 0;
};

}  // namespace TUtils
