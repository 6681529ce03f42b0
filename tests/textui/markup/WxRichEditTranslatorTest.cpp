#include "textui/markup/WxRichEditTranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Translations.h"

namespace {

using markup_test::translateMarkup;

constexpr uint8_t kColour = TextLayoutOptions::kColour;
constexpr uint8_t kIndent = TextLayoutOptions::kIndentItems;
constexpr uint32_t kTextColour = 0xFF336699;  // red 0x99, green 0x66, blue 0x33
const std::string kColourCall = "Colour 153,102,51,255";

// Records the calls, one word each, and keeps the control's style stack: what each Begin
// pushed, what each EndStyle popped, and whether a text was written outside the colour.
class RecordingSink final : public RichTextSink {
public:
    std::vector<std::string> calls;
    std::vector<std::string> styles;
    int32_t endsWithoutStyle = 0;
    int32_t textsWithoutColour = 0;

    void Clear() override { calls.push_back("Clear"); }
    void AppendText(const char* text) override { written("Append '" + std::string(text) + "'", text); }
    void AddParagraph(const char* text) override { written("Paragraph '" + std::string(text) + "'", text); }
    void BeginTextColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override {
        begin("Colour " + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + "," +
              std::to_string(alpha));
    }
    void BeginAlignment(Alignment alignment) override {
        begin(alignment == Alignment::Centre ? "Align centre" : "Align left");
    }
    void BeginBold() override { begin("Bold"); }
    void BeginItalic() override { begin("Italic"); }
    void BeginLeftIndent(int32_t indent, int32_t subIndent) override {
        begin("Indent " + std::to_string(indent) + "," + std::to_string(subIndent));
    }
    void EndStyle() override {
        calls.push_back("End");
        if (styles.empty()) {
            ++endsWithoutStyle;
        } else {
            styles.pop_back();
        }
    }

private:
    void begin(const std::string& style) {
        calls.push_back(style);
        styles.push_back(style);
    }
    void written(const std::string& call, const char* text) {
        calls.push_back(call);
        bool coloured = false;
        for (const std::string& style : styles) coloured = coloured || style.rfind("Colour ", 0) == 0;
        if (text[0] != '\0' && !coloured) ++textsWithoutColour;
    }
};

TextLayoutOptions richLayout(uint8_t flags) {
    return TextLayoutOptions{flags, ' ', '*', 120, static_cast<int32_t>(kTextColour)};
}

std::vector<std::string> callsOf(const char* markup, uint8_t flags) {
    RecordingSink sink;
    WxRichEditTranslator translator(sink, richLayout(flags));
    translateMarkup(markup, translator);
    EXPECT_EQ(sink.styles, std::vector<std::string>{}) << markup;
    return sink.calls;
}

TEST(WxRichEditTranslator, TheGoldenTextWithColourAndIndent) {
    RecordingSink sink;
    WxRichEditTranslator translator(sink, richLayout(kColour | kIndent));
    translateMarkup(markup_test::kGolden, translator);
    const std::vector<std::string> expected = {
        "Clear", kColourCall, "Align left",
        // the heading, centred and bold, then a blank paragraph and left alignment again
        "End", "Align centre", "Bold", "Paragraph 'Title'", "End", "End", "Paragraph ''", "Align left",
        // the paragraph, its runs flushed around the italic
        "Paragraph ''", "Append 'Some '", "Italic", "Append 'intro'", "End", "Append ' text.'",
        // the items of the top list, at indent 0, each in the colour again ("-" whatever the
        // options' bullet)
        kColourCall, "Indent 0,0", "Paragraph ''", "Append '- one'", "End", "End",
        kColourCall, "Indent 0,0", "Paragraph ''",
        // the nested list ends the item's indent; its item has one of its own
        "End", "Append '- two'", kColourCall, "Indent 120,0", "Paragraph ''", "Append '1. sub'", "End", "End",
        // the quote after the nested list: a new paragraph of the outer item
        "Paragraph ''", "Append 'quoted'", "End",
        // the document's alignment and colour
        "End", "End"};
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(sink.styles, std::vector<std::string>{});
    EXPECT_EQ(sink.endsWithoutStyle, 0);
    EXPECT_EQ(sink.textsWithoutColour, 0);
    EXPECT_STREQ(translator.c_str(), "");  // it writes into the sink only
}

// Whatever the text and the flags, every style begun is ended, none is ended twice, and with
// the colour flag no text is written outside the colour.
TEST(WxRichEditTranslator, EveryStyleBegunIsEnded) {
    const char* texts[] = {
        markup_test::kGolden,
        "# A\n\n- x\n\n# B\n\ntext",
        "1. a\n    - b\n        - c\n            a. d\n- e\n\n# after",
        "- a\n\n  second\n\n- b\n\n    > q *i*\n\n- c\n\n    # heading in an item",
        "> q **b** _i_\n\n**b** _i_ text\n\n- \n- x",
        "## one\n\n### two\n\n- a\n- b\n\n- c",
    };
    for (uint8_t flags = 0; flags <= (kColour | kIndent); ++flags) {
        for (const char* text : texts) {
            RecordingSink sink;
            WxRichEditTranslator translator(sink, richLayout(flags));
            translateMarkup(text, translator);
            SCOPED_TRACE(std::string(text) + " with flags " + std::to_string(flags));
            EXPECT_EQ(sink.styles, std::vector<std::string>{});
            EXPECT_EQ(sink.endsWithoutStyle, 0);
            if ((flags & kColour) != 0) {
                EXPECT_EQ(sink.textsWithoutColour, 0);
            }
        }
    }
}

TEST(WxRichEditTranslator, ParagraphsAndWhatIsLeftAtTheEnd) {
    // A text still pending when the document ends is appended before its last style ends.
    EXPECT_EQ(callsOf("x\n\ny", 0), (std::vector<std::string>{"Clear", "Align left", "Paragraph ''", "Append 'x'",
                                                               "Paragraph ''", "Append 'y'", "End"}));
    // Without the indent flag items get no indent of their own; a paragraph begins one, and its
    // text another after it.
    EXPECT_EQ(callsOf("1. a\n2. b\n\nx\n\na. c", 0),
              (std::vector<std::string>{"Clear", "Align left", "Paragraph ''", "Paragraph ''", "Append '1. a'",
                                        "Paragraph ''", "Paragraph ''", "Append '2. b'", "Paragraph ''",
                                        "Paragraph ''", "Append 'x'", "Paragraph ''", "Append 'a. c'", "End"}));
}

// Past z the letters go on as spreadsheet columns do.
TEST(WxRichEditTranslator, LetteredItemsPastZ) {
    std::string markup;
    for (int32_t item = 1; item <= 703; ++item) markup += "a. " + std::to_string(item) + "\n";
    std::vector<std::string> items;
    for (const std::string& call : callsOf(markup.c_str(), kIndent))
        if (call.rfind("Append '", 0) == 0) items.push_back(call);
    ASSERT_EQ(items.size(), 703u);
    const struct {
        size_t item;
        const char* call;
    } cases[] = {{26, "Append 'z. 26'"},   {27, "Append 'aa. 27'"},  {52, "Append 'az. 52'"},
                 {53, "Append 'ba. 53'"},  {702, "Append 'zz. 702'"}, {703, "Append 'aaa. 703'"}};
    for (const auto& c : cases) EXPECT_EQ(items[c.item - 1], c.call);
}

// Items and list ends without a list: no marker, nothing popped.
TEST(WxRichEditTranslator, ItemsWithoutAList) {
    RecordingSink sink;
    WxRichEditTranslator translator(sink, richLayout(kIndent));
    translator.beginDocument();
    translator.endList(OGMTranslator::kBullets);
    translator.beginItem();
    translator.text("loose");
    translator.endItem();
    translator.endList(OGMTranslator::kBullets);
    translator.beginList(OGMTranslator::kNumbers);
    translator.beginItem();
    translator.text("x");
    translator.endItem();
    translator.endList(OGMTranslator::kNumbers);
    translator.endDocument();
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"Clear", "Align left", "Paragraph ''", "Append 'loose'",
                                                    "Indent 0,0", "Paragraph ''", "Append '1. x'", "End", "End"}));
    EXPECT_EQ(sink.styles, std::vector<std::string>{});
}

}  // namespace
