/*
 * Collects text in one NUL-terminated buffer that is replaced by a larger one when an append needs
 * more room. An append measures its input, calls reserveRoom once, writes behind the current
 * length and then frees the retired buffer. That late free lets the input be part of the builder's
 * own text. reserveRoom relies on growKeeping, which picks the new size, copies the text and
 * changes the builder only once the allocation has succeeded. A flag bit tells whether the buffer
 * belongs to the caller and must not be freed.
 */
#include "support/strings/StringBuilder.h"

#include <cstdio>
#include <cstring>

#include "support/Memory.h"
#include "support/strings/CharSet.h"
#include "support/strings/NumberText.h"

namespace {

// Texts joined with their lengths kept on the stack; more than this many take a heap array.
constexpr int32_t kJoinStackLengths = 64;
// Digits of the longest 64-bit number, a sign and the terminator.
constexpr int32_t kNumberBufferSize = 24;

// The result is at least 16 even for zero or negative sizes, which roundUpToBlock needs because it
// divides by the block size.
int64_t clampBlockSize(int64_t size) {
    if (size <= StringBuilder::kMinBlockSize) return StringBuilder::kMinBlockSize;
    if (size >= StringBuilder::kMaxBlockSize) return StringBuilder::kMaxBlockSize;
    return size;
}

float clampGrowthFactor(float factor) {
    // Written so that NaN, too, means no factor.
    if (!(factor > 1.0f)) return 0.0f;
    return factor < StringBuilder::kMaxGrowthFactor ? factor : StringBuilder::kMaxGrowthFactor;
}

// Characters before the first NUL within the first limit bytes.
size_t boundedLength(const char* text, size_t limit) {
    // A result equal to limit means that no NUL was found within the limit.
    const void* end = std::memchr(text, '\0', limit);
    return end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
}

// n rounded up to a multiple of block; false when that overflows.
bool roundUpToBlock(int64_t n, int64_t block, int64_t& out) {
    // With a block of 16, n = 17 leaves remainder 1, so 15 is added to give 32. The overflow test
    // subtracts from the maximum so that it cannot overflow itself.
    int64_t remainder = n % block;
    if (remainder == 0) {
        out = n;
        return true;
    }
    if (n > INT64_MAX - (block - remainder)) return false;
    out = n + (block - remainder);
    return true;
}

}  // namespace

StringBuilder::StringBuilder(int64_t blockSize, float growthFactor)
    : blockSize_(clampBlockSize(blockSize)), growthFactor_(clampGrowthFactor(growthFactor)) {}

StringBuilder::StringBuilder(char* buffer, int64_t capacity, int32_t flags)
    : blockSize_(kDefaultBlockSize), growthFactor_(0.0f) {
    initOnBuffer(buffer, capacity, flags);
}

StringBuilder::StringBuilder(const char* text) : blockSize_(kDefaultBlockSize), growthFactor_(0.0f) {
    initFromText(text);
}

StringBuilder::~StringBuilder() {
    releaseBuffer();
}

// Also resets the flags, so a caller that sets new ones must do so afterwards. Block size and
// growth factor are left alone.
void StringBuilder::releaseBuffer() {
    if (buffer_ != nullptr && (flags_ & kCallerBuffer) == 0) heapFree(buffer_);
    buffer_ = nullptr;
    flags_ = 0;
    capacity_ = 0;
    length_ = 0;
}

// The buffer must not be one this builder owns on the heap, since that one is freed first.
void StringBuilder::initOnBuffer(char* buffer, int64_t capacity, int32_t flags) {
    releaseBuffer();
    blockSize_ = kDefaultBlockSize;
    growthFactor_ = 0.0f;
    flags_ = flags | kCallerBuffer;
    if (buffer == nullptr || capacity < 1) return;
    buffer_ = buffer;
    capacity_ = capacity;
    if ((flags & kKeepText) != 0) {
        // The caller's text is measured only within the buffer: an unterminated buffer must not
        // make the builder read, or later copy, bytes beyond it.
        size_t kept = boundedLength(buffer, static_cast<size_t>(capacity));
        // An unterminated "abcd" in 4 bytes measures 4 and is cut to "abc", which keeps length + 1
        // within the capacity.
        if (kept == static_cast<size_t>(capacity)) kept = kept - 1;
        buffer[kept] = '\0';
        length_ = static_cast<int64_t>(kept);
    } else {
        buffer[0] = '\0';
    }
}

