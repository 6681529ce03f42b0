/*
 * Turns the walk's calls into sink calls, gathering text in pending_ so that a run reaches the
 * control in one piece. Between calls, newParagraph_ asks the next text to open a paragraph first,
 * and leftIndent_ records whether an item's indent is on the sink's style stack. EndStyle names no
 * style and pops the last one, so calls must come properly nested between beginDocument and
 * endDocument.
 */
#include "textui/markup/WxRichEditTranslator.h"

WxRichEditTranslator::WxRichEditTranslator(RichTextSink& sink, const TextLayoutOptions& options)
    : lists_(kBullet),
      sink_(sink),
      flags_(options.flags),
      indent_(options.indent),
      colour_(static_cast<uint32_t>(options.widthOrColour)),
      pending_(kPendingBlockSize, 1.6f) {}

// Bold, italic and item calls run this first, because a text takes the style in effect when it is
// appended.
void WxRichEditTranslator::flush() {
    if (pending_.length() == 0) return;
    sink_.AppendText(pending_.c_str());
    pending_.clear();
}

// The top byte is ignored in favour of full opacity: 0x80102030 gives red 0x30, green 0x20, blue
// 0x10, alpha 255.
void WxRichEditTranslator::beginColour() {
    sink_.BeginTextColour(static_cast<uint8_t>(colour_), static_cast<uint8_t>(colour_ >> 8),
                          static_cast<uint8_t>(colour_ >> 16), 255);
}

void WxRichEditTranslator::endIndent() {
    if (leftIndent_ == kNoIndent) return;
    sink_.EndStyle();
    leftIndent_ = kNoIndent;
}

void WxRichEditTranslator::beginDocument() {
    sink_.Clear();
    if (flag(TextLayoutOptions::kColour)) beginColour();
    sink_.BeginAlignment(RichTextSink::Alignment::Left);
}

void WxRichEditTranslator::endDocument() {
    if (pending_.length() > 0) {
        if (newParagraph_) {
            sink_.AddParagraph(pending_.c_str());
        } else {
            sink_.AppendText(pending_.c_str());
        }
        pending_.clear();
    }
    newParagraph_ = false;
    sink_.EndStyle();
    if (flag(TextLayoutOptions::kColour)) sink_.EndStyle();
}

void WxRichEditTranslator::text(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    // Opened before pending_ is flushed, so a marker that beginItem left there lands in this
    // paragraph, ahead of the text.
    if (newParagraph_) {
        sink_.AddParagraph("");
        newParagraph_ = false;
    }
    pending_.append(text);
}

void WxRichEditTranslator::beginBold() {
    flush();
    sink_.BeginBold();
}

void WxRichEditTranslator::endBold() {
    flush();
    sink_.EndStyle();
}

void WxRichEditTranslator::beginItalic() {
    flush();
    sink_.BeginItalic();
}

void WxRichEditTranslator::endItalic() {
    flush();
    sink_.EndStyle();
}

// Centring replaces the left alignment instead of nesting in it; endHeading begins the left one
// again, so endDocument still finds one alignment to end.
void WxRichEditTranslator::beginHeading(int32_t /*level*/) {
    flush();
    sink_.EndStyle();  // the left alignment of the text around it
    sink_.BeginAlignment(RichTextSink::Alignment::Centre);
    sink_.BeginBold();
}

void WxRichEditTranslator::endHeading(int32_t /*level*/) {
    sink_.AddParagraph(pending_.c_str() != nullptr ? pending_.c_str() : "");
    pending_.clear();
    sink_.EndStyle();
    sink_.EndStyle();
    sink_.AddParagraph("");
    sink_.BeginAlignment(RichTextSink::Alignment::Left);
}

void WxRichEditTranslator::beginList(int32_t type) {
    if (lists_.empty()) newParagraph_ = true;
    lists_.push(type);
    if (!flag(TextLayoutOptions::kIndentItems)) return;
    // A list inside an item is indented by its own items, not by the item's indent.
    endIndent();
    newParagraph_ = true;
}

void WxRichEditTranslator::endList(int32_t /*type*/) {
    lists_.pop();
    newParagraph_ = true;
}

void WxRichEditTranslator::beginItem() {
    flush();
    lists_.writeMarker(pending_);
    const bool indented = flag(TextLayoutOptions::kIndentItems);
    // An indent still in effect (a walk that did not end the last item) ends before the item's
    // colour begins, so that it is the style ended.
    if (indented && leftIndent_ != kNoIndent) {
        endIndent();
        newParagraph_ = true;
    }
    if (flag(TextLayoutOptions::kColour)) beginColour();
    if (!indented) return;
    // With an indent of 60, depth 1 gives 0 and depth 3 gives 120. An out-of-range product leaves
    // leftIndent_ at kNoIndent, so no unbegun indent is ended later.
    int64_t itemIndent = int64_t{lists_.depth() - 1} * indent_;
    if (itemIndent < 0 || itemIndent > INT32_MAX) return;
    sink_.BeginLeftIndent(static_cast<int32_t>(itemIndent), 0);
    sink_.AddParagraph("");
    newParagraph_ = false;
    leftIndent_ = static_cast<int32_t>(itemIndent);
}

// Styles end in the reverse of beginItem's order. After a nested list the indent is already gone,
// and kNoIndent stops endIndent from popping the colour instead.
void WxRichEditTranslator::endItem() {
    flush();
    if (flag(TextLayoutOptions::kIndentItems)) endIndent();
    if (flag(TextLayoutOptions::kColour)) sink_.EndStyle();
}

void WxRichEditTranslator::beginParagraph() { sink_.AddParagraph(""); }

// The next paragraph is only requested here. If beginParagraph follows, it adds its own and text()
// adds another, leaving an empty paragraph between the two.
void WxRichEditTranslator::endParagraph() {
    flush();
    newParagraph_ = true;
}

void WxRichEditTranslator::reserve(int64_t size) { pending_.setBlockSize(size); }
