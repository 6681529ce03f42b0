/*
 * Shares text between handles through a counted block and gives a handle its own block when its
 * text has to change. Changes of size go through reserve, which resizes an unshared block in place
 * or swaps a shared one for a fresh one; the callers then fill in the characters. A reserve can
 * leave the handle without a buffer, so c_str() is read again afterwards. Source text may lie
 * inside the handle's own buffer, which setText and append check before they resize.
 */
#include "support/strings/String.h"

#include <cstring>
#include <new>

#include "support/Memory.h"
#include "support/strings/CString.h"

namespace {

// Sizes are 32-bit: a length that leaves no room for the terminator is asked for as INT32_MAX,
// which reserve cannot satisfy, so it fails like exhausted memory.
int32_t roomFor(size_t length) {
    return length < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(length) : INT32_MAX;
}

}  // namespace

StringData::StringData(int32_t size)
    : reallocateFunction(heapReallocate), freeFunction(heapFree), buffer(nullptr), referenceCount(1) {
    if (size > 0) buffer = static_cast<char*>(reallocateFunction(nullptr, static_cast<size_t>(size)));
}

// The returned block can still lack a buffer, when size is 0 or less or the second allocation
// fails, so callers check both. The placement new is paired with the explicit destructor call in
// dropReference.
StringData* StringData::create(int32_t size) {
    void* block = heapAllocate(sizeof(StringData));
    if (block == nullptr) return nullptr;
    return new (block) StringData(size);
}

char* StringData::reallocate(int32_t size) {
    void* resized = size > 0 ? reallocateFunction(buffer, static_cast<size_t>(size)) : nullptr;
    // A failed reallocation leaves the old buffer allocated; without this call the assignment
    // below would drop the last pointer to it.
    if (resized == nullptr) freeFunction(buffer);
    buffer = static_cast<char*>(resized);
    return buffer;
}

void StringData::dropReference() {
    if (--referenceCount > 0) return;
    // Copied out first, because the field lies in the block that the final call frees.
    FreeFunction release = freeFunction;
    release(buffer);
    buffer = nullptr;
    referenceCount = 0;
    this->~StringData();
    release(this);
}

String::String(const String& other) : data_(other.data_) {
    if (data_ != nullptr) data_->addReference();
}

String& String::operator=(const String& other) {
    // Without this test, assigning a handle to itself would release the block and then read its
    // own nulled pointer, losing the text.
    if (data_ == other.data_) return *this;
    release();
    data_ = other.data_;
    if (data_ != nullptr) data_->addReference();
    return *this;
}

String String::fromCString(const char* text) {
    String result;
    result.assign(text);
    return result;
}

void String::moveAssign(String& other) {
    if (data_ == other.data_) return;
    release();
    data_ = other.data_;
    other.data_ = nullptr;
}

void String::release() {
    if (data_ == nullptr) return;
    StringData* data = data_;
    data_ = nullptr;
    data->dropReference();
}

int32_t String::length() const {
    const char* text = c_str();
    return text != nullptr ? roomFor(std::strlen(text)) : 0;
}

char* String::writableBuffer() {
    if (c_str() == nullptr) return nullptr;
    if (data_->referenceCount > 1) reserve(length(), true);
    return const_cast<char*>(c_str());
}

bool String::holdsPointer(const char* p) const {
    const char* text = c_str();
    if (text == nullptr || p == nullptr) return false;
    uintptr_t begin = reinterpret_cast<uintptr_t>(text);
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    // The end is inclusive: a pointer to the terminator is an empty tail of this text and is just
    // as exposed to a resize.
    return at >= begin && at <= begin + std::strlen(text);
}

void String::assign(const char* text) {
    if (text == nullptr) {
        release();
        return;
    }
    if (text == c_str()) return;
    size_t length = std::strlen(text);
    setText(text, length, length);
}

void String::assignN(const char* text, int32_t n) {
    if (text == nullptr || n <= 0) {
        release();
        return;
    }
    // The search stops at n bytes, so a text of at least n bytes needs no terminator. "abc" with n
    // = 10 gives length 3 but room 10, hence a buffer of 11 bytes.
    const void* end = std::memchr(text, '\0', static_cast<size_t>(n));
    size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : static_cast<size_t>(n);
    setText(text, length, static_cast<size_t>(n));
}

