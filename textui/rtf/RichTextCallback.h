// What a rich-text view learns while RTF is converted: the text as it is written and the
// formatting that the control words set. The converter only calls it; a front end builds its
// styled text from the calls, in their order.
#pragma once

#include <cstdint>

class RichTextCallback {
public:
    // The styles of setStyle.
    static constexpr int32_t kBold = 0;
    static constexpr int32_t kItalic = 1;
    static constexpr int32_t kUnderline = 2;
    // The alignments of setAlignment.
    static constexpr int32_t kAlignLeft = 0;
    static constexpr int32_t kAlignCentre = 1;
    static constexpr int32_t kAlignRight = 2;
    static constexpr int32_t kAlignJustified = 3;

    RichTextCallback() = default;
    RichTextCallback(const RichTextCallback&) = delete;
    RichTextCallback& operator=(const RichTextCallback&) = delete;
    virtual ~RichTextCallback() = default;

    // A piece of the text, zero-terminated UTF-8: one character (a whole UTF-8 sequence, or a
    // single byte of a cut or invalid one) or one inserted text.
    virtual void writeText(const char* text) = 0;
    // The end of a paragraph, or of a line within one; its line feed is not passed to writeText.
    virtual void paragraphBreak() = 0;
    // Turns a style (kBold, kItalic, kUnderline) on or off.
    virtual void setStyle(int32_t style, bool on) = 0;
    // Never called by the converter, whose texts carry no font sizes it reads.
    virtual void setFontSize(int32_t size) = 0;
    // kAlignLeft, kAlignCentre, kAlignRight or kAlignJustified.
    virtual void setAlignment(int32_t alignment) = 0;
    // Back to the plain paragraph and character format.
    virtual void resetFormat() = 0;
    // The left indent in tenths of a millimetre.
    virtual void setIndent(int32_t indent) = 0;
    // Once, after the whole text converted; not called when the conversion fails.
    virtual void finish() = 0;
};
