// The holder used at every call that wants UTF-16: made from UTF-8, a String or UTF-16, it
// produces the other encoding once, on first request, and keeps it until it is destroyed.
//
// A holder borrows the text it is made from: that text (or the String it came from) must stay
// unchanged while the holder lives. Pointers it hands out stay valid until it is destroyed. A
// holder made from a null text is empty, and its requests give null. When the buffer for a
// conversion cannot be allocated, the request gives null and a later one tries again.
// A holder belongs to one thread.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

class DualString {
public:
    DualString() = default;
    DualString(DualString&& other) noexcept;
    DualString& operator=(DualString&& other) noexcept;
    DualString(const DualString&) = delete;
    DualString& operator=(const DualString&) = delete;
    // Frees the owned copies, never the borrowed texts.
    ~DualString();

    static DualString fromUtf8(const char* text);
    // Over the String's characters; a null String (or one without buffer) gives an empty holder.
    static DualString fromString(const String& text);
    static DualString fromWide(const char16_t* text);

    // The UTF-16 text: the held one, else converted once from the UTF-8 side into an owned buffer
    // of exactly the counted units + 1.
    const char16_t* wide();
    // The UTF-8 text: the held one, else converted once from the UTF-16 side into an owned buffer
    // of exactly the counted bytes + 1.
    const char* utf8();
    // UTF-16 units including the terminator, measuring (without converting) when the holder has no
    // UTF-16 side yet; 0 for an empty holder.
    int32_t wideLength() const;
    // The text as UTF-8 into buffer, at most capacity - 1 bytes and a terminator: copied byte by
    // byte from the UTF-8 side when there is one, else converted from the UTF-16 side. An empty
    // holder leaves the buffer as it is.
    void copyUtf8(char* buffer, int32_t capacity) const;
    // The text as UTF-16 into buffer, at most capacity - 1 units and a terminator: copied from the
    // UTF-16 side when there is one, else converted from the UTF-8 side. An empty holder leaves
    // the buffer as it is.
    void copyWide(char16_t* buffer, int32_t capacity) const;
    // A new String with the UTF-8 text (converting once when needed); null for an empty holder.
    String toString();

private:
    void releaseOwned();

    const char* utf8Text_ = nullptr;      // borrowed, or ownedUtf8_ once converted
    char* ownedUtf8_ = nullptr;
    int32_t utf8Size_ = 0;                // bytes including the terminator, once known
    const char16_t* wideText_ = nullptr;  // borrowed, or ownedWide_ once converted
    char16_t* ownedWide_ = nullptr;
    int32_t wideSize_ = 0;                // units including the terminator, once known
};
