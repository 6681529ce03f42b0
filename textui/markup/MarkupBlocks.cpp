// The blocks of a range of lines: paragraphs and plain runs, headings, lists with their items,
// and block quotes, which a parser of their own reads.
#include <cstdint>
#include <new>

#include "textui/markup/MarkupParser.h"

namespace {

MarkupResult noStructure(int32_t line) { return MarkupResult::problem(MarkupResult::kNoStructure, line, 0); }

}  // namespace

// Later lines that are not plain go in raw, so a marker inside running text is kept as typed.
// Lines with empty text are skipped and add no second join character: "one", an empty line and
// "two" joined by a blank give "one two". It overwrites builder_, so nothing else may still be
// held there.
String MarkupParser::joinBlockText(int32_t first, int32_t last) {
    builder_.clear();
    builder_.append(lines_[first].text);
    for (int32_t i = first + 1; i <= last; ++i) {
        const Line& line = lines_[i];
        if (line.text[0] == '\0') continue;
        builder_.appendChar(options_.joinCharacter);
        builder_.append(line.kind == MarkupKind::Plain ? line.text : line.raw);
    }
    return builder_.toString();
}

MarkupResult MarkupParser::buildBlocks(MarkupNode* parent, int32_t first, int32_t last, int32_t depth) {
    // buildList() comes back here with depth + 1 for the blocks inside an item, so the test
    // measures nesting, not the number of blocks.
    if (depth >= kMaxNesting) flattenLines(first, last);
    const bool keepGoing = (options_.flags & MarkupOptions::kKeepGoing) != 0;
    MarkupResult result;
    for (int32_t i = first; i <= last;) {
        const Line& line = lines_[i];
        const int32_t kind = line.kind;
        // Counted from 0 over the outermost text, as lineOffset_ places a quote's lines in it;
        // problems are reported with 1 added.
        const int32_t lineNumber = lineOffset_ + i;
        int32_t end = i;
        MarkupResult block;
        if (kind == MarkupKind::Blank) {
            ++i;
            continue;
        }
        if (kind == MarkupKind::Plain) {
            end = blockEnd(i, last);
            bool hasBlank = false;
            // A blank line within the block's range makes it a paragraph; without one it stays a
            // plain run.
            for (int32_t j = i; j <= end && !hasBlank; ++j) hasBlank = lines_[j].kind == MarkupKind::Blank;
            MarkupNode* node = parent->addChild(hasBlank ? MarkupKind::Paragraph : MarkupKind::Plain, lineNumber);
            if (node == nullptr) {
                block = noStructure(lineNumber + 1);
            } else {
                node->text = joinBlockText(i, end);
            }
        } else if (MarkupKind::isList(kind)) {
            end = blockEnd(i, last);
            MarkupNode* node = parent->addChild(kind, lineNumber);
            block = node != nullptr ? buildList(node, i, end, depth) : noStructure(lineNumber + 1);
        } else if (MarkupKind::isHeading(kind)) {
            MarkupNode* node = parent->addChild(kind, lineNumber);
            if (node == nullptr) {
                block = noStructure(lineNumber + 1);
            } else {
                node->text = String(line.text);
            }
        } else if (kind == MarkupKind::Quote) {
            end = blockEnd(i, last);
            block = buildQuote(parent, i, end, depth);
        } else {
            block = noStructure(lineNumber + 1);
        }
        // Merged before the loop may stop, so the failure reaches the caller. With kKeepGoing the
        // blocks after a failed one are still built.
        result.merge(block);
        i = end + 1;
        if (block.status != 0 && !keepGoing) break;
    }
    return result;
}