void StringBuilder::initFromText(const char* text) {
    releaseBuffer();
    blockSize_ = kDefaultBlockSize;
    growthFactor_ = 0.0f;
    if (text == nullptr || *text == '\0') return;
    size_t length = std::strlen(text);
    int64_t power = kMinBlockSize;
    while (power < kMaxBlockSize && static_cast<size_t>(power) < length) power *= 2;
    // A length of 100 gives blocks of 128, and the 101 bytes needed fit in one. A length of
    // exactly 128 also gives 128, but its terminator makes the append take two blocks.
    blockSize_ = power;
    append(text);
}

void StringBuilder::clear() {
    if (buffer_ == nullptr) return;
    buffer_[0] = '\0';
    length_ = 0;
}

String StringBuilder::toString() const {
    if (buffer_ == nullptr) return String();
    return String::fromCString(buffer_);
}

void StringBuilder::setBlockSize(int64_t size) {
    blockSize_ = clampBlockSize(size);
}

void StringBuilder::setGrowthFactor(float factor) {
    growthFactor_ = clampGrowthFactor(factor);
}

// No source text has to outlive this growth, so the old buffer is freed at once.
bool StringBuilder::grow(int64_t n) {
    char* retired = nullptr;
    bool grown = growKeeping(n, &retired);
    heapFree(retired);
    return grown;
}

bool StringBuilder::growKeeping(int64_t n, char** retired) {
    *retired = nullptr;
    // A request below what the text needs would cut the copy short, or overrun the new buffer.
    int64_t needed = n;
    // With 20 characters held, a request for 5 bytes is raised to 21.
    if (buffer_ != nullptr && needed < length_ + 1) needed = length_ + 1;
    if (needed < 1) needed = 1;
    int64_t size = 0;
    if (!roundUpToBlock(needed, blockSize_, size)) return false;
    if (growthFactor_ > 1.0f) {
        // Capacity 100, factor 1.5 and blocks of 16: a need of 101 rounds to 112, but the scaled
        // 150 rounds to 160 and wins. With no buffer yet the capacity is 0, so the first
        // allocation follows the need alone.
        double scaled = static_cast<double>(capacity_) * static_cast<double>(growthFactor_);
        // Beyond 2^62 no allocation could succeed anyway; the exact need is asked for instead.
        if (scaled < 4611686018427387904.0) {
            int64_t geometric = static_cast<int64_t>(scaled);
            int64_t rounded = 0;
            if (geometric > size && roundUpToBlock(geometric, blockSize_, rounded)) size = rounded;
        }
    }
    // Matters where size_t is narrower than 64 bits: the cast below would otherwise allocate too
    // little.
    if (static_cast<uint64_t>(size) > SIZE_MAX) return false;
    char* fresh = static_cast<char*>(heapAllocate(static_cast<size_t>(size)));
    if (fresh == nullptr) return false;
    if (buffer_ != nullptr) {
        // The extra byte carries the terminator along. A caller's buffer is copied the same way
        // but not handed back for freeing.
        std::memcpy(fresh, buffer_, static_cast<size_t>(length_) + 1);
        if ((flags_ & kCallerBuffer) == 0) *retired = buffer_;
    } else {
        fresh[0] = '\0';
        length_ = 0;
    }
    // The new buffer is the builder's own, whatever the old one was.
    flags_ &= ~(kCallerBuffer | kKeepText);
    buffer_ = fresh;
    capacity_ = size;
    return true;
}

bool StringBuilder::reserveRoom(int64_t added, char** retired) {
    *retired = nullptr;
    // Keeps length_ + added + 1 from overflowing; the subtraction cannot overflow because length_
    // is not negative.
    if (added < 0 || added > INT64_MAX - 1 - length_) return false;
    int64_t needed = length_ + added + 1;
    // Without a buffer this goes on to grow even when added is 0, so an append that yields no
    // characters can still turn a builder without buffer into one holding the empty text.
    if (buffer_ != nullptr && capacity_ >= needed) return true;
    if (!growKeeping(needed, retired)) return false;
    return capacity_ >= needed;
}

