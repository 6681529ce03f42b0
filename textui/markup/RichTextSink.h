// What the rich-text translator writes into: a rich-text control as its buffer offers itself,
// paragraphs and appended texts in the current style, and a stack of styles where each Begin
// call pushes one and EndStyle pops the last. The graphical front end adapts its rich-text
// control to it; tests record the calls. Texts are UTF-8.
#pragma once

#include <cstdint>

class RichTextSink {
public:
    enum class Alignment : int32_t { Left, Centre };

    RichTextSink(const RichTextSink&) = delete;
    RichTextSink& operator=(const RichTextSink&) = delete;

    // Empties the control.
    virtual void Clear() = 0;
    // Adds the text to the last paragraph.
    virtual void AppendText(const char* text) = 0;
    // Starts a new paragraph that holds the text (which may be empty).
    virtual void AddParagraph(const char* text) = 0;
    virtual void BeginTextColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) = 0;
    virtual void BeginAlignment(Alignment alignment) = 0;
    virtual void BeginBold() = 0;
    virtual void BeginItalic() = 0;
    // Indents in the control's units (tenths of a millimetre); the sub-indent is that of the
    // paragraph's lines after its first.
    virtual void BeginLeftIndent(int32_t indent, int32_t subIndent) = 0;
    // Ends the style begun last.
    virtual void EndStyle() = 0;

protected:
    RichTextSink() = default;
    ~RichTextSink() = default;
};
