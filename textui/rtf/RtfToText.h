// The reader of the RTF that rich-text controls of an install description hold. It knows the
// subset those files use and makes plain text of it: characters of the top two group levels
// (deeper groups are font tables, colour tables, style sheets), tabs, paragraph breaks, quotes
// and the copyright and registered signs. Optionally it reports the text and its formatting to
// a RichTextCallback as it goes, and optionally it re-wraps the result to a width with justified
// lines (the console's use).
#pragma once

#include <cstdint>

#include "support/Memory.h"

class RichTextCallback;

class RtfToText {
public:
    // Bold, italic and underline become ANSI escape sequences in the text (italic shows as bold).
    static constexpr int32_t kModeEscapes = 0;
    // Any other mode writes no sequences: the formatting reaches the callback only. The console
    // asks for 2, the graphical control for 1; they convert alike.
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

private:
    // Makes room for bytes more and the terminator, growing the buffer by a quarter at a time.
    bool reserve(int32_t bytes);
    // Appends the zero-terminated text of length bytes and, unless quiet, hands it to the
    // callback. Nothing is written inside a group deeper than 1.
    bool appendText(const char* text, int32_t length, bool quiet);
    bool putChar(char character, bool quiet);
    bool appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the character at text (a whole UTF-8 sequence when it starts one); its length.
    int32_t writeCharacter(const char* text, bool* ok);
    bool controlWord(const char* word, int32_t mode);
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
    HeapBlock<char> output_;
    RichTextCallback* callback_ = nullptr;
};
