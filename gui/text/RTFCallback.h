// The RTF converter's callback for a rich-text control: the text runs go into the control and
// the formatting changes become style spans of the control's buffer.
//
// Text is collected and written in one piece at the next formatting change, paragraph break or
// the end, so a change applies to the text after it and the control is not updated once per
// character. A paragraph break waits for the text after it, so a document does not end with an
// empty paragraph.
//
// The buffer's end of a span restores the style in effect before the span that was begun last,
// whatever kind that was. So that "b0" ends the bold and "qr" the centring even when another
// span was begun after them, the callback keeps the spans it began, in order: ending one ends
// the spans above it too and begins them again.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "textui/rtf/RichTextCallback.h"

class wxRichTextCtrl;

class wxRTFCallback : public RichTextCallback {
public:
    // The bits of styleBits, by the style of setStyle.
    static constexpr int32_t kBoldBit = 1;
    static constexpr int32_t kItalicBit = 2;
    static constexpr int32_t kUnderlineBit = 4;

    // Writes into the control (not owned, which outlives the callback); a font size of 0 is
    // baseFontSize, in points.
    wxRTFCallback(wxRichTextCtrl& control, int32_t baseFontSize);
    ~wxRTFCallback() override = default;

    void writeText(const char* text) override;
    void paragraphBreak() override;
    void setStyle(int32_t style, bool on) override;
    // The control's whole font in that size.
    void setFontSize(int32_t size) override;
    void setAlignment(int32_t alignment) override;
    // The alignment back to the left; the indents and the styles ended; the font in the base
    // size. The text colour stays.
    void resetFormat() override;
    // Text still collected is written with the new indent.
    void setIndent(int32_t indent) override;
    void finish() override;
    // The colour of the text from here on, also after every reset.
    virtual void setTextColour(const wxColour& colour);

private:
    enum class SpanKind : uint8_t { Alignment, Indent, Bold, Italic, Underline, Colour };
    struct Span {
        SpanKind kind;
        int32_t value;  // the alignment, the indent, the colour (0xBBGGRR)
    };

    // The collected text appended to the control, and forgotten.
    void flushText();
    void beginSpan(SpanKind kind, int32_t value);
    // Ends the most recent span of that kind; the spans begun after it are begun again.
    void endSpan(SpanKind kind);
    void applySpan(const Span& span);

    wxString text_;
    uint8_t alignmentOpen_ = 0;
    int32_t styleBits_ = 0;
    int32_t baseFontSize_;
    // The indent spans begun since the last reset: each "li" begins one.
    int32_t indentsOpen_ = 0;
    // 0 or 1.
    int32_t pendingBreaks_ = 0;
    wxRichTextCtrl& control_;
    // Every span begun and not ended, first first; a colour span holds its colour for when it is
    // begun again.
    std::vector<Span> spans_;
};
