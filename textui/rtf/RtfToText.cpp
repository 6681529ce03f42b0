#include "textui/rtf/RtfToText.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/strings/Utf.h"
#include "textui/rtf/RichTextCallback.h"

namespace {

// Only this many characters of a control word count; the rest of a longer run is skipped.
constexpr int32_t kWordSize = 111;
// The inserted texts are the converter's own short ones; the area holds any of them.
constexpr int32_t kFormatAreaSize = 2048;
constexpr int32_t kTabColumns = 8;
// Twips to tenths of a millimetre. The factor lies just below 254/1440, so 1440 twips give 253.
constexpr double kTwipsToIndent = 0.17638888888888887;

constexpr const char* kAttributesOff = "\033[0m";
constexpr const char* kBoldOn = "\033[1m";
constexpr const char* kUnderlineOn = "\033[4m";

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A missing or invalid digit counts as 0.
int32_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool startsWith(const char* word, const char* prefix) {
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

// The number that follows a word ("li720"), 0 when there is none, clamped to the range of int.
int32_t numberAfter(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

struct StyleWord {
    const char* word;
    const char* escape;
    int32_t style;
    bool on;
};

// In this order: a word is taken by the first entry it begins with ("blue" turns bold on).
constexpr StyleWord kStyleWords[] = {
    {"b0", kAttributesOff, RichTextCallback::kBold, false},
    {"b", kBoldOn, RichTextCallback::kBold, true},
    {"i0", kAttributesOff, RichTextCallback::kItalic, false},
    {"i", kBoldOn, RichTextCallback::kItalic, true},
    {"ulnone", kAttributesOff, RichTextCallback::kUnderline, false},
    {"ul", kUnderlineOn, RichTextCallback::kUnderline, true},
};

struct AlignmentWord {
    const char* word;
    int32_t alignment;
};

constexpr AlignmentWord kAlignmentWords[] = {
    {"qc", RichTextCallback::kAlignCentre},
    {"ql", RichTextCallback::kAlignLeft},
    {"qr", RichTextCallback::kAlignRight},
    {"qj", RichTextCallback::kAlignJustified},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A maximal run of blanks (blank or tab) or of other characters within a line.
struct Run {
    int32_t end;
    int64_t columns;
    bool singleBlank;  // exactly one blank character; a lone tab is not one
};

Run runAt(const char* line, int32_t length, int32_t at) {
    bool blank = isBlank(line[at]);
    Run run{at, 0, false};
    for (; run.end < length && isBlank(line[run.end]) == blank; ++run.end)
        run.columns += line[run.end] == '\t' ? kTabColumns : 1;
    run.singleBlank = run.end - at == 1 && line[at] == ' ';
    return run;
}

}  // namespace

bool RtfToText::reserve(int32_t bytes) {
    int64_t needed = int64_t{outputLength_} + bytes + 1;
    if (needed <= outputCapacity_) return true;
    if (needed > INT32_MAX) return false;
    int64_t capacity = outputCapacity_;
    // A quarter more each time; a buffer of a few bytes (the re-wrap of a tiny text) still grows.
    while (capacity < needed) capacity += std::max<int64_t>(capacity / 4, 1);
    capacity = std::min<int64_t>(capacity, INT32_MAX);
    char* grown = static_cast<char*>(heapReallocate(output_.get(), static_cast<size_t>(capacity)));
    if (grown == nullptr) return false;
    (void)output_.release();
    output_.reset(grown);
    outputCapacity_ = static_cast<int32_t>(capacity);
    return true;
}

bool RtfToText::appendText(const char* text, int32_t length, bool quiet) {
    if (depth_ > 1) return true;
    if (!reserve(length)) return false;
    std::memcpy(output_.get() + outputLength_, text, static_cast<size_t>(length));
    outputLength_ += length;
    output_[outputLength_] = '\0';
    if (!quiet && callback_ != nullptr) callback_->writeText(text);
    return true;
}

bool RtfToText::putChar(char character, bool quiet) {
    const char text[2] = {character, '\0'};
    return appendText(text, 1, quiet);
}

bool RtfToText::appendFormat(const char* format, ...) {
    char area[kFormatAreaSize];
    va_list values;
    va_start(values, format);
    int length = std::vsnprintf(area, sizeof area, format, values);
    va_end(values);
    if (length < 0 || length >= kFormatAreaSize) return false;
    return appendText(area, length, false);
}

int32_t RtfToText::writeCharacter(const char* text, bool* ok) {
    int32_t length = utf8SequenceLength(text);
    if (length < 2) {
        *ok = putChar(*text, false);
        return 1;
    }
    // A view converts each text it is handed on its own, so a character's bytes go together.
    char sequence[5] = {};
    std::memcpy(sequence, text, static_cast<size_t>(length));
    *ok = appendText(sequence, length, false);
    return length;
}

bool RtfToText::restoreNormalTextMode(int32_t mode) {
    if (mode == kModeEscapes) return appendFormat("%s", kAttributesOff);
    if (callback_ != nullptr) callback_->resetFormat();
    return true;
}

bool RtfToText::controlWord(const char* word, int32_t mode) {
    if (startsWith(word, "tab")) return putChar('\t', false);
    if (startsWith(word, "endash")) return appendFormat("-");
    if (startsWith(word, "pard")) {
        if (callback_ != nullptr) callback_->resetFormat();
        return true;
    }
    if (startsWith(word, "par")) {
        if (callback_ != nullptr) callback_->paragraphBreak();
        return putChar('\n', true);
    }
    if (callback_ != nullptr) {
        for (const AlignmentWord& entry : kAlignmentWords) {
            if (!startsWith(word, entry.word)) continue;
            callback_->setAlignment(entry.alignment);
            break;
        }
    }
    for (const StyleWord& entry : kStyleWords) {
        if (!startsWith(word, entry.word)) continue;
        if (mode == kModeEscapes) return appendFormat("%s", entry.escape);
        if (callback_ != nullptr) callback_->setStyle(entry.style, entry.on);
        return true;
    }
    if (callback_ != nullptr && startsWith(word, "li"))
        callback_->setIndent(static_cast<int32_t>(numberAfter(word + 2) * kTwipsToIndent));
    if (startsWith(word, "rquote")) return putChar('\'', false);
    if (startsWith(word, "ldblquote") || startsWith(word, "rdblquote")) return putChar('"', false);
    if (startsWith(word, "restorenormaltextmode")) return restoreNormalTextMode(mode);
    return true;
}

const char* RtfToText::convert(const char* text, int32_t mode, int32_t width) {
    if (text == nullptr) return nullptr;
    output_.reset();
    outputLength_ = 0;
    outputCapacity_ = 0;
    depth_ = 0;
    size_t length = std::strlen(text);
    int64_t capacity = 1000 + static_cast<int64_t>(length) + static_cast<int64_t>(length / 10);
    if (capacity > INT32_MAX) return nullptr;
    inputLength_ = static_cast<int32_t>(length);
    output_ = allocateHeapBlock<char>(static_cast<size_t>(capacity));
    if (output_ == nullptr) return nullptr;
    outputCapacity_ = static_cast<int32_t>(capacity);
    output_[0] = '\0';

    const char* p = text;
    const char* end = text + inputLength_;
    bool ok = true;
    while (ok && p < end) {
        char c = *p;
        if (c == '{') {
            ++depth_;
            ++p;
        } else if (c == '}') {
            if (depth_ == 0) return nullptr;
            --depth_;
            ++p;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            ++p;
        } else if (c != '\\') {
            p += writeCharacter(p, &ok);
        } else if (++p == end) {
            break;  // a backslash that ends the text is dropped
        } else if (*p == '\\' || *p == '{' || *p == '}') {
            ok = putChar(*p++, false);
        } else if (isWordCharacter(*p)) {
            char word[kWordSize + 1];
            int32_t kept = 0;
            for (; p < end && isWordCharacter(*p); ++p)
                if (kept < kWordSize) word[kept++] = *p;
            word[kept] = '\0';
            if (p < end && *p == ' ') ++p;
            ok = controlWord(word, mode);
        } else if (*p == '\'') {
            ++p;
            int32_t byte = 0;
            for (int32_t digit = 0; digit < 2; ++digit) {
                byte <<= 4;
                if (p < end) byte |= hexDigit(*p++);
            }
            // Of the code page's bytes only these two have a text here.
            if (byte == 0xA9) ok = appendFormat("(c)");
            if (byte == 0xAE) ok = appendFormat("(r)");
        } else {
            // Any other escaped character goes with its backslash, all of its bytes.
            char escaped = *p;
            p += std::max<int32_t>(utf8SequenceLength(p), 1);
            if (escaped == '_') ok = putChar('-', false);
            if (escaped == '~') ok = putChar(' ', false);
        }
    }
    if (!ok || depth_ != 0) return nullptr;
    if (!restoreNormalTextMode(mode)) return nullptr;
    if (callback_ != nullptr) callback_->finish();
    if (width > 0 && !rewrap(width)) return nullptr;
    return output_.get();
}

bool RtfToText::rewrap(int32_t width) {
    HeapBlock<char> text = std::move(output_);
    int32_t length = outputLength_;
    int64_t capacity = std::max<int64_t>(int64_t{length} + length / 2, 2);
    outputLength_ = 0;
    outputCapacity_ = 0;
    output_ = allocateHeapBlock<char>(static_cast<size_t>(std::min<int64_t>(capacity, INT32_MAX)));
    if (output_ == nullptr) return false;
    outputCapacity_ = static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX));
    output_[0] = '\0';
    // Every piece between line feeds is a line of its own, the piece after the last one too.
    const char* line = text.get();
    const char* end = line + length;
    for (;;) {
        const char* feed = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        const char* lineEnd = feed != nullptr ? feed : end;
        if (!wrapLine(line, static_cast<int32_t>(lineEnd - line), width)) return false;
        if (feed == nullptr) return true;
        line = feed + 1;
    }
}

bool RtfToText::writeRaw(const char* text, int32_t length) { return appendText(text, length, true); }

bool RtfToText::wrapLine(const char* line, int32_t length, int32_t width) {
    if (length == 0) return putChar('\n', true);
    int32_t at = 0;
    while (at < length) {
        // Runs join the line while the columns before them are within the width.
        int64_t columns = 0;
        int32_t runs = 0;
        int32_t next = at;
        int32_t lastRun = at;
        for (; next < length && columns <= width; ++runs) {
            Run run = runAt(line, length, next);
            lastRun = next;
            columns += run.columns;
            next = run.end;
        }
        if (columns <= width) {
            // The rest fits: the last line, written as it is.
            Run first = runAt(line, length, at);
            int32_t start = first.singleBlank ? first.end : at;
            // A blank left over from the cut before it makes no empty line.
            if (start == length && at > 0) return true;
            return writeRaw(line + start, length - start) && putChar('\n', true);
        }
        if (runs == 1) {
            // A run wider than the line stands alone, whole.
            if (!writeRaw(line + at, next - at) || !putChar('\n', true)) return false;
            at = next;
            continue;
        }
        // The run that overflowed starts the next line.
        if (!writeJustified(line + at, lastRun - at, width)) return false;
        at = lastRun;
    }
    return true;
}

bool RtfToText::writeJustified(const char* line, int32_t length, int32_t width) {
    Run first = runAt(line, length, 0);
    int32_t begin = first.singleBlank ? first.end : 0;
    int32_t end = length;
    int32_t runs = 0;
    int32_t lastRun = begin;
    for (int32_t at = begin; at < end; ++runs) {
        lastRun = at;
        at = runAt(line, end, at).end;
    }
    if (runs >= 2 && runAt(line, end, lastRun).singleBlank) end = lastRun;
    // Only the blank of the cut before it: no empty line.
    if (begin == end) return true;

    int64_t columns = 0;
    int64_t gaps = 0;
    for (int32_t at = begin; at < end;) {
        Run run = runAt(line, end, at);
        columns += run.columns;
        gaps += run.singleBlank ? 1 : 0;
        at = run.end;
    }
    // The spare columns go to the single blanks, spread evenly and counted up cumulatively;
    // wider blank runs and tabs keep their width.
    int64_t spare = width - columns;
    int64_t gap = 0;
    int64_t added = 0;
    for (int32_t at = begin; at < end;) {
        Run run = runAt(line, end, at);
        if (!writeRaw(line + at, run.end - at)) return false;
        if (run.singleBlank) {
            ++gap;
            for (int64_t total = spare * gap / gaps; added < total; ++added)
                if (!putChar(' ', true)) return false;
        }
        at = run.end;
    }
    return putChar('\n', true);
}
