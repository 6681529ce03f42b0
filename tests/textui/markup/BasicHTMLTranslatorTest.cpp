/*
 * Checks the HTML written for marked-up text, character by character, since indentation and line
 * ends are part of the result. Most tests pass markup and options through htmlOf, which walks the
 * markup into a new translator and returns its text. Others call the translator's begin, text and
 * end methods themselves, to reach input and call orders that markup would not give. The expected
 * strings also pin down how the options for indent, newline, head and tail combine.
 */
#include "textui/markup/BasicHTMLTranslator.h"

#include <gtest/gtest.h>

#include <string>

#include "Translations.h"

namespace {

using markup_test::resultOf;
using markup_test::translateMarkup;

// Both layout flags, for one element per line with indentation; a flags value of 0 runs the output
// together.
constexpr uint8_t kLines = TranslatorOptions::kIndent | TranslatorOptions::kNewline;

TranslatorOptions withFlags(uint8_t flags, uint8_t indentWidth = 2) {
    TranslatorOptions options;
    options.flags = flags;
    options.indentWidth = indentWidth;
    return options;
}

// A new translator for each call, so no output or depth carries over between cases.
std::string htmlOf(const char* markup, const TranslatorOptions& options) {
    BasicHTMLTranslator translator(options);
    translateMarkup(markup, translator);
    return resultOf(translator);
}

// The text goes straight to the translator, so no markup reader can take a character as its own.
// One pass matters: replacing "<" first and "&" afterwards would turn "<" into "&amp;lt;". A text
// that already reads "&amp;" is still escaped, and the reader sees it as it was written.
TEST(BasicHTMLTranslator, EscapesMarkupCharactersInOnePass) {
    struct Case {
        const char* text;
        const char* html;
    } cases[] = {
        {"a < b & \"c\" 'd'", "a &lt; b &amp; &quot;c&quot; 'd'"},
        {"plain", "plain"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {"&amp;", "&amp;amp;"},  // an entity in the text is text, escaped again
        {">x<", "&gt;x&lt;"},    // at both ends
        {"caf\xc3\xa9 & th\xc3\xa9", "caf\xc3\xa9 &amp; th\xc3\xa9"},
    };
    for (const Case& c : cases) {
        BasicHTMLTranslator translator(withFlags(0));
        translator.beginDocument();
        translator.text(c.text);
        translator.endDocument();
        EXPECT_STREQ(translator.c_str(), c.html) << c.text;
    }
}

// Options with the texts of the head; null leaves a text unset.
TranslatorOptions withTexts(uint8_t flags, const char* title, const char* head = nullptr, const char* tail = nullptr) {
    TranslatorOptions options = withFlags(flags);
    options.title = String(title);
    options.head = String(head);
    options.tail = String(tail);
    return options;
}

// A head or tail text of the caller's replaces the built-in one whole: with "X" and "Y" the title
// "T" appears nowhere, and no newline is added after either. The flags still decide whether they
// are written, so "X" without kHead is left out.
TEST(BasicHTMLTranslator, HeadAndTail) {
    constexpr uint8_t kHead = TranslatorOptions::kHead;
    constexpr uint8_t kBoth = TranslatorOptions::kHead | TranslatorOptions::kTail;
    const std::string meta = "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">";
    TranslatorOptions based = withFlags(kBoth | kLines);
    // Must have no effect here. The heading stands two levels deep, in html and body, so it gets 2
    // * 2 = 4 blanks; adding the base level would make 8.
    based.baseLevel = 2;
    struct Case {
        const char* name;
        TranslatorOptions options;
        std::string html;
    } cases[] = {
        {"run together without indent or newline", withFlags(kBoth),
         "<!DOCTYPE html><html><head><title>[Untitled]</title>" + meta + "</head><body><h1>x</h1></body></html>"},
        {"one element per line, indented by level but not by the base level", based,
         "<!DOCTYPE html>\n<html>\n  <head>\n    <title>[Untitled]</title>\n    " + meta +
             "\n  </head>\n  <body>\n    <h1>x</h1>\n  </body>\n</html>\n"},
        {"a title", withTexts(kHead, "T"),
         "<!DOCTYPE html><html><head><title>T</title>" + meta + "</head><body><h1>x</h1>"},
        {"a title is text", withTexts(kHead, "A & <B>"),
         "<!DOCTYPE html><html><head><title>A &amp; &lt;B&gt;</title>" + meta + "</head><body><h1>x</h1>"},
        {"a head and a tail of the caller's, written alone", withTexts(kBoth | kLines, "T", "X", "Y"),
         "X<h1>x</h1>\nY"},
        {"a head without the head flag", withTexts(TranslatorOptions::kTail, nullptr, "X"),
         "<h1>x</h1></body></html>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlOf("# x", c.options), c.html) << c.name;
    }
}

// Text in a quote gets neither an indent nor a line end, so the next tag's indent follows it on
// the same line: "q", two blanks, then the inner "<blockquote>".
TEST(BasicHTMLTranslator, Elements) {
    // The fill character is repeated by the width for each level: width 3 at base level 1 puts
    // three tabs before "<h6>". Without a head the base level does count.
    TranslatorOptions tabbed = withFlags(kLines, 3);
    tabbed.fill = '\t';
    tabbed.newline = '\r';
    tabbed.baseLevel = 1;
    struct Case {
        const char* markup;
        TranslatorOptions options;
        const char* html;
    } cases[] = {
        {"- text", withFlags(kLines), "<ul>\n  <li>text</li>\n</ul>\n"},
        // The item's "<li>" gets its own line before the nested list, and its "</li>" is
        // indented like it.
        {"- a\n    - b", withFlags(kLines),
         "<ul>\n  <li>a\n    <ul>\n      <li>b</li>\n    </ul>\n  </li>\n</ul>\n"},
        {"- a\n    - b", withFlags(0), "<ul><li>a<ul><li>b</li></ul></li></ul>"},
        {"1. a\n2. b", withFlags(kLines, 1), "<ol>\n <li>a</li>\n <li>b</li>\n</ol>\n"},
        {"a. c", withFlags(kLines, 1), "<ol type=\"a\">\n <li>c</li>\n</ol>\n"},
        // Items whose texts are paragraphs hold blocks.
        {"1. a\n\n2. b", withFlags(kLines, 1), "<ol>\n <li>\n  <p>a</p>\n </li>\n <li>\n  <p>b</p>\n </li>\n</ol>\n"},
        {"> q\n> > r", withFlags(kLines), "<blockquote>\nq  <blockquote>\nr  </blockquote>\n</blockquote>\n"},
        {"**b** and *i* and __b *bi*__\n\n## Two", withFlags(TranslatorOptions::kNewline),
         "<p><strong>b</strong> and <em>i</em> and <strong>b <em>bi</em></strong></p>\n<h2>Two</h2>\n"},
        {"###### six", tabbed, "\t\t\t<h6>six</h6>\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlOf(c.markup, c.options), c.html) << c.markup;
    }
}

TEST(BasicHTMLTranslator, Alignments) {
    // Indexed by the alignment value; 0 writes no attribute.
    const char* attributes[] = {"", " align=\"left\"", " align=\"right\"", " align=\"center\"", " align=\"justify\""};
    for (uint8_t alignment = 0; alignment <= 4; ++alignment) {
        TranslatorOptions headings = withFlags(0);
        headings.headingAlignment = alignment;
        // Each option must change its own element and leave the other bare. The closing paragraph
        // "q" comes out without a "<p>", so it has nowhere to carry an alignment.
        EXPECT_EQ(htmlOf("# h\n\np\n\nq", headings), std::string("<h1") + attributes[alignment] + ">h</h1><p>p</p>q");
        TranslatorOptions paragraphs = withFlags(0);
        paragraphs.paragraphAlignment = alignment;
        EXPECT_EQ(htmlOf("# h\n\np\n\nq", paragraphs), std::string("<h1>h</h1><p") + attributes[alignment] + ">p</p>q");
    }
    TranslatorOptions unknown = withFlags(0);
    // A value past the known ones gives a plain tag.
    unknown.headingAlignment = 9;
    EXPECT_EQ(htmlOf("# h", unknown), "<h1>h</h1>");
}

// Mixes nested blocks: the inner list and the quote both sit inside the second item, at depth 2,
// so their tags get four blanks. The quoted text again runs into its closing tag.
TEST(BasicHTMLTranslator, TheGoldenText) {
    EXPECT_EQ(htmlOf(markup_test::kGolden, withFlags(kLines)),
              "<h1>Title</h1>\n"
              "<p>Some <em>intro</em> text.</p>\n"
              "<ul>\n"
              "  <li>one</li>\n"
              "  <li>two\n"
              "    <ol>\n"
              "      <li>sub</li>\n"
              "    </ol>\n"
              "    <blockquote>\n"
              "quoted    </blockquote>\n"
              "  </li>\n"
              "</ul>\n");
}

// The reader of the HTML letters a lettered list's items: past z too, each is written as it is.
TEST(BasicHTMLTranslator, LetteredItemsPastZ) {
    std::string markup;
    std::string expected = "<ol type=\"a\">\n";
    // One and two letters can number 26 + 26 * 26 = 702 items, so 703 goes one past them. Each
    // marker is "a." and the item's text holds its number, so a lost, repeated or split-off item
    // would show.
    for (int32_t item = 1; item <= 703; ++item) {
        markup += "a. " + std::to_string(item) + "\n";
        expected += " <li>" + std::to_string(item) + "</li>\n";
    }
    BasicHTMLTranslator translator(withFlags(kLines, 1));
    translateMarkup(markup.c_str(), translator);
    EXPECT_EQ(std::string(translator.c_str()), expected + "</ol>\n");
}

// Ends without their begins, as a walk that does not come from the parser may call them: the
// depth never goes below 0, so what follows is indented as in a fresh document.
TEST(BasicHTMLTranslator, UnmatchedEndsKeepTheDepth) {
    BasicHTMLTranslator translator(withFlags(kLines));
    translator.beginDocument();
    // Each stray end still writes its tag, but at depth 0 it has no level to leave. The list that
    // follows therefore starts at the margin, and its item gets two blanks.
    translator.endList(OGMTranslator::kBullets);
    translator.endItem();
    translator.endQuote();
    translator.beginList(OGMTranslator::kBullets);
    translator.beginItem();
    translator.text("x");
    translator.endItem();
    translator.endList(OGMTranslator::kBullets);
    translator.endDocument();
    EXPECT_STREQ(translator.c_str(), "</ul>\n</li>\n</blockquote>\n<ul>\n  <li>x</li>\n</ul>\n");
}

TEST(BasicHTMLTranslator, ResultAndASecondDocument) {
    BasicHTMLTranslator translator(withFlags(0));
    EXPECT_STREQ(translator.c_str(), "");  // nothing translated yet
    translateMarkup("first", translator);
    translateMarkup("- second", translator);  // the document begin starts the output afresh
    String out;
    // Holds the second document alone, with nothing of "first" before the list.
    translator.getResult(out);
    EXPECT_STREQ(out.c_str(), "<ul><li>second</li></ul>");
}

}  // namespace
