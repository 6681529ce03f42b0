/*
 * Holds a text in UTF-8, UTF-16 or both and converts between them on demand. Each side has a
 * reading pointer and an owning pointer: the first refers to borrowed text or to the converted
 * buffer, the second is set only for a buffer that must be freed. wide() and utf8() fill in the
 * side that is not there yet and keep it, while the const methods measure or convert without
 * storing anything.
 */
#include "support/strings/DualString.h"

#include <cstring>
#include <string>
#include <utility>

#include "support/Memory.h"
#include "support/strings/CString.h"
#include "support/strings/Utf.h"

namespace {

int32_t sizeWithTerminator(size_t length) {
    return length < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(length + 1) : INT32_MAX;
}

}  // namespace

// The members start out null from their initializers, so the assignment finds no old buffer to
// release.
DualString::DualString(DualString&& other) noexcept {
    *this = std::move(other);
}

DualString& DualString::operator=(DualString&& other) noexcept {
    // Without this test a self-move would free the buffers and then clear its own pointers.
    if (this == &other) return *this;
    releaseOwned();
    utf8Text_ = other.utf8Text_;
    ownedUtf8_ = other.ownedUtf8_;
    utf8Size_ = other.utf8Size_;
    wideText_ = other.wideText_;
    ownedWide_ = other.ownedWide_;
    wideSize_ = other.wideSize_;
    // The source must forget the buffers, or its destructor would free them a second time. Its
    // reading pointers go too, since they may point into those buffers.
    other.utf8Text_ = nullptr;
    other.ownedUtf8_ = nullptr;
    other.utf8Size_ = 0;
    other.wideText_ = nullptr;
    other.ownedWide_ = nullptr;
    other.wideSize_ = 0;
    return *this;
}

DualString::~DualString() {
    releaseOwned();
}

// Leaves the reading pointers alone, and they may now refer to freed memory. A caller must
// overwrite them, as the move assignment does, or be ending the object's life.
void DualString::releaseOwned() {
    heapFree(ownedUtf8_);
    heapFree(ownedWide_);
    ownedUtf8_ = nullptr;
    ownedWide_ = nullptr;
}

DualString DualString::fromUtf8(const char* text) {
    DualString holder;
    if (text == nullptr) return holder;
    holder.utf8Text_ = text;
    holder.utf8Size_ = sizeWithTerminator(std::strlen(text));
    return holder;
}

DualString DualString::fromString(const String& text) {
    return fromUtf8(text.c_str());
}

DualString DualString::fromWide(const char16_t* text) {
    DualString holder;
    if (text == nullptr) return holder;
    holder.wideText_ = text;
    holder.wideSize_ = sizeWithTerminator(std::char_traits<char16_t>::length(text));
    return holder;
}

const char16_t* DualString::wide() {
    if (wideText_ != nullptr || utf8Text_ == nullptr) return wideText_;
    // The call without a buffer only counts the units, without the terminator; the second call
    // below converts into a buffer of that size.
    int32_t units = utf8ToWide(utf8Text_, nullptr, 0);
    if (units == INT32_MAX) return nullptr;  // no room left for the terminator
    auto* converted = static_cast<char16_t*>(heapAllocate(sizeof(char16_t) * (static_cast<size_t>(units) + 1)));
    if (converted == nullptr) return nullptr;
    utf8ToWide(utf8Text_, converted, units + 1);
    // The members are set only after the allocation has succeeded, so a failed request leaves the
    // holder as it was and the next one starts afresh.
    ownedWide_ = converted;
    wideText_ = converted;
    wideSize_ = units + 1;
    return wideText_;
}

const char* DualString::utf8() {
    if (utf8Text_ != nullptr || wideText_ == nullptr) return utf8Text_;
    int32_t bytes = wideToUtf8(wideText_, nullptr, 0);
    // A count of INT32_MAX would overflow in bytes + 1 below, so it is refused as in wide().
    if (bytes == INT32_MAX) return nullptr;
    auto* converted = static_cast<char*>(heapAllocate(static_cast<size_t>(bytes) + 1));
    if (converted == nullptr) return nullptr;
    wideToUtf8(wideText_, converted, bytes + 1);
    ownedUtf8_ = converted;
    utf8Text_ = converted;
    utf8Size_ = bytes + 1;
    return utf8Text_;
}

int32_t DualString::wideLength() const {
    if (ownedWide_ != nullptr) return wideSize_;
    if (wideText_ != nullptr) return sizeWithTerminator(std::char_traits<char16_t>::length(wideText_));
    // The method is const and can't keep a conversion, so this measures again at each call until
    // wide() has been called.
    if (utf8Text_ != nullptr) return sizeWithTerminator(static_cast<size_t>(utf8ToWide(utf8Text_, nullptr, 0)));
    return 0;
}

void DualString::copyUtf8(char* buffer, int32_t capacity) const {
    if (utf8Text_ != nullptr) {
        copyBounded(buffer, utf8Text_, capacity);
    } else if (wideText_ != nullptr) {
        wideToUtf8(wideText_, buffer, capacity);
    }
}

void DualString::copyWide(char16_t* buffer, int32_t capacity) const {
    if (wideText_ != nullptr) {
        if (buffer == nullptr || capacity <= 0) return;
        int32_t copied = 0;
        // One unit is kept back for the terminator: a capacity of 4 takes at most three units, and
        // the 0 lands at index 3 or earlier.
        while (copied < capacity - 1 && wideText_[copied] != 0) {
            buffer[copied] = wideText_[copied];
            ++copied;
        }
        buffer[copied] = 0;
    } else if (utf8Text_ != nullptr) {
        utf8ToWide(utf8Text_, buffer, capacity);
    }
}

String DualString::toString() {
    // utf8() keeps its conversion in the holder, so this method can't be const. If the conversion
    // fails, fromCString gets null, just as it does for an empty holder.
    return String::fromCString(utf8());
}
