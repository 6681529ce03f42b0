#include "textui/rtf/RtfToText.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/strings/Utf.h"
#include "textui/rtf/CodePages.h"
#include "textui/rtf/RichTextCallback.h"

namespace {

// Only this many letters of a control word are kept: a longer word is none of the table.
constexpr int32_t kWordSize = 111;
// The inserted texts are the converter's own short ones; the area holds any of them.
constexpr int32_t kFormatAreaSize = 2048;
constexpr int32_t kTabColumns = 8;
// Twips to tenths of a millimetre. The factor lies just below 254/1440, so 1440 twips give 253.
constexpr double kTwipsToIndent = 0.17638888888888887;

constexpr const char* kAttributesOff = "\033[0m";
constexpr const char* kBoldOn = "\033[1m";
constexpr const char* kUnderlineOn = "\033[4m";

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// -1 for a character that is not a hexadecimal digit.
int32_t hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr uint8_t styleBit(int32_t style) { return static_cast<uint8_t>(1u << style); }
constexpr uint8_t kBoldBit = styleBit(RichTextCallback::kBold);
constexpr uint8_t kItalicBit = styleBit(RichTextCallback::kItalic);
constexpr uint8_t kUnderlineBit = styleBit(RichTextCallback::kUnderline);

// The groups whose first control word is one of these carry no text of the document (tables,
// document properties, pictures, page furniture, fields' instructions): nothing in them is
// written or reported. A group that starts with "\*" is skipped the same way.
constexpr const char* kDestinations[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid",
    "atnparent", "atnref", "atntime", "atrfend", "atrfstart", "author", "bkmkend", "bkmkstart",
    "buptim", "category", "colorschememapping", "colortbl", "comment", "company", "creatim",
    "datafield", "datastore", "defchp", "defpap", "doccomm", "docvar", "falt", "fchars", "ffdeftext",
    "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname", "ffstattext", "filetbl",
    "fldinst", "fontemb", "fontfile", "fonttbl", "footer", "footerf", "footerl", "footerr",
    "footnote", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf", "headerl",
    "headerr", "hlinkbase", "info", "keywords", "latentstyles", "lchars", "levelnumbers",
    "leveltext", "lfolevel", "listoverridetable", "listpicture", "liststylename", "listtable",
    "manager", "mmathPr", "nonshppict", "objdata", "object", "operator", "pgdsctbl", "pict", "pn",
    "pntxta", "pntxtb", "printim", "private", "protusertbl", "revtbl", "revtim", "rsidtbl",
    "shpinst", "stylesheet", "subject", "tc", "template", "themedata", "title", "txe", "userprops",
    "wgrffmtfilter", "xe", "xmlnstbl", "xmlopen",
};

bool isDestination(const char* letters) {
    for (const char* destination : kDestinations)
        if (std::strcmp(letters, destination) == 0) return true;
    return false;
}

enum class WordAction : uint8_t { Text, ResetParagraph, Paragraph, Alignment, Style, StyleOff, Indent, Restore,
                                  Unicode, UnicodeSkip, CodePage, Cell, Row, Capitals };

// The code page of a CodePage word that names it by its number.
constexpr int32_t kCodePageOfNumber = 0;
// The IBM PC code pages that \pc and \pca name; this reader has no table of them.
constexpr int32_t kPcCodePage = 437;
constexpr int32_t kPcaCodePage = 850;

struct WordEntry {
    const char* letters;
    WordAction action;
    int32_t value;       // the alignment, the style or the code page
    const char* text;    // what a word of action Text writes
};

// The words the converter acts on, each matched whole; any other word is ignored.
constexpr WordEntry kWords[] = {
    {"tab", WordAction::Text, 0, "\t"},
    // The wider spaces of typesetting are one blank on the screen.
    {"enspace", WordAction::Text, 0, " "},
    {"emspace", WordAction::Text, 0, " "},
    {"qmspace", WordAction::Text, 0, " "},
    {"endash", WordAction::Text, 0, "-"},
    {"emdash", WordAction::Text, 0, "-"},
    {"bullet", WordAction::Text, 0, "*"},
    {"lquote", WordAction::Text, 0, "'"},
    {"rquote", WordAction::Text, 0, "'"},
    {"ldblquote", WordAction::Text, 0, "\""},
    {"rdblquote", WordAction::Text, 0, "\""},
    {"pard", WordAction::ResetParagraph, 0, nullptr},
    // The callback knows one kind of line end.
    {"par", WordAction::Paragraph, 0, nullptr},
    {"line", WordAction::Paragraph, 0, nullptr},
    {"ql", WordAction::Alignment, RichTextCallback::kAlignLeft, nullptr},
    {"qc", WordAction::Alignment, RichTextCallback::kAlignCentre, nullptr},
    {"qr", WordAction::Alignment, RichTextCallback::kAlignRight, nullptr},
    {"qj", WordAction::Alignment, RichTextCallback::kAlignJustified, nullptr},
    {"b", WordAction::Style, RichTextCallback::kBold, nullptr},
    {"i", WordAction::Style, RichTextCallback::kItalic, nullptr},
    {"ul", WordAction::Style, RichTextCallback::kUnderline, nullptr},
    {"ulnone", WordAction::StyleOff, RichTextCallback::kUnderline, nullptr},
    {"li", WordAction::Indent, 0, nullptr},
    {"restorenormaltextmode", WordAction::Restore, 0, nullptr},
    {"u", WordAction::Unicode, 0, nullptr},
    {"uc", WordAction::UnicodeSkip, 0, nullptr},
    {"ansicpg", WordAction::CodePage, kCodePageOfNumber, nullptr},
    {"mac", WordAction::CodePage, rtf::kMacRoman, nullptr},
    {"pc", WordAction::CodePage, kPcCodePage, nullptr},
    {"pca", WordAction::CodePage, kPcaCodePage, nullptr},
    {"cell", WordAction::Cell, 0, nullptr},
    {"row", WordAction::Row, 0, nullptr},
    {"caps", WordAction::Capitals, 0, nullptr},
    {"scaps", WordAction::Capitals, 0, nullptr},
};

// A cell's end stands for this before the next cell's text.
constexpr const char* kCellSeparator = "\t";

constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kLowSurrogateLast = 0xDFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
// A negative number of \u counts from this: \u-10 is U+FFF6.
constexpr int32_t kUnicodeWrap = 65536;

int32_t encodeUtf8(char32_t codePoint, char* out) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// The code point of the whole UTF-8 sequence of length bytes at text.
char32_t decodeUtf8(const char* text, int32_t length) {
    const auto byte = [text](int32_t at) { return static_cast<char32_t>(static_cast<uint8_t>(text[at])); };
    char32_t codePoint = byte(0) & (0x7F >> length);
    for (int32_t at = 1; at < length; ++at) codePoint = (codePoint << 6) | (byte(at) & 0x3F);
    return codePoint;
}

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
        *ok = capitals_ && length == 1 ? writeCodePoint(static_cast<uint8_t>(*text)) : putChar(*text, false);
        return 1;
    }
    if (capitals_) {
        *ok = writeCodePoint(decodeUtf8(text, length));
        return length;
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

struct RtfToText::Word {
    char letters[kWordSize + 1];
    bool cut;  // more letters than were kept: no word of the table
    bool hasNumber;
    int32_t number;  // clamped to the range of int
};

bool RtfToText::settleSurrogate() {
    if (highSurrogate_ == 0) return true;
    highSurrogate_ = 0;
    return writeCodePoint(kReplacementCharacter);
}

bool RtfToText::settleStyles(int32_t mode) {
    const uint8_t wanted = styles_;
    const uint8_t shown = shownStyles_;
    if (wanted == shown) return true;
    shownStyles_ = wanted;
    if (mode == kModeEscapes) {
        // The sequences cannot turn one attribute off: all go off, and those still on come back.
        const bool dropped = (shown & ~wanted) != 0;
        const uint8_t bolder = kBoldBit | kItalicBit;
        if (dropped && !appendFormat("%s", kAttributesOff)) return false;
        const bool boldShown = !dropped && (shown & bolder) != 0;
        const bool underlineShown = !dropped && (shown & kUnderlineBit) != 0;
        if ((wanted & bolder) != 0 && !boldShown && !appendFormat("%s", kBoldOn)) return false;
        if ((wanted & kUnderlineBit) != 0 && !underlineShown && !appendFormat("%s", kUnderlineOn)) return false;
        return true;
    }
    if (callback_ == nullptr) return true;
    for (int32_t style : {RichTextCallback::kBold, RichTextCallback::kItalic, RichTextCallback::kUnderline}) {
        const uint8_t bit = styleBit(style);
        if ((wanted & bit) != (shown & bit)) callback_->setStyle(style, (wanted & bit) != 0);
    }
    return true;
}

bool RtfToText::openGroup() {
    ++depth_;
    if (destinationDepth_ > 0) return true;
    groupStart_ = true;
    return groups_.append(GroupState{styles_, unicodeSkip_, capitals_});
}

void RtfToText::closeGroup() {
    groupStart_ = false;
    if (destinationDepth_ > 0 && depth_ > destinationDepth_) {
        --depth_;
        return;
    }
    destinationDepth_ = 0;
    --depth_;
    const GroupState before = groups_[groups_.count() - 1];
    (void)groups_.setCount(groups_.count() - 1);
    styles_ = before.styles;
    unicodeSkip_ = before.unicodeSkip;
    capitals_ = before.capitals;
}

bool RtfToText::writeCodePoint(char32_t codePoint) {
    if (capitals_) codePoint = rtf::capitalOf(codePoint);
    char sequence[5] = {};
    return appendText(sequence, encodeUtf8(codePoint, sequence), false);
}

bool RtfToText::settleCells() {
    for (; pendingCells_ > 0; --pendingCells_)
        if (!appendText(kCellSeparator, 1, false)) return false;
    return true;
}

bool RtfToText::codePageByte(int32_t byte, int32_t mode) {
    char32_t character = 0;
    if (byte < 0x80) {
        // ASCII in every code page; of its control characters only the tab is text.
        if (byte == '\t' || (byte >= 0x20 && byte != 0x7F)) character = static_cast<char32_t>(byte);
    } else if (codePage_ != nullptr) {
        character = codePage_[byte - 0x80];
    } else if (byte == 0xA9 || byte == 0xAE) {
        // The two signs stand at these bytes in most code pages.
        character = static_cast<char32_t>(byte);
    }
    if (character == 0) return true;
    if (!settleSurrogate() || !settleStyles(mode) || !settleCells()) return false;
    // The console's words for the two signs; the graphical control shows the signs of a code
    // page it knows.
    const bool sign = character == 0xA9 || character == 0xAE;
    if (sign && (mode != kModePlain || codePage_ == nullptr)) return appendFormat(character == 0xA9 ? "(c)" : "(r)");
    return writeCodePoint(character);
}

bool RtfToText::unicodeCharacter(int32_t number, int32_t mode) {
    pendingSkip_ = unicodeSkip_;
    const int64_t value = number < 0 ? int64_t{number} + kUnicodeWrap : number;
    if (value >= kLowSurrogateFirst && value <= kLowSurrogateLast && highSurrogate_ != 0) {
        const char32_t high = char32_t{highSurrogate_} - kHighSurrogateFirst;
        const char32_t codePoint = 0x10000 + (high << 10) + (static_cast<char32_t>(value) - kLowSurrogateFirst);
        highSurrogate_ = 0;
        return settleStyles(mode) && settleCells() && writeCodePoint(codePoint);
    }
    if (!settleSurrogate()) return false;
    if (value >= kHighSurrogateFirst && value < kLowSurrogateFirst) {
        // Its second half may follow.
        highSurrogate_ = static_cast<char16_t>(value);
        return true;
    }
    if (!settleStyles(mode)) return false;
    // Control characters other than the tab would be line ends or terminal commands; a line
    // end is the paragraph words' alone.
    if (value >= 0 && value < 0x20 && value != '\t') return true;
    if (!settleCells()) return false;
    if (value < 0 || value > kLastCodePoint || (value >= kLowSurrogateFirst && value <= kLowSurrogateLast))
        return writeCodePoint(kReplacementCharacter);
    return writeCodePoint(static_cast<char32_t>(value));
}

bool RtfToText::styleWord(int32_t style, bool on, int32_t mode) {
    const uint8_t bit = styleBit(style);
    styles_ = static_cast<uint8_t>(on ? styles_ | bit : styles_ & ~bit);
    shownStyles_ = styles_;
    if (mode == kModeEscapes) {
        const char* escape = !on ? kAttributesOff : style == RichTextCallback::kUnderline ? kUnderlineOn : kBoldOn;
        return appendFormat("%s", escape);
    }
    if (callback_ != nullptr) callback_->setStyle(style, on);
    return true;
}

bool RtfToText::knownWord(const Word& word, int32_t mode) {
    if (word.cut) return true;
    const WordEntry* entry = nullptr;
    for (const WordEntry& candidate : kWords) {
        if (std::strcmp(word.letters, candidate.letters) != 0) continue;
        entry = &candidate;
        break;
    }
    if (entry == nullptr) return true;
    if (entry->action == WordAction::Unicode) return !word.hasNumber || unicodeCharacter(word.number, mode);
    if (entry->action == WordAction::UnicodeSkip) {
        unicodeSkip_ = std::max(word.hasNumber ? word.number : 1, 0);
        return true;
    }
    if (entry->action == WordAction::CodePage) {
        if (entry->value == kCodePageOfNumber && !word.hasNumber) return true;
        codePage_ = rtf::codePageTable(entry->value == kCodePageOfNumber ? word.number : entry->value);
        return true;
    }
    if (entry->action == WordAction::Capitals) {
        // \caps and \caps1 turn capitals on, \caps0 off.
        capitals_ = !word.hasNumber || word.number != 0;
        return true;
    }
    if (entry->action == WordAction::Cell) {
        if (pendingCells_ < INT32_MAX) ++pendingCells_;
        return true;
    }
    if (entry->action == WordAction::Restore) {
        styles_ = 0;
        shownStyles_ = 0;
        return settleSurrogate() && restoreNormalTextMode(mode);
    }
    if (!settleSurrogate() || !settleStyles(mode)) return false;
    switch (entry->action) {
        case WordAction::Text:
            return settleCells() && appendText(entry->text, static_cast<int32_t>(std::strlen(entry->text)), false);
        case WordAction::ResetParagraph:
            if (callback_ != nullptr) callback_->resetFormat();
            return true;
        case WordAction::Paragraph:
        case WordAction::Row:
            // The end of a line needs no separator after its last cell.
            pendingCells_ = 0;
            if (callback_ != nullptr) callback_->paragraphBreak();
            return putChar('\n', true);
        case WordAction::Alignment:
            if (callback_ != nullptr) callback_->setAlignment(entry->value);
            return true;
        case WordAction::Style:
            // \b and \b1 turn bold on, \b0 off; the same for the others.
            return styleWord(entry->value, !word.hasNumber || word.number != 0, mode);
        case WordAction::StyleOff:
            return styleWord(entry->value, false, mode);
        case WordAction::Indent:
            if (callback_ != nullptr)
                callback_->setIndent(static_cast<int32_t>((word.hasNumber ? word.number : 0) * kTwipsToIndent));
            return true;
        default:
            return true;
    }
}

const char* RtfToText::controlSequence(const char* p, const char* end, int32_t mode, bool* ok) {
    const bool first = groupStart_;
    groupStart_ = false;
    if (p == end) return p;  // a backslash that ends the text is dropped
    const bool skipped = destinationDepth_ > 0 || pendingSkip_ > 0;
    if (isLetter(*p)) {
        Word word{};
        int32_t kept = 0;
        for (; p < end && isLetter(*p); ++p) {
            if (kept < kWordSize) word.letters[kept++] = *p;
            else word.cut = true;
        }
        word.letters[kept] = '\0';
        const bool negative = p + 1 < end && *p == '-' && isDigit(p[1]);
        if (negative) ++p;
        int64_t number = 0;
        for (; p < end && isDigit(*p); ++p) {
            word.hasNumber = true;
            number = std::min<int64_t>(number * 10 + (*p - '0'), int64_t{INT32_MAX} + 1);
        }
        word.number = static_cast<int32_t>(std::clamp<int64_t>(negative ? -number : number, INT32_MIN, INT32_MAX));
        if (p < end && *p == ' ') ++p;
        if (destinationDepth_ > 0) return p;
        if (first && isDestination(word.letters)) {
            destinationDepth_ = depth_;
            return p;
        }
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return p;
        }
        *ok = knownWord(word, mode);
        return p;
    }
    if (*p == '\'') {
        // The two characters after the quote belong to it, whatever they are; a byte with a
        // missing or damaged digit writes nothing rather than a letter it may not be.
        ++p;
        int32_t byte = 0;
        for (int32_t digit = 0; digit < 2; ++digit) {
            const int32_t value = p < end ? hexDigit(*p++) : -1;
            byte = byte < 0 || value < 0 ? -1 : byte * 16 + value;
        }
        if (skipped) {
            if (destinationDepth_ == 0) --pendingSkip_;
            return p;
        }
        if (byte < 0) return p;
        *ok = codePageByte(byte, mode);
        return p;
    }
    // A control symbol: one character (all of its bytes) after the backslash.
    const char symbol = *p;
    p += std::max<int32_t>(utf8SequenceLength(p), 1);
    if (first && symbol == '*' && destinationDepth_ == 0) {
        destinationDepth_ = depth_;
        return p;
    }
    if (skipped) {
        if (destinationDepth_ == 0) --pendingSkip_;
        return p;
    }
    char written = '\0';
    if (symbol == '\\' || symbol == '{' || symbol == '}') written = symbol;
    if (symbol == '_') written = '-';
    if (symbol == '~') written = ' ';
    const bool lineEnd = symbol == '\n' || symbol == '\r';
    if (written == '\0' && !lineEnd) return p;
    *ok = settleSurrogate() && settleStyles(mode);
    if (!*ok) return p;
    if (lineEnd) {
        // A backslash before a line end of the source is a paragraph break.
        pendingCells_ = 0;
        if (callback_ != nullptr) callback_->paragraphBreak();
        *ok = putChar('\n', true);
        return p;
    }
    *ok = settleCells() && putChar(written, false);
    return p;
}

