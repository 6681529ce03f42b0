// Where the variables block of an action log is, by the one rule that every reader of the log
// and its rewrite follow: the first line that begins with "NUMVARS", a TAB and the count n (a
// C integer: decimal, octal with a leading 0, hexadecimal with 0x), with nothing after it but
// white space, and after it at most n lines that begin with "VAR" and a TAB. A line that does
// not begin so ends the block, so a record whose path holds the letters NUMVARS or VAR is never
// taken for part of it, and neither is a first line (a description path) that holds them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace ActionLogBlock {

enum class CountLine {
    kCount,      // the block's first line
    kMalformed,  // begins with "NUMVARS" but is not a count line
    kOther,
};

// What the line (without its line end) is; the count into *count for kCount.
CountLine classifyCountLine(const char* line, uint32_t* count);
// Whether the line begins with "VAR" and a TAB.
bool isVariableLine(const char* line);

// The two readings of a variable line (its trailing white space cut), each of "VAR", a TAB, a
// name of characters other than TAB, a TAB and a value of one or more characters other than TAB.
enum class VariableReading {
    // The uninstallation's, which sets the variables: the runs of white space before the name
    // and before the value are passed over, so leading blanks of the value are lost.
    kSkippingBlanks,
    // A later installation's, which takes one variable's value: a single TAB before the name
    // and one before the value, which is taken whole.
    kExact,
};
// The name and value of a variable line, read as asked; false for a line not of that form.
bool splitVariableLine(const char* line, VariableReading reading, std::string_view* name, std::string_view* value);
// Cuts the white space (isspace) at the end of the line, as the readers of variable lines do.
void cutTrailingWhitespace(char* line);

// An action log opened by a reader, closed at the end of its scope.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenLog = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace ActionLogBlock

struct VariablesBlock {
    // The offsets of the block's first byte and of the first byte after its last line (its
    // line end included).
    int64_t start = 0;
    int64_t end = 0;
    // The number the count line announces, and the variable lines found (at most that many).
    uint32_t count = 0;
    uint32_t lines = 0;
    // The file ended before the announced number of lines (lines < count); otherwise a line
    // that is not a variable line ended a short block.
    bool endedWithFile = false;
    // A line begins with "NUMVARS" without being a count line (before the block, or in a log
    // that has none).
    bool sawMalformedCount = false;
    // The file ends inside the block: before the announced number of lines, or with the block's
    // last line (its count line or a variable line) without its line end, or, in a block shorter
    // than announced, before a whole line follows it. What such a log holds is not all that its
    // installation wrote.
    bool cut = false;
};

enum class BlockSearch { kFound, kNone, kReadError };

// Reads the open file (binary mode) from its start for the variables block. The file's position
// afterwards is not defined. kReadError when the file cannot be read or positioned.
BlockSearch findVariablesBlock(std::FILE* file, VariablesBlock* block);
