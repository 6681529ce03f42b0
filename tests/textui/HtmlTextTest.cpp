#include "textui/HtmlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The text in a heap block of exactly its size, so that a read past its terminator is caught.
std::string textOf(const std::string& html) {
    std::unique_ptr<char[]> copy(new char[html.size() + 1]);
    std::memcpy(copy.get(), html.c_str(), html.size() + 1);
    return htmlToText(copy.get());
}

TEST(HtmlText, APageBecomesTheTextAReaderSees) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"", ""},
        {"plain words", "plain words\n"},
        // The head, scripts, styles and comments give nothing; white space is one blank.
        {"<!DOCTYPE html><html><head><title>T</title><meta charset='utf-8'></head>"
         "<body><!-- a <p>comment</p> --><script>if (a < b) x();</script><style>p{}</style>"
         "<p>One\n   two\tthree</p></body></html>",
         "One two three\n"},
        // Paragraphs and headings after an empty line, line breaks and divisions on lines of
        // their own.
        {"<h1>Title</h1><p>First <b>bold</b> <i>words</i>.</p><p>Second<br>line<br><br>after</p><div>a</div><div>b</div>",
         "Title\n\nFirst bold words.\n\nSecond\nline\n\nafter\n\na\nb\n"},
        // Lists: numbered ones count, nested ones are indented.
        {"<ul><li>one</li><li>two<ol><li>first</li><li>second</li></ol></li></ul>",
         "- one\n- two\n\n  1. first\n  2. second\n"},
        // A table's cells are kept apart, its rows end their lines.
        {"<table><tr><th>Name</th><th>Value</th></tr><tr><td>Version</td><td> 1.0 </td></tr></table>after",
         "Name\tValue\nVersion\t1.0\n\nafter\n"},
        // The character references; one not known stays as written, and so does a lone "&".
        {"caf&eacute; &amp; &lt;tag&gt; &quot;q&quot; &#233;&#xE9;&#XC9; &copy; &rsquo; &hellip; &nbsp;x &unknown; a & b",
         "caf\xC3\xA9 & <tag> \"q\" \xC3\xA9\xC3\xA9\xC3\x89 \xC2\xA9 \xE2\x80\x99 \xE2\x80\xA6 \xC2\xA0x &unknown; a & b\n"},
        // No control character from a reference.
        {"a&#27;b&#0;c&#x110000;d&#xD800;e", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d\xEF\xBF\xBD" "e\n"},
        // Preformatted text keeps its white space.
        {"<pre>a  b\n\tc</pre>d", "a  b\n\tc\n\nd\n"},
        // A less-than sign that opens no tag is text; attributes with ">" in quotes are read whole.
        {"1 < 2 <a href=\"x>y\" title='>'>link</a>", "1 < 2 link\n"},
        // Tags in any case; a hidden element's end tag in any case.
        {"<P>x</P><SCRIPT>y</Script>z", "x\n\nz\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(c.html), c.text) << c.html;
}

TEST(HtmlText, MarkupCutShortIsReadAsFarAsItGoes) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"a<", "a<\n"},
        {"a<p", "a\n"},
        {"a<p class='x", "a\n"},
        {"a<!-- never closed", "a\n"},
        {"a<script>never closed", "a\n"},
        {"a&eacute", "a&eacute\n"},
        {"a&#", "a&#\n"},
        {"a</", "a</\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(textOf(c.html), c.text) << c.html;
    EXPECT_EQ(htmlToText(nullptr), "");
}

}  // namespace