const char* RtfToText::convert(const char* text, int32_t mode, int32_t width) {
    if (text == nullptr) return nullptr;
    output_.reset();
    outputLength_ = 0;
    outputCapacity_ = 0;
    depth_ = 0;
    destinationDepth_ = 0;
    groupStart_ = false;
    styles_ = 0;
    shownStyles_ = 0;
    unicodeSkip_ = 1;
    pendingSkip_ = 0;
    highSurrogate_ = 0;
    capitals_ = false;
    codePage_ = rtf::codePageTable(rtf::kWindowsWesternEurope);
    pendingCells_ = 0;
    groups_.clear();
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
        if (c == '{' || c == '}') {
            // A group's brace ends the characters that stand in for a Unicode character.
            pendingSkip_ = 0;
            if (c == '}' && depth_ == 0) return nullptr;
            if (c == '{') {
                ok = openGroup();
            } else {
                closeGroup();
            }
            ++p;
        } else if (c == '\n' || c == '\r') {
            ++p;  // layout of the source only; a tab of the source is a tab of the text
        } else if (c == '\\') {
            p = controlSequence(p + 1, end, mode, &ok);
        } else {
            groupStart_ = false;
            if (destinationDepth_ > 0 || pendingSkip_ > 0) {
                if (destinationDepth_ == 0) --pendingSkip_;
                p += std::max<int32_t>(utf8SequenceLength(p), 1);
                continue;
            }
            ok = settleSurrogate() && settleStyles(mode) && settleCells();
            if (ok) p += writeCharacter(p, &ok);
        }
    }
    groups_.clear();
    if (!ok || depth_ != 0) return nullptr;
    // The styles of closed groups have nothing left to apply to: the end turns everything off.
    if (!settleSurrogate() || !restoreNormalTextMode(mode)) return nullptr;
    if (callback_ != nullptr) callback_->finish();
    if (width > 0 && !rewrap(width)) return nullptr;
    return output_.get();
}

const char* RtfToText::wrap(const char* text, int32_t width) {
    if (text == nullptr || width <= 0) return nullptr;
    output_.reset();
    outputLength_ = 0;
    outputCapacity_ = 0;
    const size_t length = std::strlen(text);
    if (length >= INT32_MAX) return nullptr;
    if (!appendText(text, static_cast<int32_t>(length), true) || !rewrap(width)) return nullptr;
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
