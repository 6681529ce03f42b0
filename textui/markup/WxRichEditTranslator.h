// Styled text of the markup, written straight into a rich-text control through a RichTextSink:
// headings centred and bold, bold and italic runs, list items behind their markers and
// optionally indented by their depth, all optionally in one text colour. Every style it begins
// it ends, so the control's style stack is as it was when the document ends.
#pragma once

#include <cstdint>

#include "support/strings/StringBuilder.h"
#include "textui/markup/ListStack.h"
#include "textui/markup/OGMTranslator.h"
#include "textui/markup/RichTextSink.h"
#include "textui/markup/TranslatorOptions.h"

class WxRichEditTranslator final : public OGMTranslator {
public:
    static constexpr int64_t kPendingBlockSize = 16384;
    static constexpr char kBullet = '-';

    // TextLayoutOptions::kColour and kIndentItems; the indent is in the control's units and the
    // last field is the colour (0xAABBGGRR). The sink must outlive the translator.
    WxRichEditTranslator(RichTextSink& sink, const TextLayoutOptions& options);
    ~WxRichEditTranslator() = default;

    void beginDocument() override;
    void endDocument() override;
    void beginHeading(int32_t level) override;
    void endHeading(int32_t level) override;
    void beginList(int32_t type) override;
    void endList(int32_t type) override;
    void beginItem() override;
    void endItem() override;
    void beginBold() override;
    void endBold() override;
    void beginItalic() override;
    void endItalic() override;
    void beginParagraph() override;
    void endParagraph() override;
    void text(const char* text) override;
    void reserve(int64_t size) override;

private:
    static constexpr int32_t kNoIndent = -1;

    bool flag(uint8_t bit) const { return (flags_ & bit) != 0; }
    // The pending text appended to the control, then forgotten.
    void flush();
    void beginColour();
    // Ends the left indent of the current item, when one is in effect.
    void endIndent();

    ListStack lists_;
    RichTextSink& sink_;
    uint8_t flags_;
    int32_t indent_;
    uint32_t colour_;
    StringBuilder pending_;
    bool newParagraph_ = false;
    // The left indent begun for the current item; kNoIndent when none is in effect.
    int32_t leftIndent_ = kNoIndent;
};
