// A block of lines of a text file: the anchor or the insert lines of a text-file modification,
// or the window of the target's lines that a modification compares with an anchor block.
//
// A list has a number of slots. The lines read fill them from the first one, so the slots that
// a read did not reach (the file ended first) are the last ones, and they are empty. The slots
// are made as the lines come, so a count far beyond what the file holds costs nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

class TextLineReader;

class StringList {
public:
    // The line end of every line written: the target is rewritten as the platform's text files
    // are written.
    static constexpr const char* kLineEnd = "\r\n";

    int32_t count() const { return count_; }
    // The lines present, the first of the slots.
    int32_t present() const { return static_cast<int32_t>(lines_.size()); }
    const std::string& line(int32_t index) const { return lines_[static_cast<size_t>(index)]; }

    // Replaces the content with n slots and the next n lines of the reader: false when n is
    // negative (nothing read, no slots) or when the reader ends or fails first, the lines read
    // so far kept and the others empty.
    bool readLines(TextLineReader& reader, int32_t n);
    // Reads the next line of the reader into the slot, which must be the first empty one:
    // false at the end of the reader, when it fails, or for any other slot.
    bool readLineAt(TextLineReader& reader, int32_t index);
    // Drops the first line; the slots move up by one and the last one is empty.
    void dropFirst();
    // Appends every present line, each followed by kLineEnd, to out.
    void writeLines(std::string& out) const;
    // The same count and every line equal byte for byte; an empty slot on either side makes
    // them unequal.
    bool equals(const StringList& other) const;
    // No slots and no lines.
    void clear();

private:
    std::deque<std::string> lines_;
    int32_t count_ = 0;
};
