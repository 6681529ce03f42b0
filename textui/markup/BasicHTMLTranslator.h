// An HTML document of the markup: headings, paragraphs, lists, items and quotes as their HTML
// elements, bold and italic as <strong> and <em>, text with &, ", < and > escaped. The document
// head and tail, indentation by depth and a newline after each element come with the options.
#pragma once

#include <cstdint>

#include "support/strings/String.h"
#include "support/strings/StringBuilder.h"
#include "textui/markup/OGMTranslator.h"
#include "textui/markup/TranslatorOptions.h"

class BasicHTMLTranslator : public OGMTranslator {
public:
    static constexpr int64_t kOutputBlockSize = 16384;
    static constexpr float kGrowthFactor = 1.6f;

    explicit BasicHTMLTranslator(TranslatorOptions options);
    ~BasicHTMLTranslator() = default;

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
    void beginQuote() override;
    void endQuote() override;
    void beginParagraph() override;
    void endParagraph() override;
    void text(const char* text) override;
    void reserve(int64_t size) override;
    void getResult(String& out) override;
    const char* c_str() override;

protected:
    bool flag(uint8_t bit) const { return (options_.flags & bit) != 0; }
    // The newline character, with TranslatorOptions::kNewline.
    void newline();

    StringBuilder output_;

private:
    // The fill characters of an element at the level, with TranslatorOptions::kIndent.
    void indent(int32_t level);
    // The indentation of the current depth.
    void indent() { indent(options_.baseLevel + depth_); }
    // A line of the standard head or tail: indented by its level, then a newline.
    void headLine(int32_t level, const char* line);
    // Before a block inside an item: the item's "<li>" gets a line of its own.
    void closeItemLine();
    void leave() { depth_ = depth_ > 0 ? depth_ - 1 : 0; }
    // Appends the text with its markup characters escaped.
    void appendEscaped(const char* text);

    bool itemOpen_ = false;
    int32_t depth_ = 0;  // lists, items and quotes around the current element
    TranslatorOptions options_;
};
