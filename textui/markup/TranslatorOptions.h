// The options of the markup translators: TranslatorOptions for the HTML translators (given by
// value, so the translator keeps its own handles of the texts), InstallerHTMLOptions for the
// HTML of the graphical front end, and TextLayoutOptions for console text and rich text.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

struct TranslatorOptions {
    // Flag bits.
    static constexpr uint8_t kHead = 1;     // write the document head
    static constexpr uint8_t kTail = 2;     // write the document tail
    static constexpr uint8_t kIndent = 4;   // indent lines by their nesting
    static constexpr uint8_t kNewline = 8;  // end elements with the newline character

    // Alignments of headings and paragraphs.
    static constexpr uint8_t kAlignNone = 0;  // no attribute
    static constexpr uint8_t kAlignLeft = 1;
    static constexpr uint8_t kAlignRight = 2;
    static constexpr uint8_t kAlignCenter = 3;
    static constexpr uint8_t kAlignJustify = 4;

    uint8_t flags = 0;
    uint8_t indentWidth = 0;  // fill characters per level
    uint8_t baseLevel = 0;    // added to the nesting depth of every element
    uint8_t headingAlignment = kAlignNone;
    uint8_t paragraphAlignment = kAlignNone;
    char fill = ' ';
    char newline = '\n';
    String title;  // replaces "[Untitled]" in the standard head when not empty
    String head;   // written in place of the standard head when not empty
    String tail;   // written in place of the standard tail when not empty
};

struct InstallerHTMLOptions : TranslatorOptions {
    static constexpr uint8_t kColourOn = 1;

    uint8_t colourSwitch = 0;  // kColourOn wraps the body in a font of the colour
    uint32_t colour = 0;       // 0xAABBGGRR, as parseColour gives it
};

struct TextLayoutOptions {
    // Flag bits of InstallerPlainTextTranslator.
    static constexpr uint8_t kAnsiBold = 1;     // emphasis and headings framed in ANSI bold
    static constexpr uint8_t kIndentItems = 2;  // list items indented by their depth
    static constexpr uint8_t kWrap = 4;         // words wrapped to the width
    static constexpr uint8_t kLineBuffer = 8;   // a paragraph's runs collected, then wrapped whole
    // Flag bits of WxRichEditTranslator.
    static constexpr uint8_t kColour = 1;  // the text drawn in the colour
    // kIndentItems (2) as above, in the control's indent units.

    uint8_t flags = 0;
    char fill = ' ';
    char bullet = '-';
    int32_t indent = 0;  // per list level: characters, or tenths of a millimetre in rich text
    // The wrap width in characters for plain text; the colour (0xAABBGGRR, cast) for rich text.
    int32_t widthOrColour = 0;
};
