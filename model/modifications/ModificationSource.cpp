/*
 * Parses a modification source into two parallel lists, anchor blocks and insert blocks, that
 * share one index per pair. read alternates readCount and readBlock over a single forward-only
 * reader, so each call depends on the one before having consumed exactly its own lines. A pair is
 * stored only when both of its blocks are complete, which keeps the lists equally long. After a
 * failure the pairs read earlier stay in the lists, so the result of read has to be checked before
 * they are used.
 */
#include "model/modifications/ModificationSource.h"

#include <cctype>
#include <cstdint>
#include <utility>

namespace {

// The cast matters: isspace is undefined for negative values, which a plain char can give for
// bytes above 127.
bool isWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ModificationSource::ModificationSource(std::FILE* file) : file_(file), reader_(file) {}

ModificationSource::~ModificationSource() {
    if (file_ != nullptr) std::fclose(file_);
}

// Only the pointer is kept, so the text must outlive the object; string literals do. Returning
// false lets callers fail in one statement.
bool ModificationSource::fail(const char* fault) {
    fault_ = fault;
    return false;
}

ModificationSource::Count ModificationSource::readCount(int32_t& n) {
    const char* text = nullptr;
    int64_t length = 0;
    int64_t at = 0;
    // Blank lines before the number belong to the white space it may follow.
    for (;;) {
        text = reader_.next();
        if (text == nullptr) {
            if (reader_.failed()) {
                fail("it cannot be read");
                return Count::Invalid;
            }
            return Count::None;
        }
        length = reader_.length();
        at = 0;
        while (at < length && isWhiteSpace(text[at])) ++at;
        if (at < length) break;
    }
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    // A sign with no digit right after it, as in "- 2", is no number either. The caller decides
    // what None means: the end of the pairs, or a pair cut off.
    if (at >= length || std::isdigit(static_cast<unsigned char>(text[at])) == 0) return Count::None;
    int64_t value = 0;
    for (; at < length && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
        value = value * 10 + (text[at] - '0');
        // Checked at every digit so that value cannot overflow. 2147483648 is let through here
        // because the sign is not applied yet: with a minus it is reported as negative below,
        // without one as too large.
        if (value > INT32_MAX + int64_t{1}) {
            fail("a count is too large");
            return Count::Invalid;
        }
    }
    if (negative) value = -value;
    if (value > INT32_MAX) {
        fail("a count is too large");
        return Count::Invalid;
    }
    if (value < 0) {
        fail("a count is negative");
        return Count::Invalid;
    }
    // A longer comment would spill into the first line of the block.
    if (length - at > kMaxCommentLength) {
        fail("the text after a count is longer than 127 characters");
        return Count::Invalid;
    }
    n = static_cast<int32_t>(value);
    return Count::Read;
}

bool ModificationSource::readBlock(StringList& block, int32_t n) {
    if (!block.readLines(reader_, n)) {
        // readLines gives the same false for a read error and for an early end, so the reader is
        // asked which it was.
        return fail(reader_.failed() ? "it cannot be read" : "a pair is cut off");
    }
    for (int32_t i = 0; i < block.present(); ++i) {
        if (block.line(i).size() > static_cast<size_t>(kMaxLineLength)) {
            return fail("a line is longer than 1023 bytes");
        }
    }
    return true;
}

bool ModificationSource::read() {
    anchors_.clear();
    inserts_.clear();
    fault_ = "";
    if (file_ == nullptr) return fail("it cannot be opened");
    for (;;) {
        int32_t n = 0;
        const Count first = readCount(n);
        if (first == Count::Invalid) return false;
        if (first == Count::None) break;
        StringList anchors;
        if (!readBlock(anchors, n)) return false;
        int32_t m = 0;
        const Count second = readCount(m);
        if (second == Count::Invalid) return false;
        if (second == Count::None) return fail("a pair is cut off");
        StringList inserts;
        if (!readBlock(inserts, m)) return false;
        anchors_.push_back(std::move(anchors));
        inserts_.push_back(std::move(inserts));
    }
    if (anchors_.empty()) return fail("it holds no pair");
    return true;
}
