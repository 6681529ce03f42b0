// The system's growable character buffer. Texts assembled piece by piece are appended into a
// builder and then read in place or turned into a String. The buffer grows in whole blocks of
// the builder's block size and, with a growth factor, geometrically; a builder can also start
// on a caller's fixed buffer (typically on the stack) and moves to the heap only when that
// buffer becomes too small. The caller's buffer is never freed by the builder.
//
// Whenever there is a buffer, it is NUL-terminated at the length and length + 1 <= capacity.
// Exhausted memory is not reported: a growth that fails keeps the old buffer and text, and an
// append that finds no room appends nothing.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

struct CharSet;

class StringBuilder {
public:
    static constexpr int64_t kMinBlockSize = 16;
    static constexpr int64_t kMaxBlockSize = int64_t{1} << 30;
    // Block size of builders made on a caller's buffer or from a text.
    static constexpr int64_t kDefaultBlockSize = 1024;
    static constexpr float kMaxGrowthFactor = 1024.0f;

    // Flag bits.
    static constexpr int32_t kCallerBuffer = 1;  // the buffer is the caller's and is never freed here
    static constexpr int32_t kKeepText = 2;      // the caller's buffer held text that the builder keeps

    // An empty builder without buffer; the block size is clamped to 16..2^30, a factor above 1
    // is kept (at most 1024) and anything else means no geometric growth.
    StringBuilder(int64_t blockSize, float growthFactor);
    // A builder on the caller's buffer, as initOnBuffer.
    StringBuilder(char* buffer, int64_t capacity, int32_t flags);
    // A builder holding a copy of the text, as initFromText.
    explicit StringBuilder(const char* text);
    ~StringBuilder();

    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    // Puts the builder on the caller's buffer of capacity bytes: block size 1024, no factor,
    // kCallerBuffer added to flags. With kKeepText the buffer's text is kept, measured within
    // the capacity (a text that fills the whole buffer loses its last byte to the terminator);
    // otherwise the buffer starts empty. A null buffer or a capacity below 1 gives a builder
    // without buffer. A buffer the builder owned before is freed.
    void initOnBuffer(char* buffer, int64_t capacity, int32_t flags);
    // Empties the builder (freeing a buffer it owned), sets the block size to 1024 and, for a
    // non-empty text, to the smallest power of two not below its length (clamped to 16..2^30),
    // then appends the text.
    void initFromText(const char* text);

    // With a buffer: the text becomes empty and the buffer is kept. Without one: nothing.
    void clear();
    // The text in a new String: the null String when there is no buffer, the empty text when
    // the buffer is empty.
    String toString() const;

    int64_t getBlockSize() const { return blockSize_; }
    void setBlockSize(int64_t size);
    float growthFactor() const { return growthFactor_; }
    void setGrowthFactor(float factor);
    int32_t flags() const { return flags_; }
    int64_t capacity() const { return capacity_; }
    int64_t length() const { return length_; }
    // The text, or null when there is no buffer.
    const char* c_str() const { return buffer_; }

    // Replaces the buffer by a new one of at least n bytes (terminator included): n rounded up
    // to whole blocks or, with a growth factor, the capacity times the factor rounded up to
    // whole blocks when that is more. The text is kept; it is never cut, so n is raised to what
    // the text needs. A caller's buffer is left as it is and the builder owns its buffer from
    // then on. False, with everything unchanged, when the size overflows or the allocation fails.
    bool grow(int64_t n);

    // The appends. Each measures first and grows at most once; when there is still no room
    // afterwards (exhausted memory) it appends nothing.
    StringBuilder& appendChar(char c);                      // NUL is ignored
    StringBuilder& appendRepeated(char c, int64_t count);   // NUL or count <= 0 is ignored
    StringBuilder& append(const char* text);                // null or empty is ignored
    StringBuilder& appendCString(const char* text) { return append(text); }
    // At most n characters, stopping early at a NUL.
    StringBuilder& appendN(const char* text, int64_t n);
    StringBuilder& appendString(const String& text);
    // The other builder's length in bytes, copied as a block; the builder itself may be given.
    StringBuilder& appendBuilder(const StringBuilder& other);
    StringBuilder& appendBuilderForwarder(const StringBuilder& other) { return appendBuilder(other); }
    StringBuilder& appendInt(int32_t value);
    StringBuilder& appendUInt64(uint64_t value);
    // The texts in order with the separator between each two. A null or empty text adds
    // nothing, but the separators around it are written ("a", null, "b" joined by "," give
    // "a,,b"). Null texts or count <= 0 append nothing.
    StringBuilder& appendJoined(const char* const* texts, int32_t count, const char* separator);
    StringBuilder& appendJoinedArray(const GrowableArray<const char*>& texts, const char* separator);
    StringBuilder& appendJoinedList(const GrowableArray<String>& texts, const char* separator);
    // A null handle counts as a null text.
    StringBuilder& appendJoinedStrings(const String* texts, int32_t count, const char* separator);
    // Each byte of the text that belongs to the set; every other byte becomes the replacement,
    // or is dropped when the replacement is NUL.
    StringBuilder& appendFiltered(const char* text, const CharSet& set, char replacement);
    // The formatted text; a null or empty format, or a formatting failure, appends nothing. The
    // format must come from the code: outside text goes through "%s". No argument may point
    // into this builder's own text, which the formatter would overwrite while reading it.
    StringBuilder& appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    StringBuilder& appendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
    // Makes room for added more characters and the terminator, growing once when needed. A
    // buffer replaced by the growth is handed back in retired instead of being freed, so that
    // a source inside it stays readable until the caller has copied it; the caller frees it.
    bool reserveRoom(int64_t added, char** retired);
    bool growKeeping(int64_t n, char** retired);
    // The join behind appendJoined and appendJoinedStrings; textAt(i) gives the i-th text.
    template <class TextAt>
    StringBuilder& appendJoinedTexts(int32_t count, const char* separator, TextAt textAt);
    // Frees the buffer unless it is the caller's, and forgets it.
    void releaseBuffer();
    // Copies bytes behind the text and re-terminates; the room must have been reserved.
    void put(const char* bytes, int64_t n);

    int64_t blockSize_;
    float growthFactor_;
    int32_t flags_ = 0;
    int64_t capacity_ = 0;
    int64_t length_ = 0;
    char* buffer_ = nullptr;
};
