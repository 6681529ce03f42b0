// Console text of the markup: headings, paragraphs and list items as lines of text, list items
// behind their markers ("- ", "1. ", "a. "), optionally indented by their depth, word-wrapped and
// justified to a width, with ANSI bold for headings and emphasis. The console front end prints
// it, and the graphical plain-text control shows it.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"
#include "support/strings/StringBuilder.h"
#include "textui/markup/ListStack.h"
#include "textui/markup/OGMTranslator.h"
#include "textui/markup/TranslatorOptions.h"

class InstallerPlainTextTranslator final : public OGMTranslator {
public:
    static constexpr int64_t kOutputBlockSize = 16384;
    static constexpr int64_t kLineBlockSize = 256;

    // TextLayoutOptions::kAnsiBold, kIndentItems, kWrap and kLineBuffer; the last field is the
    // wrap width in characters.
    explicit InstallerPlainTextTranslator(const TextLayoutOptions& options);
    ~InstallerPlainTextTranslator() = default;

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
    void beginParagraph() override;
    void endParagraph() override;
    void beginComposite() override;
    void endComposite() override;
    void text(const char* text) override;
    void reserve(int64_t size) override;
    void getResult(String& out) override;
    const char* c_str() override;

#ifdef OSTRA_TEST_HOOKS
    // What a walk leaves open: all zero before the first call and after a properly nested walk.
    struct WalkState {
        int32_t paragraphs;
        int32_t composites;
        int32_t bolds;
        int32_t italics;
        int32_t headings;
        int32_t lists;
        int64_t lineBuffered;
    };
    WalkState walkState() const {
        return {paragraphs_, composites_, bolds_, italics_, headings_, lists_.depth(), lineBuffer_.length()};
    }
#endif

private:
    // A word of the text being wrapped, or a piece of a word too long for a line.
    struct Piece {
        const char* start;
        int64_t length;
    };

    bool insideInline() const { return paragraphs_ + composites_ + bolds_ + italics_ + headings_ > 0; }
    bool flag(uint8_t bit) const { return (options_.flags & bit) != 0; }
    StringBuilder& currentBuffer() { return flag(TextLayoutOptions::kLineBuffer) ? lineBuffer_ : output_; }
    // The opening and closing of a run of inline text counted by counter: the line buffer starts
    // empty at the outermost opening and is wrapped as one text at its closing.
    void openInline(int32_t& counter);
    void closeInline(int32_t& counter);
    void emphasisOn(int32_t& counter);
    void emphasisOff(int32_t& counter);
    // Before a block: text written without a wrap (which ends its lines) may have left the
    // current line open, and the block starts on a line of its own.
    void endOpenLine();
    // Columns before the text of a list item's lines: its marker and its indentation.
    int32_t prefixWidth() const;
    void wrap(const char* text, int64_t length);
    // Splits the text into pieces_ at blanks; with cut, a word longer than room becomes pieces of
    // at most room bytes that never split a character.
    bool splitWords(const char* text, int64_t length, int32_t room, bool cut);
    void writeLine(int32_t first, int32_t count, int32_t spare, int32_t prefix, bool withPrefix);

    // Inline text is open while any of these is above 0.
    int32_t paragraphs_ = 0;
    int32_t composites_ = 0;
    int32_t bolds_ = 0;
    int32_t italics_ = 0;
    int32_t headings_ = 0;
    TextLayoutOptions options_;
    ListStack lists_;
    StringBuilder output_;
    StringBuilder lineBuffer_;
    // The current item's marker stands alone on the current line, where the next text goes.
    bool markerWritten_ = false;
    // Doubling: a long word cut at a narrow width makes a piece per column or two.
    GrowableArray<Piece> pieces_{0};
};