// Both callers pass a room no smaller than length. Assigning the tail "llo" of an unshared "hello"
// moves it to the front ("llolo"), then shrinks the buffer to 4 bytes and terminates it at 3.
void String::setText(const char* text, size_t length, size_t room) {
    if (holdsPointer(text) && data_->referenceCount <= 1) {
        // The source lies in the buffer that is about to be resized, which may move or free it.
        // At the front of the buffer it survives: the resize keeps the leading bytes.
        std::memmove(data_->buffer, text, length);
        reserve(roomFor(room), false);
    } else {
        // A shared block stays alive through its other handles, so text remains readable.
        reserve(roomFor(room), false);
        if (c_str() == nullptr) return;
        std::memcpy(data_->buffer, text, length);
    }
    if (c_str() != nullptr) data_->buffer[length] = '\0';
}

void String::append(const char* text) {
    if (text == nullptr) return;
    if (c_str() == nullptr) {
        assign(text);
        return;
    }
    size_t oldLength = std::strlen(data_->buffer);
    size_t textLength = std::strlen(text);
    // Appending (part of) the text to itself: the resize may move the buffer, but it keeps the
    // old text, so the source is found again at the same offset.
    ptrdiff_t offset = holdsPointer(text) ? text - data_->buffer : -1;
    reserve(roomFor(oldLength + textLength), true);
    if (c_str() == nullptr) return;
    const char* source = offset >= 0 ? data_->buffer + offset : text;
    // A source inside the old text ends where the destination begins, so the two do not overlap.
    // Appending the tail "bc" of "abc" uses offset 1 and copies 2 bytes to position 3, giving
    // "abcbc".
    std::memcpy(data_->buffer + oldLength, source, textLength);
    data_->buffer[oldLength + textLength] = '\0';
}

// A size of 0 or less, from a negative n or from INT32_MAX, yields no buffer, and the old text is
// then gone from this handle too. kept records whether the buffer starts with valid text.
void String::reserve(int32_t n, bool keep) {
    int32_t size = n < INT32_MAX ? n + 1 : 0;
    bool kept = true;
    if (data_ == nullptr) {
        data_ = StringData::create(size);
        kept = false;
    } else if (data_->referenceCount <= 1) {
        // Read before the resize: a block that had no buffer gets uninitialized bytes, which must
        // be made an empty text below.
        kept = data_->buffer != nullptr;
        data_->reallocate(size);
    } else {
        StringData* fresh = StringData::create(size);
        kept = keep && fresh != nullptr && fresh->buffer != nullptr;
        if (kept) copyBounded(fresh->buffer, data_->buffer, size);
        data_->dropReference();
        data_ = fresh;
    }
    if (c_str() == nullptr) return;
    if (!kept) data_->buffer[0] = '\0';
    data_->buffer[n] = '\0';
}

void String::resize(int32_t n, char fill) {
    if (n <= 0) {
        release();
        return;
    }
    int32_t oldLength = length();
    if (n == oldLength) return;
    reserve(n, true);
    if (c_str() == nullptr) return;
    // Overwrites the old terminator: "ab" resized to 5 with '*' becomes "ab***". With a NUL fill
    // the terminator at 2 stays, so length() still gives 2 until the caller writes there.
    if (fill != '\0' && n > oldLength) std::memset(data_->buffer + oldLength, fill, static_cast<size_t>(n - oldLength));
    data_->buffer[n] = '\0';
}

String String::concat(const String& a, const String& b) {
    // Costs no copy of the characters yet. The append sees the shared count and moves result to
    // its own block, so a keeps its text.
    String result(a);
    if (b.c_str() != nullptr) result.append(b.c_str());
    return result;
}

String concatStrings(const char* a, const char* b) {
    String result = String::fromCString(a);
    result.append(b);
    return result;
}

String concatThreeStrings(const char* a, const char* b, const char* c) {
    String result = String::fromCString(a);
    result.append(b);
    result.append(c);
    return result;
}
