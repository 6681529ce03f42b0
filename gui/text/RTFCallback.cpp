/*
 * Turns the converter's calls into calls on the control, with two pieces of state between them:
 * the text not yet written and the list of open spans, which mirrors the control's own style
 * stack. Changes of style, size and alignment write the collected text first, so that it keeps the
 * formatting it arrived under. The caller must end with finish(), or the last run of text never
 * reaches the control.
 */
#include "gui/text/RTFCallback.h"

#include <wx/font.h>
#include <wx/richtext/richtextctrl.h>

#include "gui/text/RichTextWriting.h"

namespace {

wxTextAttrAlignment toolkitAlignment(int32_t alignment) {
    switch (alignment) {
        case RichTextCallback::kAlignCentre:
            return wxTEXT_ALIGNMENT_CENTRE;
        case RichTextCallback::kAlignRight:
            return wxTEXT_ALIGNMENT_RIGHT;
        case RichTextCallback::kAlignJustified:
            return wxTEXT_ALIGNMENT_JUSTIFIED;
        default:
            return wxTEXT_ALIGNMENT_LEFT;
    }
}

}  // namespace

wxRTFCallback::wxRTFCallback(wxRichTextCtrl& control, int32_t baseFontSize)
    : baseFontSize_(baseFontSize), control_(control) {}

void wxRTFCallback::flushText() {
    if (text_.empty()) return;
    appendRichText(control_, text_);
    text_.clear();
}

void wxRTFCallback::applySpan(const Span& span) {
    switch (span.kind) {
        case SpanKind::Alignment:
            control_.BeginAlignment(toolkitAlignment(span.value));
            break;
        case SpanKind::Indent:
            control_.BeginLeftIndent(span.value, 0);
            break;
        case SpanKind::Bold:
            control_.BeginBold();
            break;
        case SpanKind::Italic:
            control_.BeginItalic();
            break;
        case SpanKind::Underline:
            control_.BeginUnderline();
            break;
        case SpanKind::Colour: {
            wxColour colour;
            // The value is the packed form that setTextColour took from GetRGB.
            colour.SetRGB(static_cast<wxUint32>(span.value));
            control_.BeginTextColour(colour);
            break;
        }
    }
}

void wxRTFCallback::beginSpan(SpanKind kind, int32_t value) {
    spans_.push_back(Span{kind, value});
    applySpan(spans_.back());
}

void wxRTFCallback::endSpan(SpanKind kind) {
    // With Bold, Italic and Colour open, ending Bold stops at index 0: three EndStyle calls empty
    // the control's stack, Bold leaves the list, then Italic and Colour are begun again in their
    // old order.
    size_t index = spans_.size();
    while (index > 0 && spans_[index - 1].kind != kind) --index;
    // No span of that kind is open; an EndStyle here would end some other span.
    if (index == 0) return;
    --index;
    for (size_t open = spans_.size(); open > index; --open) control_.EndStyle();
    spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(index));
    for (size_t above = index; above < spans_.size(); ++above) applySpan(spans_[above]);
}

void wxRTFCallback::writeText(const char* text) {
    // The waiting break comes before the new text. Nothing is collected at this point, since
    // paragraphBreak wrote it out when it set the flag. A null or empty text also releases the
    // break.
    if (pendingBreaks_ > 0) {
        addRichParagraph(control_, wxString());
        pendingBreaks_ = 0;
    }
    if (text != nullptr) text_ += wxString::FromUTF8(text);
}

void wxRTFCallback::paragraphBreak() {
    flushText();
    // Of two breaks in a row, the first is written now as an empty paragraph and the second waits
    // in its place.
    if (pendingBreaks_ > 0) addRichParagraph(control_, wxString());
    pendingBreaks_ = 1;
}

void wxRTFCallback::setStyle(int32_t style, bool on) {
    flushText();
    SpanKind kind;
    int32_t bit;
    switch (style) {
        case kBold:
            kind = SpanKind::Bold;
            bit = kBoldBit;
            break;
        case kItalic:
            kind = SpanKind::Italic;
            bit = kItalicBit;
            break;
        case kUnderline:
            kind = SpanKind::Underline;
            bit = kUnderlineBit;
            break;
        default:
            return;
    }
    // A style already on stays one span, and one not on has no span to end.
    if (on == ((styleBits_ & bit) != 0)) return;
    if (on) {
        beginSpan(kind, 0);
        styleBits_ |= bit;
    } else {
        endSpan(kind);
        styleBits_ &= ~bit;
    }
}

void wxRTFCallback::setFontSize(int32_t size) {
    flushText();
    // After this, a size equal to the current one returns early, as does one that is not positive.
    const int32_t points = size == 0 ? baseFontSize_ : size;
    wxFont font = control_.GetFont();
    // Setting the font lays the whole text out again: not for every reset that changes nothing.
    if (points <= 0 || !font.IsOk() || font.GetPointSize() == points) return;
    font.SetPointSize(points);
    control_.SetFont(font);
}

void wxRTFCallback::setAlignment(int32_t alignment) {
    flushText();
    // At most one alignment span is open: the old one is ended before its successor goes on top of
    // the list.
    if (alignmentOpen_ != 0) endSpan(SpanKind::Alignment);
    alignmentOpen_ = 1;
    beginSpan(SpanKind::Alignment, alignment);
}

void wxRTFCallback::resetFormat() {
    flushText();
    // Indents nest, so there is one endSpan for each setIndent since the last reset.
    for (; indentsOpen_ > 0; --indentsOpen_) endSpan(SpanKind::Indent);
    if ((styleBits_ & kBoldBit) != 0) endSpan(SpanKind::Bold);
    if ((styleBits_ & kItalicBit) != 0) endSpan(SpanKind::Italic);
    if ((styleBits_ & kUnderlineBit) != 0) endSpan(SpanKind::Underline);
    // Cleared to match the ended spans; a bit left set would make the next setStyle for that style
    // return without beginning a span.
    styleBits_ = 0;
    // This leaves a left alignment span open, which the next setAlignment replaces.
    setAlignment(kAlignLeft);
    // The colour's span is never ended, so the text after the reset keeps the colour.
    setFontSize(0);
}

void wxRTFCallback::setIndent(int32_t indent) {
    // An earlier indent is not ended here, only covered; the count tells resetFormat how many to
    // end.
    ++indentsOpen_;
    beginSpan(SpanKind::Indent, indent);
}

// A paragraph break still waiting is not written, which keeps an empty paragraph off the end.
void wxRTFCallback::finish() { flushText(); }

void wxRTFCallback::setTextColour(const wxColour& colour) {
    beginSpan(SpanKind::Colour, static_cast<int32_t>(colour.GetRGB()));
}
