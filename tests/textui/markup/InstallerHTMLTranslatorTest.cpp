/*
 * Compares whole HTML strings, mainly to pin where the coloured font element opens and closes
 * around the body. A case sets up its options, htmlOf runs the markup through a translator of its
 * own, and the result must match to the byte, so a change in tag order, attributes or newlines
 * fails here.
 */
#include "textui/markup/InstallerHTMLTranslator.h"

#include <gtest/gtest.h>

#include <string>

#include "Translations.h"

namespace {

// Reads the same from either end, so cases with it cannot show the byte order of a colour; the
// 0x80336699 of the last test does.
constexpr uint32_t kRed = 0xFF0000FF;  // pure red, opaque
const std::string kMeta = "<meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">";

// Fields not set here keep the defaults of InstallerHTMLOptions, and the expected strings depend
// on them.
InstallerHTMLOptions options(uint8_t flags, uint8_t colourSwitch) {
    InstallerHTMLOptions o;
    o.flags = flags;
    o.colourSwitch = colourSwitch;
    o.colour = kRed;
    return o;
}

std::string htmlOf(const char* markup, const InstallerHTMLOptions& o) {
    InstallerHTMLTranslator translator(o);
    markup_test::translateMarkup(markup, translator);
    return markup_test::resultOf(translator);
}

TEST(InstallerHTMLTranslator, TheBodyInAFontOfTheColour) {
    constexpr uint8_t kDocument = TranslatorOptions::kHead | TranslatorOptions::kTail;
    // Fits only the cases without kNewline; the newline case spells out its own head.
    const std::string head = "<!DOCTYPE html><html><head><title>[Untitled]</title>" + kMeta + "</head><body>";
    struct Case {
        const char* name;
        InstallerHTMLOptions options;
        std::string html;
    } cases[] = {
        {"after the head and before the tail", options(kDocument, InstallerHTMLOptions::kColourOn),
         head + "<font color=\"#ff0000\">x</font></body></html>"},
        {"no switch, no font", options(kDocument, 0), head + "x</body></html>"},
        {"only 1 is on", options(kDocument, 2), head + "x</body></html>"},
        {"with newlines", options(kDocument | TranslatorOptions::kNewline, InstallerHTMLOptions::kColourOn),
         "<!DOCTYPE html>\n<html>\n<head>\n<title>[Untitled]</title>\n" + kMeta +
             "\n</head>\n<body>\n<font color=\"#ff0000\">\nx\n</font></body>\n</html>\n"},
        {"a fragment, without head and tail", options(0, InstallerHTMLOptions::kColourOn),
         "<font color=\"#ff0000\">x</font>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlOf("x", c.options), c.html) << c.name;
    }
}

// As the graphical HTML control translates: head and tail, tabs of one per level from level 2,
// centred headings and justified paragraphs, newlines only between the head's lines (off).
TEST(InstallerHTMLTranslator, AsTheHtmlControlAsks) {
    InstallerHTMLOptions o =
        options(TranslatorOptions::kHead | TranslatorOptions::kTail, InstallerHTMLOptions::kColourOn);
    o.indentWidth = 1;
    o.baseLevel = 2;
    o.headingAlignment = TranslatorOptions::kAlignCenter;
    o.paragraphAlignment = TranslatorOptions::kAlignJustify;
    o.fill = '\t';
    // Red is the lowest byte: 0x99, 0x66 and 0x33 come out in that order as #996633.
    o.colour = 0x80336699;  // the opacity plays no part
    // The last block has no blank line after it, so it stays plain and "end" gets no p element.
    EXPECT_EQ(htmlOf("## Hi\n\nthere & *you*\n\nend", o),
              "<!DOCTYPE html><html><head><title>[Untitled]</title>" + kMeta + "</head><body>"
              "<font color=\"#996633\"><h2 align=\"center\">Hi</h2><p align=\"justify\">there &amp; <em>you</em></p>end"
              "</font></body></html>");
}

}  // namespace
