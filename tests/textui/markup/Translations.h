// How the translator tests drive a translator: a markup text parsed as the front ends parse it
// and walked into the translator, and the options the console prints its texts with.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "textui/markup/MarkupParser.h"
#include "textui/markup/OGMTranslator.h"
#include "textui/markup/TranslatorOptions.h"

namespace markup_test {

// The text of the tests that go through every translator: a heading, a paragraph with
// emphasis, a list with a nested numbered list, and a quote, which the parser puts in the last
// item.
constexpr const char* kGolden = "# Title\n\nSome *intro* text.\n\n- one\n- two\n    1. sub\n> quoted\n";

// Both front ends parse with lists inside paragraphs and lettered lists on.
constexpr uint8_t kFrontEndMarkupFlags = MarkupOptions::kListsKeepParagraph | MarkupOptions::kLetteredItems;

// The console's layout: items indented, words wrapped, inline text collected per line; blank
// fill, "-" bullets, two columns per level.
inline TextLayoutOptions consoleLayout(int32_t width) {
    constexpr uint8_t kFlags =
        TextLayoutOptions::kIndentItems | TextLayoutOptions::kWrap | TextLayoutOptions::kLineBuffer;
    return TextLayoutOptions{kFlags, ' ', '-', 2, width};
}

// Parses the text (it must parse cleanly) and walks the tree into the translator.
inline void translateMarkup(const char* text, OGMTranslator& translator, uint8_t flags = kFrontEndMarkupFlags) {
    MarkupOptions options;
    options.flags = flags;
    MarkupParser parser(options);
    MarkupResult result;
    parser.parse(result, text);
    ASSERT_EQ(result.status, 0) << text;
    parser.translate(translator);
}

inline std::string resultOf(OGMTranslator& translator) { return translator.c_str(); }

}  // namespace markup_test
