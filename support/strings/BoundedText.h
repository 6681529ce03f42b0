// A text of a record that holds at most Size - 1 characters, as a buffer of Size bytes would,
// in the room it needs: records read by the thousand from a description keep short texts
// inside themselves and take the heap only for long ones. What is set beyond the limit is cut
// where copyBounded cuts it. It reads as a NUL-terminated text, never null.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

template <int32_t Size>
class BoundedText {
    static_assert(Size > 0, "a text needs room for its terminator");

public:
    // Takes the text, cut to Size - 1 characters; null gives the empty text. False when memory
    // ran out: the text is then empty.
    bool assign(const char* text) {
        if (text == nullptr) {
            text_.clear();
            return true;
        }
        const size_t length = strnlen(text, Size - 1);
        try {
            text_.assign(text, length);
        } catch (const std::bad_alloc&) {
            text_.clear();
            return false;
        }
        return true;
    }
    BoundedText& operator=(const char* text) {
        static_cast<void>(assign(text));
        return *this;
    }

    const char* c_str() const { return text_.c_str(); }
    // Where a record's buffer was read, the text reads the same.
    operator const char*() const { return text_.c_str(); }

private:
    std::string text_;
};
