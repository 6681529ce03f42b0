/*
 * Lays out markup calls as plain text in output_. With kLineBuffer, text inside an open paragraph,
 * composite, heading or emphasis gathers in lineBuffer_ until the outermost run closes;
 * closeInline() then hands it whole to text(), which wraps it or appends it as it is. Item markers
 * come from lists_, and markerWritten_ tells the next wrapped text that its first line already has
 * its prefix. Begin and end calls must pair up, since a counter left above zero keeps later text
 * in the buffer.
 */
#include "textui/markup/InstallerPlainTextTranslator.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kBoldOn = "\033[1m";
constexpr const char* kBoldOff = "\033[0m";

// In UTF-8 the bytes after a character's first one have the top bits 10: of the two bytes C3 A9,
// only A9 counts.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Twice the expected size, without overflow; StringBuilder clamps what is too large.
int64_t doubled(int64_t size) { return size > StringBuilder::kMaxBlockSize ? size : size * 2; }

}  // namespace

InstallerPlainTextTranslator::InstallerPlainTextTranslator(const TextLayoutOptions& options)
    : options_(options),
      lists_(options.bullet),
      output_(kOutputBlockSize, 1.6f),
      lineBuffer_(kLineBlockSize, 1.6f) {}

void InstallerPlainTextTranslator::endOpenLine() {
    int64_t length = output_.length();
    // Empty output needs no line feed, so the text never starts with an empty line because of
    // this.
    if (length > 0 && output_.c_str()[length - 1] != '\n') output_.appendChar('\n');
}

void InstallerPlainTextTranslator::beginHeading(int32_t /*level*/) {
    endOpenLine();
    markerWritten_ = false;
    if (flag(TextLayoutOptions::kAnsiBold)) output_.append(kBoldOn);
    openInline(headings_);
}

void InstallerPlainTextTranslator::endHeading(int32_t /*level*/) {
    // Writes the buffered heading text, so it must come before the code that turns bold off.
    closeInline(headings_);
    if (flag(TextLayoutOptions::kAnsiBold)) output_.append(kBoldOff);
    output_.append("\n\n");
}

void InstallerPlainTextTranslator::beginList(int32_t type) {
    lists_.push(type);
    markerWritten_ = true;
}

void InstallerPlainTextTranslator::endList(int32_t /*type*/) { lists_.pop(); }

void InstallerPlainTextTranslator::beginItem() {
    if (lists_.empty()) return;
    endOpenLine();
    markerWritten_ = true;
    if (flag(TextLayoutOptions::kIndentItems)) {
        // The outermost list is not indented: with an indent of 4, an item at depth 3 gets 8 fill
        // characters.
        output_.appendRepeated(options_.fill, int64_t{lists_.depth() - 1} * options_.indent);
    }
    lists_.writeMarker(output_);
}

void InstallerPlainTextTranslator::endItem() { output_.appendChar('\n'); }

void InstallerPlainTextTranslator::beginBold() { emphasisOn(bolds_); }
void InstallerPlainTextTranslator::endBold() { emphasisOff(bolds_); }
void InstallerPlainTextTranslator::beginItalic() { emphasisOn(italics_); }
void InstallerPlainTextTranslator::endItalic() { emphasisOff(italics_); }

void InstallerPlainTextTranslator::beginQuote() {
    endOpenLine();
    markerWritten_ = false;
}

void InstallerPlainTextTranslator::beginParagraph() { openInline(paragraphs_); }

void InstallerPlainTextTranslator::endParagraph() {
    closeInline(paragraphs_);
    // Wrapped text has already ended its line, so here this leaves an empty line after the
    // paragraph; unwrapped text only gets its line ended.
    output_.appendChar('\n');
}

void InstallerPlainTextTranslator::beginComposite() { openInline(composites_); }
void InstallerPlainTextTranslator::endComposite() { closeInline(composites_); }

void InstallerPlainTextTranslator::openInline(int32_t& counter) {
    // Tested before the counter goes up, so only the outermost opening clears the buffer; bold
    // inside a paragraph keeps the words gathered before it.
    if (flag(TextLayoutOptions::kLineBuffer) && !insideInline()) lineBuffer_.clear();
    ++counter;
}

void InstallerPlainTextTranslator::closeInline(int32_t& counter) {
    if (counter > 0) --counter;
    if (!flag(TextLayoutOptions::kLineBuffer) || insideInline()) return;
    // The buffer is handed over whole: text() no longer adds to it, since no run is open.
    if (lineBuffer_.length() > 0) text(lineBuffer_.c_str());
    lineBuffer_.clear();
}

void InstallerPlainTextTranslator::emphasisOn(int32_t& counter) {
    openInline(counter);
    // Follows openInline(), which may clear the buffer; emphasisOff() writes its code before
    // closeInline() for the matching reason, as that may hand the buffer over.
    if (flag(TextLayoutOptions::kAnsiBold)) currentBuffer().append(kBoldOn);
}

void InstallerPlainTextTranslator::emphasisOff(int32_t& counter) {
    if (flag(TextLayoutOptions::kAnsiBold)) currentBuffer().append(kBoldOff);
    closeInline(counter);
}

