// The reader of the RTF that rich-text controls of an install description hold, as simple
// editors and word processors write it. It makes plain text of the document's characters at
// any group depth, skipping the groups that carry no text of the document (font and colour
// tables, style sheets, document information, pictures, headers, footers, footnotes and the
// like: the destinations), with tabs, paragraph and line breaks, quotes, dashes and spaces,
// Unicode characters, and the bytes of the document's code page (\ansicpg, \mac; Windows 1252
// unless it names another) as the characters they stand for. A table's cells are kept apart by
// a tab and its rows end their lines. Bold, italic, underline and capitals last to the end of
// their group. Optionally it reports the text and its formatting to a RichTextCallback as it
// goes, and optionally it re-wraps the result to a width with justified lines (the console's
// use).
#pragma once

#include <cstdint>

#include "support/Memory.h"
#include "support/containers/GrowableArray.h"

class RichTextCallback;

class RtfToText {
public:
    // Bold, italic and underline become ANSI escape sequences in the text (italic shows as bold).
    static constexpr int32_t kModeEscapes = 0;
    // Any other mode writes no sequences: the formatting reaches the callback only. The console
    // asks for 2, the graphical control for 1. They convert alike but for the copyright and
    // registered signs of the code page: the console writes "(c)" and "(r)" for them, as it does
    // in mode 0, and the graphical control the signs themselves.
    static constexpr int32_t kModePlain = 1;
    static constexpr int32_t kModeConsole = 2;

    RtfToText() = default;
    RtfToText(const RtfToText&) = delete;
    RtfToText& operator=(const RtfToText&) = delete;
    ~RtfToText() = default;

    // The callback of the conversions to come (not owned); null for none.
    void setCallback(RichTextCallback* callback) { callback_ = callback; }

    // The text converted: owned by the converter and valid until the next conversion or the
    // converter's end. Null for a null text, unbalanced braces ("}" without a group, or a group
    // still open at the end) or exhausted memory; the callback then gets no finish. A width
    // above 0 re-wraps every line of the result to that many columns, a tab counting 8.
    const char* convert(const char* text, int32_t mode, int32_t width);
    // A plain text re-wrapped as convert re-wraps its result: every line to width columns (above
    // 0), a tab counting 8. Owned by the converter as convert's result is; null for a null text,
    // a width of 0 or less, or exhausted memory. The callback hears nothing of it.
    const char* wrap(const char* text, int32_t width);

private:
    // What a group changes and its end restores.
    struct GroupState {
        uint8_t styles;       // bits of the styles on
        int32_t unicodeSkip;  // characters that stand in for each Unicode character
        bool capitals;        // the letters are written as capitals
    };
    // A control word: its letters (only the first kWordSize count) and its number, if any.
    struct Word;

    // Reads the control word or symbol after a backslash at p; where the text goes on.
    const char* controlSequence(const char* p, const char* end, int32_t mode, bool* ok);
    bool knownWord(const Word& word, int32_t mode);
    bool styleWord(int32_t style, bool on, int32_t mode);
    bool unicodeCharacter(int32_t number, int32_t mode);
    // A byte of the code page (\'hh): its character, none for a byte the code page leaves
    // undefined. Of a code page without a table only the two signs have a text.
    bool codePageByte(int32_t byte, int32_t mode);
    // A character of the text, as a capital while capitals are on.
    bool writeCodePoint(char32_t codePoint);
    // Before the text that follows: the cells closed since the last text are set apart from it.
    bool settleCells();
    bool openGroup();
    void closeGroup();
    // What waits for the next output: the styles that stood before the groups just closed.
    bool settleStyles(int32_t mode);
    // A first half of a surrogate pair that no second half followed.
    bool settleSurrogate();

    // Makes room for bytes more and the terminator, growing the buffer by a quarter at a time.
    bool reserve(int32_t bytes);
    // Appends the zero-terminated text of length bytes and, unless quiet, hands it to the
    // callback.
    bool appendText(const char* text, int32_t length, bool quiet);
    bool putChar(char character, bool quiet);
    bool appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the character at text (a whole UTF-8 sequence when it starts one); its length.
    int32_t writeCharacter(const char* text, bool* ok);
    bool restoreNormalTextMode(int32_t mode);
    bool rewrap(int32_t width);
    bool wrapLine(const char* line, int32_t length, int32_t width);
    // A line cut before the run that overflowed the width: its outer single blanks dropped and
    // its spare columns spread over the single blanks inside.
    bool writeJustified(const char* line, int32_t length, int32_t width);
    bool writeRaw(const char* text, int32_t length);

    int32_t inputLength_ = 0;
    int32_t outputLength_ = 0;
    int32_t outputCapacity_ = 0;
    int32_t depth_ = 0;
    // The depth of the destination being skipped; 0 outside one.
    int32_t destinationDepth_ = 0;
    // The next control word or symbol is the first thing in its group.
    bool groupStart_ = false;
    // The styles the control words set, and those the output or the callback was last told of.
    uint8_t styles_ = 0;
    uint8_t shownStyles_ = 0;
    int32_t unicodeSkip_ = 1;
    // Characters after a Unicode character still to skip.
    int32_t pendingSkip_ = 0;
    bool capitals_ = false;
    // The characters of the document's code page from 0x80 on; null for a code page without a
    // table.
    const char16_t* codePage_ = nullptr;
    // Cells closed since the last text: a tab each before the next text, none at the row's end.
    int32_t pendingCells_ = 0;
    char16_t highSurrogate_ = 0;
    // The state before each open group, outermost first.
    GrowableArray<GroupState> groups_{0};
    HeapBlock<char> output_;
    RichTextCallback* callback_ = nullptr;
};
