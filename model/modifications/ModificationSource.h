// The modification-source file of a text-file modification: what to insert into a target, and
// after which lines. It holds one or more pairs, one after the other up to the end of the file:
//
//   a count line: a decimal number n at its start (white space before it, whole empty lines
//       too, is skipped; a sign is allowed), the rest of the line, at most 127 characters, a
//       comment ("2 lines follow" counts 2);
//   n anchor lines;
//   a second count line m, read the same way;
//   m insert lines.
//
// Anchor and insert lines hold at most 1023 bytes without their line end. Reading stops where
// no number begins a pair (the end of the file, or text that is no number); the file is valid
// when at least one pair was read and none was cut off (the file ending inside its lines or
// before its second count). A negative count, a longer line or a longer comment make the
// whole file invalid. A count of 0 is allowed: an empty anchor block matches where the search
// stands, an empty insert block inserts nothing.
//
// Lines are those of the platform's text mode: a CR in front of the line feed is not part of
// the line, a lone CR is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/modifications/StringList.h"
#include "support/tutils/files/TextLineReader.h"

class ModificationSource {
public:
    static constexpr int32_t kMaxLineLength = 1023;
    static constexpr int32_t kMaxCommentLength = 127;

    // Reads from the file (null: there is none), which it closes.
    explicit ModificationSource(std::FILE* file);
    ~ModificationSource();
    ModificationSource(const ModificationSource&) = delete;
    ModificationSource& operator=(const ModificationSource&) = delete;

    // Reads every pair: false when there is no file or it is not valid (fault() says why).
    bool read();

    int32_t pairCount() const { return static_cast<int32_t>(anchors_.size()); }
    const StringList& anchors(int32_t pair) const { return anchors_[static_cast<size_t>(pair)]; }
    const StringList& inserts(int32_t pair) const { return inserts_[static_cast<size_t>(pair)]; }
    // Why read gave false; empty after a read that succeeded.
    const char* fault() const { return fault_; }

private:
    enum class Count { Read, None, Invalid };
    // The next count line: Read with n, None where no number stands (or at the end), Invalid
    // with the fault set.
    Count readCount(int32_t& n);
    // The next n lines into the block: false, with the fault set, when they cannot be.
    bool readBlock(StringList& block, int32_t n);
    bool fail(const char* fault);

    std::FILE* file_;
    TextLineReader reader_;
    std::vector<StringList> anchors_;
    std::vector<StringList> inserts_;
    const char* fault_ = "";
};