void StringBuilder::put(const char* bytes, int64_t n) {
    // Also lets a join pass its null separator, whose length is 0, without reaching memmove.
    if (n <= 0) return;
    // memmove: the bytes may be part of this builder's own text.
    std::memmove(buffer_ + length_, bytes, static_cast<size_t>(n));
    length_ += n;
    buffer_[length_] = '\0';
}

StringBuilder& StringBuilder::appendChar(char c) {
    if (c == '\0') return *this;
    return appendN(&c, 1);
}

StringBuilder& StringBuilder::appendRepeated(char c, int64_t count) {
    if (c == '\0' || count <= 0) return *this;
    char* retired = nullptr;
    if (reserveRoom(count, &retired)) {
        std::memset(buffer_ + length_, c, static_cast<size_t>(count));
        length_ += count;
        buffer_[length_] = '\0';
    }
    heapFree(retired);
    return *this;
}

StringBuilder& StringBuilder::append(const char* text) {
    if (text == nullptr || *text == '\0') return *this;
    char* retired = nullptr;
    // The length is fixed before anything is written, because put overwrites the terminator that
    // ends a text taken from this builder. Appending "ab" to itself therefore copies exactly 2
    // bytes.
    int64_t n = static_cast<int64_t>(std::strlen(text));
    // A text inside the old buffer stays readable: the growth retires the buffer, not frees it.
    if (reserveRoom(n, &retired)) put(text, n);
    heapFree(retired);
    return *this;
}

StringBuilder& StringBuilder::appendN(const char* text, int64_t n) {
    if (text == nullptr || *text == '\0' || n <= 0) return *this;
    // Looks at no more than n bytes, so the text needs a NUL only if it is shorter than n.
    int64_t count = static_cast<int64_t>(boundedLength(text, static_cast<size_t>(n)));
    char* retired = nullptr;
    if (reserveRoom(count, &retired)) put(text, count);
    heapFree(retired);
    return *this;
}

StringBuilder& StringBuilder::appendString(const String& text) {
    return append(text.c_str());
}

StringBuilder& StringBuilder::appendBuilder(const StringBuilder& other) {
    if (other.buffer_ == nullptr || other.length_ == 0) return *this;
    int64_t n = other.length_;
    char* retired = nullptr;
    // Read the source only after the growth: when other is this builder, its text has moved.
    if (reserveRoom(n, &retired)) put(other.buffer_, n);
    heapFree(retired);
    return *this;
}

StringBuilder& StringBuilder::appendInt(int32_t value) {
    char digits[kNumberBufferSize];
    // The buffer must hold the longest number, because the writer drops leading digits when space
    // is short. The lowest 32-bit value takes 11 characters and a terminator.
    return append(int64ToString(value, digits, 10, kNumberBufferSize));
}

StringBuilder& StringBuilder::appendUInt64(uint64_t value) {
    char digits[kNumberBufferSize];
    // The largest value has 20 digits, so 21 of the 24 bytes are used.
    return append(uint64ToString(value, digits, 10, kNumberBufferSize));
}

// Works in two passes, one to add up the lengths and one to copy, so the whole join grows the
// buffer at most once. textAt is called in both passes and must give the same text for the same
// index.
template <class TextAt>
StringBuilder& StringBuilder::appendJoinedTexts(int32_t count, const char* separator, TextAt textAt) {
    if (count <= 0) return *this;
    int64_t separatorLength = separator != nullptr ? static_cast<int64_t>(std::strlen(separator)) : 0;
    int64_t stackLengths[kJoinStackLengths];
    int64_t* lengths = stackLengths;
    if (count > kJoinStackLengths) {
        // Without the heap array every text is measured a second time while copying.
        lengths = static_cast<int64_t*>(heapAllocate(saturatingByteSize(static_cast<size_t>(count), sizeof(int64_t))));
    }
    int64_t total = 0;
    // There is one separator fewer than texts. Joining "a", null and "b" with ", " starts at 2 * 2
    // = 4 and adds 1, 0 and 1, for a total of 6. An overflow here or in the loop makes the join
    // append nothing.
    bool fits = !__builtin_mul_overflow(separatorLength, int64_t{count} - 1, &total);
    for (int32_t i = 0; i < count && fits; ++i) {
        const char* text = textAt(i);
        int64_t length = text != nullptr ? static_cast<int64_t>(std::strlen(text)) : 0;
        if (lengths != nullptr) lengths[i] = length;
        fits = !__builtin_add_overflow(total, length, &total);
    }
    char* retired = nullptr;
    if (fits && reserveRoom(total, &retired)) {
        for (int32_t i = 0; i < count; ++i) {
            const char* text = textAt(i);
            if (text != nullptr) put(text, lengths != nullptr ? lengths[i] : static_cast<int64_t>(std::strlen(text)));
            if (i + 1 < count) put(separator, separatorLength);
        }
    }
    // Freed only after the last copy, since the texts or the separator may lie in the old buffer.
    heapFree(retired);
    // lengths is the stack array, a heap array, or null after a failed allocation; the stack array
    // must not reach heapFree.
    if (lengths != stackLengths) heapFree(lengths);
    return *this;
}

