// The parser's view of the source lines: each line's kind, indentation and text, and the extent
// of the block that starts at a line.
#include <cstdint>
#include <cstring>

#include "support/strings/Utf.h"
#include "textui/markup/MarkupParser.h"

namespace {

// Line ends are gone by the time lines are classified.
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipWhite(const char* p) {
    while (isWhite(*p)) ++p;
    return p;
}

// Counts the levels of the leading white space and returns the first character after it. A tab
// adds a level and restarts the blank count, each perLevel blanks add one, other white space
// counts for nothing, and blanks short of a whole level still make level 1. Runs are measured
// whole: deep indentation is long.
const char* skipIndentation(const char* p, int32_t perLevel, int32_t& level) {
    int64_t levels = 0;
    int64_t blanks = 0;
    bool anyBlank = false;
    for (;;) {
        const size_t tabs = std::strspn(p, "\t");
        if (tabs > 0) {
            levels += static_cast<int64_t>(tabs);
            blanks = 0;
            p += tabs;
        }
        const size_t spaces = std::strspn(p, " ");
        if (spaces > 0) {
            anyBlank = true;
            blanks += static_cast<int64_t>(spaces);
            levels += blanks / perLevel;
            blanks %= perLevel;
            p += spaces;
        }
        if (*p == '\v' || *p == '\f') {
            ++p;
        } else if (tabs == 0 && spaces == 0) {
            break;
        }
    }
    // A line is shorter than INT32_MAX bytes.
    level = levels == 0 && anyBlank ? 1 : static_cast<int32_t>(levels);
    return p;
}

bool isOrderedList(int32_t kind) { return kind == MarkupKind::NumberList || kind == MarkupKind::LetterList; }

// The states of the block scan: lines that continue the block directly, blank lines, lines
// indented deeper than the block, and lazy continuation lines.
enum class Scan { Cont, Gap, Deep, Lazy };

}  // namespace

bool MarkupParser::classifyLines(char* text, int64_t length) {
    int64_t pieces = 1;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', text + length - p))) != nullptr; ++p) {
        ++pieces;
    }
    // The list always ends with an empty line.
    const bool endsEmpty = length == 0 || text[length - 1] == '\n';
    const int64_t count = pieces + (endsEmpty ? 0 : 1);
    if (count > INT32_MAX || !lines_.setCount(static_cast<int32_t>(count), true)) return false;
    const int32_t perLevel = options_.blanksPerLevel > 1 ? options_.blanksPerLevel : 1;
    int32_t index = 0;
    char* start = text;
    for (int64_t i = 0; i <= length; ++i) {
        if (i < length) {
            const char* lineEnd = static_cast<const char*>(std::memchr(text + i, '\n', static_cast<size_t>(length - i)));
            i = lineEnd != nullptr ? lineEnd - text : length;
        }
        text[i] = '\0';
        Line& line = lines_[index++];
        int32_t level = 0;
        const char* p = skipIndentation(start, perLevel, level);
        if (*p == '\0') {
            line = Line{nullptr, p, p, MarkupKind::Blank, 0};
        } else {
            line.raw = start;
            line.body = p;
            classifyLine(line, p);
            line.level = level;
        }
        start = text + i + 1;
    }
    if (!endsEmpty) lines_[index] = Line{nullptr, "", "", MarkupKind::Blank, 0};
    return true;
}