// Cuts the range into items at the lines startsItem() accepts. An item's first line and the plain
// lines directly after it become its text; what remains before the next item goes to buildBlocks()
// as its nested blocks.
MarkupResult MarkupParser::buildList(MarkupNode* list, int32_t first, int32_t last, int32_t depth) {
    const int32_t I = lines_[first].level;
    const int32_t K = list->kind;
    // Past the end when there is no blank line, so marker styles may then mix throughout the list.
    int32_t firstBlank = last + 1;
    int32_t blanks = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (lines_[i].kind != MarkupKind::Blank) continue;
        if (blanks++ == 0) firstBlank = i;
    }
    // Before the first blank line the marker styles may mix; after it only the list's own
    // marker starts an item.
    auto startsItem = [&](int32_t i) {
        const Line& line = lines_[i];
        // A marker at another level starts no item here; it is left to the nested blocks of the
        // item before it.
        if (line.level != I) return false;
        return line.kind == K || (i < firstBlank && MarkupKind::isList(line.kind));
    };
    auto nextStart = [&](int32_t from) {
        while (from <= last && !startsItem(from)) ++from;
        return from;
    };
    int32_t items = 0;
    for (int32_t i = first; i <= last; ++i) items += startsItem(i) ? 1 : 0;
    if (items == 0) return noStructure(lineOffset_ + first);

    const bool keepGoing = (options_.flags & MarkupOptions::kKeepGoing) != 0;
    // Enough blank lines to separate all items make their texts paragraphs: three items need two,
    // and with just one they stay plain. A single item still needs one blank line. Blank lines
    // inside an item count as well.
    const int32_t textKind = blanks >= 1 && blanks >= items - 1 ? MarkupKind::Paragraph : MarkupKind::Plain;
    MarkupResult result;
    for (int32_t start = nextStart(first); start <= last;) {
        const int32_t next = nextStart(start + 1);
        const int32_t end = next - 1;
        int32_t textEnd = start;
        while (textEnd < end && lines_[textEnd + 1].kind == MarkupKind::Plain) ++textEnd;
        MarkupNode* item = new (std::nothrow) MarkupNode(MarkupKind::Item, lineOffset_ + start);
        MarkupNode* text = item != nullptr ? item->addChild(textKind, -1) : nullptr;
        // Covers a failed item and a failed text child alike; deleting a null item does nothing.
        if (text == nullptr) {
            delete item;
            result.merge(noStructure(lineOffset_ + start + 1));
        } else {
            text->text = joinBlockText(start, textEnd);
            if (textEnd < end) result.merge(buildBlocks(item, textEnd + 1, end, depth + 1));
            // Looks at the merged result, not at this item alone: without kKeepGoing an item is
            // dropped even when the failure came from an earlier one. Until the list adopts it,
            // the item belongs to this loop.
            if (result.status == 0 || keepGoing) {
                list->adoptChild(item);
            } else {
                delete item;
            }
        }
        start = next;
    }
    return result;
}

MarkupResult MarkupParser::buildQuote(MarkupNode* parent, int32_t first, int32_t last, int32_t depth) {
    builder_.clear();
    // Each line of the range gives one line of the inner text, blank ones too, so inner line
    // numbers plus the offset given to the parser match the outer text.
    for (int32_t i = first; i <= last; ++i) builder_.append(lines_[i].text).appendChar('\n');
    MarkupParser inner(options_, depth + 1, lineOffset_ + first);
    MarkupResult result;
    // The inner parser copies the text before this builder is used again.
    inner.parse(result, builder_.c_str());
    const int32_t lineNumber = lineOffset_ + first;
    MarkupNode* quote = nullptr;
    // Takes the root out of the inner parser, which goes away when this method returns.
    if (result.status == 0 || (options_.flags & MarkupOptions::kKeepGoing) != 0) quote = inner.releaseRoot();
    if (quote == nullptr) {
        // A quote that failed is there, but empty.
        if (parent->addChild(MarkupKind::Quote, lineNumber) == nullptr) result.merge(noStructure(lineNumber + 1));
        return result;
    }
    // The root itself becomes the quote, so the quoted blocks are its direct children with no
    // document node between.
    quote->kind = MarkupKind::Quote;
    quote->line = lineNumber;
    if (!parent->adoptChild(quote)) result.merge(noStructure(lineNumber + 1));
    return result;
}
