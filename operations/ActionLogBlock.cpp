/*
 * Locates the variables block of an action log and takes its lines apart. findVariablesBlock reads
 * from the start of the file, lets classifyCountLine look at each line until one is a count line,
 * and from there counts variable lines until the announced number, another kind of line or the end
 * of the file. The line functions work on text alone, so a caller can seek to the offsets found
 * and split the block's lines itself.
 */
#include "operations/ActionLogBlock.h"

#include <cctype>
#include <cstring>

#include "operations/ActionLogWriter.h"
#include "support/strings/NumberText.h"
#include "support/tutils/files/TextLineReader.h"

namespace ActionLogBlock {

namespace {

bool beginsWithWord(const char* line, const char* word) {
    const size_t length = std::strlen(word);
    return std::strncmp(line, word, length) == 0;
}

}  // namespace

// *count is written only for kCount, so a malformed line leaves the caller's value alone. With
// "NUMVARS", TAB, "12" and two blanks, the length of rest goes from 4 to 2 and 12 is parsed.
CountLine classifyCountLine(const char* line, uint32_t* count) {
    if (line == nullptr || !beginsWithWord(line, ActionLog::kCountWord)) return CountLine::kOther;
    const char* rest = line + std::strlen(ActionLog::kCountWord);
    if (*rest != ActionLog::kFieldSeparator) return CountLine::kMalformed;
    ++rest;
    // The number alone, without the white space after it.
    size_t length = std::strlen(rest);
    while (length > 0 && std::isspace(static_cast<unsigned char>(rest[length - 1]))) --length;
    char number[32];
    // At most 31 characters fit beside the NUL; an empty or longer number is malformed, not cut to
    // a different count.
    if (length == 0 || length >= sizeof number) return CountLine::kMalformed;
    std::memcpy(number, rest, length);
    number[length] = '\0';
    uint32_t parsed = 0;
    if (parseUnsignedInteger(parsed, number, 0) != 1) return CountLine::kMalformed;
    if (count != nullptr) *count = parsed;
    return CountLine::kCount;
}

void cutTrailingWhitespace(char* line) {
    size_t length = std::strlen(line);
    while (length > 0 && std::isspace(static_cast<unsigned char>(line[length - 1]))) line[--length] = '\0';
}

bool isVariableLine(const char* line) {
    if (line == nullptr || !beginsWithWord(line, ActionLog::kVariableWord)) return false;
    return line[std::strlen(ActionLog::kVariableWord)] == ActionLog::kFieldSeparator;
}

bool splitVariableLine(const char* line, VariableReading reading, std::string_view* name, std::string_view* value) {
    if (!isVariableLine(line)) return false;
    const bool skipping = reading == VariableReading::kSkippingBlanks;
    const char* p = line + std::strlen(ActionLog::kVariableWord) + 1;
    if (skipping) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    const char* nameStart = p;
    while (*p != '\0' && *p != ActionLog::kFieldSeparator) ++p;
    const char* nameEnd = p;
    if (nameEnd == nameStart || *p == '\0') return false;
    ++p;
    if (skipping) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    // The value may not hold a TAB. For "VAR", TAB, "A", TAB, TAB, "x", kSkippingBlanks has passed
    // over the extra TAB and gives "x", while kExact meets it here and refuses the line.
    if (*p == '\0' || std::strchr(p, ActionLog::kFieldSeparator) != nullptr) return false;
    *name = std::string_view(nameStart, static_cast<size_t>(nameEnd - nameStart));
    *value = p;
    return true;
}

}  // namespace ActionLogBlock

BlockSearch findVariablesBlock(std::FILE* file, VariablesBlock* block) {
    VariablesBlock found;
    if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0) return BlockSearch::kReadError;
    TextLineReader reader(file);
    int64_t offset = 0;
    bool inBlock = false;
    for (;;) {
        const char* line = reader.next();
        if (line == nullptr) {
            if (reader.failed()) return BlockSearch::kReadError;
            if (!inBlock) {
                if (block != nullptr) *block = found;
                return BlockSearch::kNone;
            }
            found.endedWithFile = true;
            found.cut = true;
            break;
        }
        // The position after a line is taken as the offset of the next, so the reader must consume
        // no more than the line it returns.
        const int64_t next = std::ftell(file);
        if (next < 0) return BlockSearch::kReadError;
        if (!inBlock) {
            switch (ActionLogBlock::classifyCountLine(line, &found.count)) {
                case ActionLogBlock::CountLine::kCount:
                    inBlock = true;
                    found.start = offset;
                    found.end = next;
                    found.cut = !reader.ended();
                    break;
                case ActionLogBlock::CountLine::kMalformed:
                    // The search goes on: a later line may still be the count line.
                    found.sawMalformedCount = true;
                    break;
                case ActionLogBlock::CountLine::kOther:
                    break;
            }
        } else {
            if (!ActionLogBlock::isVariableLine(line)) {
                // A line without its line end is the file's last.
                found.cut = !reader.ended();
                break;
            }
            ++found.lines;
            found.end = next;
            found.cut = !reader.ended();
        }
        offset = next;
        // With a count of 0 this stops right after the count line; lines past the announced number
        // are not read.
        if (inBlock && found.lines == found.count) break;
    }
    if (block != nullptr) *block = found;
    return BlockSearch::kFound;
}