void MarkupParser::classifyLine(Line& line, const char* rest) const {
    const char c = rest[0];
    line.kind = MarkupKind::Plain;
    line.text = rest;
    if ((options_.flags & MarkupOptions::kLetteredItems) != 0 && c >= 'a' && c <= 'z' && rest[1] == '.' &&
        (rest[2] == '\0' || isBlankOrTab(rest[2]))) {
        line.kind = MarkupKind::LetterList;
        line.text = skipWhite(rest + 2);
    } else if (c == '#') {
        // At most six marks count; a seventh starts the heading's text.
        int32_t more = 0;
        while (more < 5 && rest[1 + more] == '#') ++more;
        line.kind = MarkupKind::Heading1 + more;
        line.text = skipWhite(rest + 1 + more);
    } else if (c == '*' || c == '+' || c == '-') {
        if (isBlankOrTab(rest[1])) {
            line.kind = MarkupKind::BulletList;
            line.text = skipWhite(rest + 1);
        }
    } else if (isDigit(c)) {
        const char* p = rest;
        while (isDigit(*p)) ++p;
        if (*p == '.' && isBlankOrTab(p[1])) {
            line.kind = MarkupKind::NumberList;
            line.text = skipWhite(p + 1);
        }
    } else if (c == '>') {
        // The character after the marker (normally a blank) is dropped whole, never a part of a
        // multi-byte one.
        line.kind = MarkupKind::Quote;
        if (rest[1] == '\0') {
            line.text = rest + 1;
        } else {
            int32_t dropped = utf8SequenceLength(rest + 1);
            line.text = rest + 1 + (dropped > 0 ? dropped : 1);
        }
    }
}

int32_t MarkupParser::blockEnd(int32_t start, int32_t limit) const {
    const Line& first = lines_[start];
    if (first.kind == MarkupKind::Blank || MarkupKind::isHeading(first.kind)) return start;
    const int32_t K = first.kind;
    const int32_t I = first.level;
    const bool P = K == MarkupKind::Plain;
    const bool listsKeepParagraph = (options_.flags & MarkupOptions::kListsKeepParagraph) != 0;
    Scan state = Scan::Cont;
    bool blankSeen = false;
    for (int32_t i = start + 1; i <= limit; ++i) {
        const int32_t k = lines_[i].kind;
        const int32_t n = lines_[i].level;
        const bool blank = k == MarkupKind::Blank;
        const bool plain = k == MarkupKind::Plain;
        const bool deeper = n > I;
        switch (state) {
            case Scan::Cont:
                if (blank) {
                    state = Scan::Gap;
                } else if (n < I) {
                    if (!plain) return i - 1;
                    state = Scan::Lazy;
                } else if (plain) {
                    state = Scan::Lazy;
                } else if (P && k == MarkupKind::Quote) {
                    return i - 1;
                } else if (P && MarkupKind::isList(k) && !listsKeepParagraph) {
                    return i - 1;
                } else {
                    state = deeper ? Scan::Deep : Scan::Cont;
                }
                break;
            case Scan::Gap:
                blankSeen = true;
                if (blank) break;
                if (n < I) return i - 1;
                if (deeper) {
                    state = Scan::Deep;
                } else if (k == K && !P) {
                    state = Scan::Cont;
                } else {
                    return i - 1;
                }
                break;
            case Scan::Deep:
                if (blank) {
                    state = Scan::Gap;
                } else if (n < I) {
                    if (!plain) return i - 1;
                    state = Scan::Lazy;
                }
                break;
            case Scan::Lazy:
                if (plain) break;
                if (blank) {
                    state = Scan::Gap;
                } else if (P && k == MarkupKind::Quote) {
                    return i - 1;
                } else if (n < I) {
                    return i - 1;
                } else if (deeper) {
                    state = Scan::Deep;
                } else if (k == K || (!blankSeen && ((k == MarkupKind::BulletList && isOrderedList(K)) ||
                                                     (K == MarkupKind::BulletList && isOrderedList(k))))) {
                    state = Scan::Cont;
                } else if (!(P && listsKeepParagraph && !blankSeen && MarkupKind::isList(k))) {
                    return i - 1;
                }
                break;
        }
    }
    // The lines ran out. Short of the final line the block goes on beyond the limit, or ends
    // right after it: either way the limit is its end here.
    if (limit < lines_.count() - 1) return limit;
    return state == Scan::Gap ? limit - 1 : limit;
}

void MarkupParser::flattenLines(int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; ++i) {
        Line& line = lines_[i];
        if (MarkupKind::isList(line.kind) || line.kind == MarkupKind::Quote) {
            line.kind = MarkupKind::Plain;
            line.text = line.body;
        }
    }
}
