// The style text of a control that shows a payload file (its Details): ";"-separated settings,
// each a key and, after the first "=", a value; keys and keyword values without regard to case.
//   OstraMarkdown          the file is in the description's markup (a value is not read)
//   font-size=N            N points; "+N" or "-N" is that far from the default GUI font's size
//   HAlign=..., TAlign=... the alignment of headings and of paragraphs: left, right, center or
//                          justify
// Other keys, and values that cannot be read, change nothing.
#pragma once

#include <cstdint>

struct TextStyle {
    // The alignments (TranslatorOptions::kAlignNone ... kAlignJustify).
    static constexpr uint8_t kAlignNone = 0;
    static constexpr uint8_t kAlignLeft = 1;
    static constexpr uint8_t kAlignRight = 2;
    static constexpr uint8_t kAlignCenter = 3;
    static constexpr uint8_t kAlignJustify = 4;

    bool markdown = false;
    uint8_t headingAlignment = kAlignNone;
    uint8_t paragraphAlignment = kAlignNone;
    // In points; 0 when none is given.
    int32_t fontSize = 0;
};

// The style of the text; a null or empty text gives the default.
TextStyle parseTextStyle(const char* text);
