/*
 * Fills a list of lines from a reader, compares it and writes it out, keeping the slot count apart
 * from the lines held. dropFirst followed by readLineAt at present() slides the list along the
 * text by one line.
 */
#include "model/modifications/StringList.h"

#include "support/tutils/files/TextLineReader.h"

bool StringList::readLines(TextLineReader& reader, int32_t n) {
    clear();
    if (n < 0) return false;
    // Set before the loop, as readLineAt refuses any index not below it.
    count_ = n;
    for (int32_t i = 0; i < n; ++i) {
        if (!readLineAt(reader, i)) return false;
    }
    return true;
}

bool StringList::readLineAt(TextLineReader& reader, int32_t index) {
    if (index != present() || index >= count_) return false;
    const char* text = reader.next();
    if (text == nullptr) return false;
    lines_.emplace_back(text, static_cast<size_t>(reader.length()));
    return true;
}

void StringList::dropFirst() {
    if (!lines_.empty()) lines_.pop_front();
}

void StringList::writeLines(std::string& out) const {
    for (const std::string& text : lines_) {
        out += text;
        out += kLineEnd;
    }
}

bool StringList::equals(const StringList& other) const {
    // Two lists of 3 slots holding the same 2 lines are unequal; two lists without slots are
    // equal.
    if (count_ != other.count_ || present() != count_ || other.present() != count_) return false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i] != other.lines_[i]) return false;
    }
    return true;
}

void StringList::clear() {
    lines_.clear();
    count_ = 0;
}
