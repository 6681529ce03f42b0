// The system's text type: a handle of one pointer to a shared, reference-counted block that
// holds a NUL-terminated UTF-8 buffer. Copies share the block; every writing operation first
// makes the block the handle's own (copy on write).
//
// Neither length nor capacity is stored: the length is measured, and the buffer is exactly as
// large as the last request made of it. Exhausted memory is not reported: a handle whose block
// cannot be made becomes null, a block whose buffer cannot be (re)allocated has none, and both
// read as the empty text. Reference counts are plain integers: a block and all handles sharing
// it are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// The shared block. Made and freed on the system's heap; its buffer changes size only through
// its own reallocate function.
struct StringData {
    using ReallocateFunction = void* (*)(void* buffer, size_t size);
    using FreeFunction = void (*)(void* block);

    ReallocateFunction reallocateFunction;
    FreeFunction freeFunction;  // frees the buffer and, last, the block itself
    char* buffer;               // NUL-terminated, or null when the block has no buffer
    int32_t referenceCount;     // handles sharing the block; 1 when made

    // Reference count 1 and a buffer of size bytes; no buffer when size <= 0 or the
    // allocation fails.
    explicit StringData(int32_t size);
    StringData(const StringData&) = delete;
    StringData& operator=(const StringData&) = delete;

    // A new block on the heap, or null when the block itself cannot be allocated.
    static StringData* create(int32_t size);

    // Resizes the buffer to size bytes and returns it. When size <= 0 or the reallocation
    // fails, the old buffer is freed and the block has none (result null).
    char* reallocate(int32_t size);

    void addReference() { ++referenceCount; }
    // Drops one reference; the last frees the buffer and then the block.
    void dropReference();
};

class String {
public:
    String() = default;
    explicit String(const char* text) { assign(text); }
    String(const String& other);
    String(String&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept {
        moveAssign(other);
        return *this;
    }
    ~String() { release(); }

    // A new handle with a copy of the text; null gives the null handle.
    static String fromCString(const char* text);
    // Takes the other's block and nulls the other, unless both hold the same block already.
    void moveAssign(String& other);
    // Drops this handle's reference and leaves it null.
    void release();

    // The characters, or null for a null handle or a block without buffer (the empty text).
    const char* c_str() const { return data_ != nullptr ? data_->buffer : nullptr; }
    // The characters, never null: the empty text where c_str() has none.
    const char* text() const {
        const char* characters = c_str();
        return characters != nullptr ? characters : "";
    }
    // Measured length of the text.
    int32_t length() const;
    // Handles sharing this handle's block; 0 for a null handle.
    int32_t referenceCount() const { return data_ != nullptr ? data_->referenceCount : 0; }

    // The characters for writing in place: a shared block is first made this handle's own
    // (keeping the text). Null when there are none.
    char* writableBuffer();

    // Null releases the handle; the handle's own buffer pointer changes nothing.
    void assign(const char* text);
    // Room for n characters, then at most n characters copied, stopping at a NUL. A null
    // pointer or n <= 0 releases the handle.
    void assignN(const char* text, int32_t n);
    // Appends the text, exactly sized; null changes nothing. The text may lie inside this
    // handle's own buffer.
    void append(const char* text);
    // Makes this handle the sole owner of a block with room for n characters and the
    // terminator; the old text is kept when keep is set (and always by an unshared block, up
    // to the new size). The buffer is always terminated at n, so it never reads past its end.
    void reserve(int32_t n, bool keep);
    // n <= 0 releases; the current length changes nothing (a shared block stays shared);
    // otherwise the text is cut or extended to n characters, new positions set to fill unless
    // fill is NUL (then they are left for the caller to write).
    void resize(int32_t n, char fill);

    // A new handle sharing a's block with b's text appended (which unshares it) when b has a
    // buffer; a new copy of b's text when a is empty.
    static String concat(const String& a, const String& b);

private:
    // Whether p points into this handle's text (terminator included).
    bool holdsPointer(const char* p) const;
    void setText(const char* text, size_t length, size_t room);

    StringData* data_ = nullptr;
};

// a followed by b in a new String; null texts read as empty.
String concatStrings(const char* a, const char* b);
// a, b and c in order in a new String; null texts read as empty.
String concatThreeStrings(const char* a, const char* b, const char* c);
