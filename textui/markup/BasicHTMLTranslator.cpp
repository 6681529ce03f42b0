/*
 * Turns a sequence of begin, end and text calls into HTML appended to one buffer, output_. Two
 * pieces of state place the blocks: depth_, raised by lists, items and quotes and lowered by their
 * ends, sets the indentation, and itemOpen_ tells that the current line still holds an item's
 * opening tag and its inline content. beginDocument() has to come first, since it clears the
 * buffer and resets both. Begin and end calls must nest, because the end methods write their tag
 * without checking what is open.
 */
#include "textui/markup/BasicHTMLTranslator.h"

#include <cstring>
#include <utility>

namespace {

constexpr const char* kUntitled = "[Untitled]";
// Must list the same characters as the cases of entityOf(): one without a case there would make
// appendEscaped() pass a null pointer to append().
constexpr const char* kMarkupCharacters = "&\"<>";

// A constant, so translators made on several threads share nothing that is written.
const char* entityOf(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '"': return "&quot;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return nullptr;
    }
}

// The leading blank lets the result go straight after the tag's name; an alignment without a case
// adds nothing, so the tag stays plain.
const char* alignmentAttribute(uint8_t alignment) {
    switch (alignment) {
        case TranslatorOptions::kAlignLeft: return " align=\"left\"";
        case TranslatorOptions::kAlignRight: return " align=\"right\"";
        case TranslatorOptions::kAlignCenter: return " align=\"center\"";
        case TranslatorOptions::kAlignJustify: return " align=\"justify\"";
        default: return "";
    }
}

// Any type but numbers and letters is a bulleted list. The opening and the closing call need the
// same type, or the tags will not match.
const char* listTag(int32_t type, bool closing) {
    if (type == OGMTranslator::kNumbers) return closing ? "</ol>" : "<ol>";
    if (type == OGMTranslator::kLetters) return closing ? "</ol>" : "<ol type=\"a\">";
    return closing ? "</ul>" : "<ul>";
}

bool hasText(const String& text) { return text.c_str() != nullptr && text.c_str()[0] != '\0'; }

}  // namespace

BasicHTMLTranslator::BasicHTMLTranslator(TranslatorOptions options)
    : output_(kOutputBlockSize, kGrowthFactor), options_(std::move(options)) {}

void BasicHTMLTranslator::newline() {
    if (flag(TranslatorOptions::kNewline)) output_.appendChar(options_.newline);
}

void BasicHTMLTranslator::indent(int32_t level) {
    // The product is made in 64 bits, so a large level cannot overflow it; a width of 2 at level 3
    // gives 6 fill characters.
    if (flag(TranslatorOptions::kIndent)) output_.appendRepeated(options_.fill, int64_t{options_.indentWidth} * level);
}

void BasicHTMLTranslator::headLine(int32_t level, const char* line) {
    indent(level);
    output_.append(line);
    newline();
}

void BasicHTMLTranslator::closeItemLine() {
    // Only the first block inside an item ends the "<li>" line; with the flag cleared, later
    // blocks add no empty lines.
    if (!itemOpen_) return;
    newline();
    itemOpen_ = false;
}

void BasicHTMLTranslator::beginDocument() {
    depth_ = 0;
    itemOpen_ = false;
    output_.clear();
    if (!flag(TranslatorOptions::kHead)) return;
    // A head from the options replaces the standard one entirely and goes out unescaped, as it is
    // markup; the title below is text and is escaped.
    if (hasText(options_.head)) {
        output_.appendString(options_.head);
        return;
    }
    headLine(0, "<!DOCTYPE html>");
    headLine(0, "<html>");
    headLine(1, "<head>");
    indent(2);
    output_.append("<title>");
    if (hasText(options_.title)) {
        appendEscaped(options_.title.c_str());
    } else {
        output_.append(kUntitled);
    }
    output_.append("</title>");
    newline();
    headLine(2, "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">");
    headLine(1, "</head>");
    headLine(1, "<body>");
}

void BasicHTMLTranslator::endDocument() {
    if (!flag(TranslatorOptions::kTail)) return;
    if (hasText(options_.tail)) {
        output_.appendString(options_.tail);
        return;
    }
    headLine(1, "</body>");
    headLine(0, "</html>");
}

void BasicHTMLTranslator::beginHeading(int32_t level) {
    closeItemLine();
    indent();
    output_.append("<h").appendInt(level).append(alignmentAttribute(options_.headingAlignment)).appendChar('>');
}

void BasicHTMLTranslator::endHeading(int32_t level) {
    output_.append("</h").appendInt(level).appendChar('>');
    newline();
}

void BasicHTMLTranslator::beginList(int32_t type) {
    closeItemLine();
    indent();
    output_.append(listTag(type, false));
    newline();
    // Raised after the tag is written, so the list's tag stays at the outer level and its items go
    // one deeper; endList() lowers it first for the same reason.
    ++depth_;
}

void BasicHTMLTranslator::endList(int32_t type) {
    leave();
    indent();
    output_.append(listTag(type, true));
    newline();
}

void BasicHTMLTranslator::beginItem() {
    indent();
    output_.append("<li>");
    ++depth_;
    itemOpen_ = true;
}

void BasicHTMLTranslator::endItem() {
    leave();
    // An item that held a block ends on a line of its own.
    if (!itemOpen_) indent();
    // Cleared for the enclosing item too: once a nested item has ended, the outer "</li>" is
    // indented on its own line.
    itemOpen_ = false;
    output_.append("</li>");
    newline();
}

void BasicHTMLTranslator::beginBold() { output_.append("<strong>"); }
void BasicHTMLTranslator::endBold() { output_.append("</strong>"); }
void BasicHTMLTranslator::beginItalic() { output_.append("<em>"); }
void BasicHTMLTranslator::endItalic() { output_.append("</em>"); }

void BasicHTMLTranslator::beginQuote() {
    closeItemLine();
    indent();
    output_.append("<blockquote>");
    newline();
    ++depth_;
}

void BasicHTMLTranslator::endQuote() {
    leave();
    indent();
    output_.append("</blockquote>");
    newline();
}

void BasicHTMLTranslator::beginParagraph() {
    closeItemLine();
    indent();
    output_.append("<p").append(alignmentAttribute(options_.paragraphAlignment)).appendChar('>');
}

void BasicHTMLTranslator::endParagraph() {
    output_.append("</p>");
    newline();
}

void BasicHTMLTranslator::text(const char* text) {
    if (text != nullptr) appendEscaped(text);
}

// Expects unescaped text: "a<b" goes out as "a", "&lt;" and "b", while an "&amp;" already in the
// text becomes "&amp;amp;".
void BasicHTMLTranslator::appendEscaped(const char* text) {
    // Runs without markup characters go as one block each.
    for (const char* run = text;;) {
        size_t plain = std::strcspn(run, kMarkupCharacters);
        output_.appendN(run, static_cast<int64_t>(plain));
        if (run[plain] == '\0') return;
        output_.append(entityOf(run[plain]));
        run += plain + 1;
    }
}

void BasicHTMLTranslator::reserve(int64_t size) {
    // A size above the largest block is passed on undoubled, since doubling it could overflow.
    output_.setBlockSize(size > StringBuilder::kMaxBlockSize ? size : size * 2);
}

void BasicHTMLTranslator::getResult(String& out) { out.assign(c_str()); }

// A null from the builder becomes an empty string, which getResult() relies on as well.
const char* BasicHTMLTranslator::c_str() { return output_.c_str() != nullptr ? output_.c_str() : ""; }