void InstallerPlainTextTranslator::text(const char* text) {
    // Empty text leaves markerWritten_ alone, so a marker goes on waiting for its text.
    if (text == nullptr || text[0] == '\0') return;
    if (flag(TextLayoutOptions::kLineBuffer) && insideInline()) {
        lineBuffer_.append(text);
        return;
    }
    if (flag(TextLayoutOptions::kWrap)) {
        wrap(text, static_cast<int64_t>(std::strlen(text)));
    } else {
        output_.append(text);
    }
    // The marker's line has its text now: what follows in the item starts on a line of its own.
    markerWritten_ = false;
}

int32_t InstallerPlainTextTranslator::prefixWidth() const {
    if (!flag(TextLayoutOptions::kIndentItems) || lists_.empty()) return 0;
    // For item 10 of a numbered list at depth 2 with an indent of 4: "10. " takes 4 columns, and 4
    // more make 8.
    int64_t width = lists_.markerWidth() + int64_t{lists_.depth() - 1} * options_.indent;
    return static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
}

void InstallerPlainTextTranslator::wrap(const char* text, int64_t length) {
    const int64_t width = options_.widthOrColour;
    const int32_t prefix = prefixWidth();
    // Text that fits is not split into words, so its own runs of blanks survive.
    if (width >= length + prefix) {
        output_.append(text).appendChar('\n');
        return;
    }
    // At least one column per line, however deep the prefix, so that every line takes text.
    const int32_t room = static_cast<int32_t>(std::max<int64_t>(width - prefix, 1));
    bool cut = false;
    for (int64_t i = 0; i < length && !cut;) {
        int64_t end = i;
        while (end < length && text[end] != ' ') ++end;
        // One word as long as the full width turns cutting on for the whole text. At width 20 with
        // a prefix of 4, a word of 18 stays whole on an overlong line unless another word has 20
        // or more. The second test keeps blanks from counting when the width is 0.
        cut = end - i >= width && end > i;
        i = end + 1;
    }
    if (!splitWords(text, length, room, cut)) {
        output_.append(text).appendChar('\n');  // no memory to wrap it: the text is kept whole
        return;
    }
    const int32_t count = pieces_.count();
    for (int32_t first = 0; first < count;) {
        // The first piece is taken without a test, so the loop always advances. Each piece counts
        // with a blank after it: in a room of 12, words of 4, 3 and 5 give 5, then 9, then 15, so
        // two go on the line and 3 columns are spare. The last line gets no spare and is not
        // stretched.
        int64_t used = pieces_[first].length + 1;
        int32_t next = first + 1;
        while (next < count && used + pieces_[next].length + 1 <= room) used += pieces_[next++].length + 1;
        int64_t spare = next < count ? std::max<int64_t>(room - used, 0) : 0;
        writeLine(first, next - first, static_cast<int32_t>(spare), prefix, first > 0 || !markerWritten_);
        first = next;
    }
}

// The pieces point into the text, which must stay unchanged until the last line is written;
// closeInline() clears the buffer only after text() returns.
bool InstallerPlainTextTranslator::splitWords(const char* text, int64_t length, int32_t room, bool cut) {
    (void)pieces_.setCount(0);
    for (int64_t i = 0; i < length;) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        int64_t end = i;
        while (end < length && text[end] != ' ') ++end;
        while (i < end) {
            int64_t pieceEnd = end;
            if (cut && end - i > room) {
                // Steps back to the start of a character: with a room of 4 and the bytes a, b, c,
                // C3, A9, the cut at A9 moves to C3 and the piece is "abc".
                pieceEnd = i + room;
                while (pieceEnd > i && continuationByte(text[pieceEnd])) --pieceEnd;
                if (pieceEnd == i) {  // one character wider than the room: it goes whole
                    pieceEnd = i + room;
                    while (pieceEnd < end && continuationByte(text[pieceEnd])) ++pieceEnd;
                }
            }
            if (!pieces_.append(Piece{text + i, pieceEnd - i})) return false;
            i = pieceEnd;
        }
    }
    return true;
}

void InstallerPlainTextTranslator::writeLine(int32_t first, int32_t count, int32_t spare, int32_t prefix,
                                             bool withPrefix) {
    if (withPrefix) output_.appendRepeated(options_.fill, prefix);
    for (int32_t i = 0; i < count; ++i) {
        // A gap has one blank, spare / count more, and one extra in the first spare % count gaps:
        // 3 spare columns and two words make 1 + 1 + 1 blanks.
        if (i > 0) output_.appendRepeated(' ', 1 + spare / count + (i - 1 < spare % count ? 1 : 0));
        output_.appendN(pieces_[first + i].start, pieces_[first + i].length);
    }
    output_.appendChar('\n');
}

void InstallerPlainTextTranslator::reserve(int64_t size) {
    output_.setBlockSize(doubled(size));
    lineBuffer_.setBlockSize(size);
}

void InstallerPlainTextTranslator::getResult(String& out) { out.assign(c_str()); }

const char* InstallerPlainTextTranslator::c_str() { return output_.c_str() != nullptr ? output_.c_str() : ""; }