StringBuilder& StringBuilder::appendJoined(const char* const* texts, int32_t count, const char* separator) {
    if (texts == nullptr) return *this;
    return appendJoinedTexts(count, separator, [texts](int32_t i) { return texts[i]; });
}

StringBuilder& StringBuilder::appendJoinedArray(const GrowableArray<const char*>& texts, const char* separator) {
    return appendJoined(texts.data(), texts.count(), separator);
}

StringBuilder& StringBuilder::appendJoinedList(const GrowableArray<String>& texts, const char* separator) {
    return appendJoinedStrings(texts.data(), texts.count(), separator);
}

StringBuilder& StringBuilder::appendJoinedStrings(const String* texts, int32_t count, const char* separator) {
    if (texts == nullptr) return *this;
    return appendJoinedTexts(count, separator, [texts](int32_t i) { return texts[i].c_str(); });
}

// Works byte by byte, so a multi-byte UTF-8 character outside the set gives one replacement for
// each of its bytes. "a1b2" with a set of letters becomes "a_b_" with '_', and "ab" with NUL.
StringBuilder& StringBuilder::appendFiltered(const char* text, const CharSet& set, char replacement) {
    if (text == nullptr || *text == '\0') return *this;
    int64_t length = static_cast<int64_t>(std::strlen(text));
    int64_t added = length;
    // Dropping bytes shortens the result, so the kept ones are counted first. The copy loop below
    // must select the same bytes, as it writes without a bounds check.
    if (replacement == '\0') {
        added = 0;
        for (int64_t i = 0; i < length; ++i) {
            if (set.contains(text[i])) ++added;
        }
    }
    char* retired = nullptr;
    if (reserveRoom(added, &retired)) {
        // Taken after reserveRoom, which may have replaced the buffer.
        char* out = buffer_ + length_;
        for (int64_t i = 0; i < length; ++i) {
            if (set.contains(text[i])) {
                *out++ = text[i];
            } else if (replacement != '\0') {
                *out++ = replacement;
            }
        }
        length_ += added;
        buffer_[length_] = '\0';
    }
    heapFree(retired);
    return *this;
}

StringBuilder& StringBuilder::appendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatV(format, args);
    va_end(args);
    return *this;
}

// Formats twice, first only to learn the length and then into the reserved room. The second run
// consumes args, so the caller may only end the list afterwards.
StringBuilder& StringBuilder::appendFormatV(const char* format, va_list args) {
    if (format == nullptr || *format == '\0') return *this;
    // Measuring consumes an argument list, so it works on a copy and the formatting on the
    // caller's list.
    va_list measure;
    va_copy(measure, args);
    int measured = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (measured < 0) return *this;
    char* retired = nullptr;
    if (reserveRoom(measured, &retired)) {
        // Includes the terminator's byte, as vsnprintf expects.
        size_t room = static_cast<size_t>(capacity_ - length_);
        int written = std::vsnprintf(buffer_ + length_, room, format, args);
        // vsnprintf returns the full length even when it had to cut the text. With room 10 and a
        // result of 12, only 9 characters were stored, so 9 is added.
        if (written > 0) length_ += written < static_cast<int64_t>(room) ? written : static_cast<int64_t>(room) - 1;
        // After a failed second run the length is unchanged, and this cuts off whatever was partly
        // written.
        buffer_[length_] = '\0';
    }
    heapFree(retired);
    return *this;
}
