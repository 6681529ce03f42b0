// Reads the lines of a C stream whole, however long they are: the system's text files (action
// logs, the cleanup log) may hold paths and values of any length, and a line read in pieces
// would turn the rest of a long line into a record of its own.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/Memory.h"

class TextLineReader {
public:
    // Reads from the stream, which stays the caller's.
    explicit TextLineReader(std::FILE* file) : file_(file) {}
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line without its line end (a line feed, or a CR and a line feed), in a buffer of
    // the reader's that the caller may change up to the terminator until the next call. A last
    // line without a line end counts. Null at the end of the stream, on a read error and when
    // memory runs out; failed() tells the last two from the end.
    char* next();
    // The length of the line next() gave, in bytes (it may hold zero bytes of its own).
    int64_t length() const { return length_; }
    // Whether the line next() gave ended with its line feed: a last line without one is what a
    // writer left when it was stopped half-way, and a reader may refuse to act on it.
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }

private:
    bool grow();

    std::FILE* file_;
    HeapBlock<char> buffer_;
    int64_t capacity_ = 0;
    int64_t length_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};
