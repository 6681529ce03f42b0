// The checks of the markup and RTF fuzz targets, each fed an output with the fault it is there to
// catch and the real output of the library, which it must let pass.
#include "FuzzChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "textui/markup/BasicHTMLTranslator.h"
#include "textui/markup/InstallerPlainTextTranslator.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/TranslatorOptions.h"
#include "textui/markup/WxRichEditTranslator.h"
#include "textui/rtf/RtfToText.h"

namespace {

// A static inside a function, so the handler lambda in SetUp can reach the list without capturing
// anything. It outlives each test, which is why SetUp clears it before it installs the handler.
std::vector<std::string>& failures() {
    static std::vector<std::string> messages;
    return messages;
}

// Every check reports here instead of aborting.
class FuzzChecks : public ::testing::Test {
protected:
    void SetUp() override {
        failures().clear();
        // The handler copies the message into a std::string, so the pointer has to be valid only
        // during the call.
        fuzz::failureHandler() = [](const char* message) { failures().emplace_back(message); };
    }
    // The handler is shared by the whole process, so one left in place would go on collecting
    // messages into this list after the test has ended.
    void TearDown() override { fuzz::failureHandler() = nullptr; }

    // The one failure reported since the last call, or "" for none; more than one fails the test.
    static std::string failure() {
        // Copied before the list is cleared, so that each assertion sees only what was reported
        // since the one before it, and several checks can share one test.
        std::vector<std::string> messages = failures();
        failures().clear();
        // Prints the second message, since the first is returned and shows up in the caller's own
        // comparison. EXPECT is needed here because the ASSERT macros work only in functions that
        // return void.
        EXPECT_LE(messages.size(), 1u) << (messages.size() > 1 ? messages[1] : "");
        return messages.empty() ? "" : messages[0];
    }
};

// Carries the characters that HTML must escape (&, <, > and the double quote) next to heading,
// emphasis, list and quote markers, so one text serves the walks of several translators.
const char* const kText = "# Title\n\nSome *intro* & <text>.\n\n- one\n- two\n    1. sub\n> quoted \"x\"\n";

// The parsed text stays in the parser, and translate is called on it afterwards. A failed ASSERT
// returns from this helper only: the test is marked as failed, but its body runs on.
void parse(MarkupParser& parser, const char* text) {
    MarkupResult result;
    parser.parse(result, text);
    ASSERT_EQ(result.status, 0);
}

TEST_F(FuzzChecks, NestingOfTheWalk) {
    // A walk from the parser passes.
    MarkupParser parser{MarkupOptions()};
    parse(parser, kText);
    fuzz::NestingChecker walked(MarkupParser::kTextBlockSize);
    // There is no reserve call here: the checker reports a walk without one, as the end of this
    // test shows, so translate has to make it itself.
    parser.translate(walked);
    walked.finish();
    EXPECT_EQ(failure(), "");

    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*walk)(OGMTranslator&);
        const char* message;
    } cases[] = {
        {"an unmatched endList",
         [](OGMTranslator& t) {
             t.beginDocument();
             t.endList(OGMTranslator::kBullets);
             t.endDocument();
         },
         "nesting: an end call that closes nothing open"},
        {"an endList of another type",
         [](OGMTranslator& t) {
             // The type has to match as well as the nesting: a list opened as numbers is not
             // closed by an end for letters. The walk stops at the fault, because a further end
             // call could add a second message, which failure() rejects.
             t.beginDocument();
             t.beginList(OGMTranslator::kNumbers);
             t.endList(OGMTranslator::kLetters);
         },
         "nesting: an end call that closes nothing open"},
        {"an endHeading of another level",
         [](OGMTranslator& t) {
             t.beginDocument();
             t.beginHeading(2);
             t.endHeading(3);
         },
         "nesting: an end call that closes nothing open"},
        {"an item left open at the end",
         [](OGMTranslator& t) {
             t.beginDocument();
             t.beginItem();
             // The item is still the innermost open element, so the endDocument itself is the end
             // call that matches nothing.
             t.endDocument();
         },
         "nesting: an end call that closes nothing open"},
        {"an empty text",
         [](OGMTranslator& t) {
             t.beginDocument();
             t.text("");
         },
         "nesting: an empty text call"},
        {"a text after the document",
         [](OGMTranslator& t) {
             t.beginDocument();
             t.endDocument();
             t.text("x");
         },
         "nesting: a text outside the document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fuzz::NestingChecker checker(MarkupParser::kTextBlockSize);
        // Without this, beginDocument would be reported as a call before reserve and hide the
        // fault the case is about.
        checker.reserve(MarkupParser::kTextBlockSize);
        c.walk(checker);
        EXPECT_EQ(failure(), c.message);
    }

    fuzz::NestingChecker unreserved(MarkupParser::kTextBlockSize);
    unreserved.beginDocument();
    EXPECT_EQ(failure(), "nesting: a call before reserve");
    // The argument is the least that must be reserved. The parser's block size is below 100000, so
    // reserving just that is too little.
    fuzz::NestingChecker small(100000);
    small.reserve(MarkupParser::kTextBlockSize);
    EXPECT_EQ(failure(), "nesting: less reserved than the text builder's block");
    fuzz::NestingChecker unfinished(MarkupParser::kTextBlockSize);
    unfinished.finish();
    EXPECT_EQ(failure(), "nesting: the walk did not end its document");
}

TEST_F(FuzzChecks, PlainTextTranslatorEndsAsItStarted) {
    const TextLayoutOptions layout{TextLayoutOptions::kIndentItems | TextLayoutOptions::kWrap |
                                       TextLayoutOptions::kLineBuffer,
                                   ' ', '-', 2, 20};
    MarkupParser parser{MarkupOptions()};
    parse(parser, kText);
    InstallerPlainTextTranslator walked(layout);
    parser.translate(walked);
    fuzz::checkPlainTextState(walked);
    EXPECT_EQ(failure(), "");

    InstallerPlainTextTranslator bold(layout);
    // Begun and never ended, so the counter is still above 0 when the state is checked. The open
    // list below gets a translator of its own, so that each check has one fault to report.
    bold.beginBold();
    fuzz::checkPlainTextState(bold);
    EXPECT_EQ(failure(), "plain text: an inline counter is not back at 0 after the walk");

    InstallerPlainTextTranslator list(layout);
    list.beginList(OGMTranslator::kNumbers);
    fuzz::checkPlainTextState(list);
    EXPECT_EQ(failure(), "plain text: the list stack is not empty after the walk");
}

TEST_F(FuzzChecks, HtmlEscaping) {
    // A tag passes only when its name and attribute values are known: "#ff00a0" is accepted as a
    // colour but "#ff00" is not, and h2 is but h7 is not. An entity needs its semicolon, so "&amp"
    // at the end of the text is refused.
    struct Case {
        const char* html;
        const char* message;
    } cases[] = {
        {"<p>a &amp; b &lt;c&gt; &quot;d&quot;</p>", ""},
        {"<h2 align=\"center\">x</h2><p align=\"justify\">y</p><ol type=\"a\"><li>z</li></ol>", ""},
        {"<font color=\"#ff00a0\">\n</font>", ""},
        {"<p>a < b</p>", "HTML: a \"<\" that starts no element"},
        {"<p>x</p><", "HTML: a \"<\" that starts no element"},
        {"<h7>x</h7>", "HTML: a \"<\" that starts no element"},
        {"<p align=\"middle\">x</p>", "HTML: a \"<\" that starts no element"},
        {"<font color=\"#ff00\">", "HTML: a \"<\" that starts no element"},
        {"<script>", "HTML: a \"<\" that starts no element"},
        {"<p>R&D</p>", "HTML: a \"&\" that starts no entity"},
        {"&amp", "HTML: a \"&\" that starts no entity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        fuzz::checkHtmlEscaping(c.html);
        EXPECT_EQ(failure(), c.message);
    }

    // The translator's own document, head and tail included, passes.
    MarkupParser parser{MarkupOptions()};
    parse(parser, kText);
    TranslatorOptions options;
    options.flags = TranslatorOptions::kHead | TranslatorOptions::kTail | TranslatorOptions::kNewline;
    // A head that copied this title unescaped would put a "<" in the document that starts no
    // element.
    options.title.assign("<R&D>");
    BasicHTMLTranslator translator(options);
    parser.translate(translator);
    fuzz::checkHtmlEscaping(translator.c_str());
    EXPECT_EQ(failure(), "");
}

TEST_F(FuzzChecks, RichTextSinkNotesWhatIsUnbalanced) {
    fuzz::RecordingSink sink;
    sink.BeginBold();
    sink.EndStyle();
    EXPECT_FALSE(sink.unmatchedEnd());
    sink.EndStyle();
    EXPECT_TRUE(sink.unmatchedEnd());
    // The count is 1 after one more begin, so the unmatched EndStyle did not take it below 0; had
    // it gone to -1, this would read 0.
    sink.BeginItalic();
    EXPECT_EQ(sink.openStyles(), 1);

    // A translation of the text leaves the control as it found it; none of it is a failure.
    MarkupParser parser{MarkupOptions()};
    parse(parser, kText);
    fuzz::RecordingSink translated;
    WxRichEditTranslator translator(
        translated, TextLayoutOptions{TextLayoutOptions::kColour | TextLayoutOptions::kIndentItems, ' ', '-', 50, 0});
    parser.translate(translator);
    EXPECT_FALSE(translated.unmatchedEnd());
    EXPECT_EQ(translated.openStyles(), 0);
    EXPECT_EQ(failure(), "");
}

TEST_F(FuzzChecks, RtfResultAgainstTheBraces) {
    // Order matters as well as number: "}{" has one brace of each kind but closes before it opens.
    // Braces after a backslash do not count, and a text that stops inside an escape within a group
    // is unbalanced.
    struct Case {
        const char* text;
        bool balanced;
    } cases[] = {
        {"", true},
        {"{\\rtf1 {\\fonttbl{\\f0 Arial;}} x}", true},
        {"\\{ \\} \\\\", true},
        {"{\\'9}}x", true},  // the quote takes "9}" as its digits
        {"{\\'", false},
        {"}{", false},
        {"{a", false},
        {"a}", false},
        {"{\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fuzz::rtfBracesBalanced(c.text), c.balanced);
        // The converter agrees.
        RtfToText converter;
        // Balanced input must give a text and unbalanced input a null pointer. The empty input
        // counts as balanced, so even there the result must not be null.
        fuzz::checkRtfResult(c.text, converter.convert(c.text, RtfToText::kModePlain, 0));
        EXPECT_EQ(failure(), "");
        // A result against the braces fails.
        fuzz::checkRtfResult(c.text, c.balanced ? nullptr : "x");
        EXPECT_EQ(failure(), c.balanced ? "RTF result: balanced braces, and no text"
                                        : "RTF result: unbalanced braces, and a text");
    }
}

TEST_F(FuzzChecks, RtfWrap) {
    // The width is inclusive: "aaaa bbbb" takes 9 columns and passes at 9, but fails at 5 because
    // it could have been broken at the blank. In "ok\na\tb" the second line fails, though no line
    // feed ends it.
    struct Case {
        const char* output;
        int32_t width;
        const char* message;
    } cases[] = {
        {"aaaa bbbb\n", 9, ""},
        {"aaaaaaa\nbb\n", 5, ""},  // one run past the width stands alone
        {"       \n", 5, ""},      // as does one of blanks
        {"\t\n", 5, ""},           // a tab counts 8, and is one run
        {"aaaa bbbb\n", 5, "RTF wrap: a line of several runs is longer than the width"},
        {"ok\na\tb", 5, "RTF wrap: a line of several runs is longer than the width"},
        {"aaaa bbbb\n", 0, ""},  // without a width nothing is wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        fuzz::checkRtfWrap(c.output, c.width);
        EXPECT_EQ(failure(), c.message);
    }
    RtfToText converter;
    const char* wrapped =
        converter.convert("one two three four five six seven\\par eight", RtfToText::kModeEscapes, 10);
    // Stops the test here on a null result, since both checks below need the text.
    ASSERT_NE(wrapped, nullptr);
    fuzz::checkRtfWrap(wrapped, 10);
    // Takes the same width as the conversion, because the width decides whether a line feed must
    // follow the final reset.
    fuzz::checkRtfEscapesEnd(wrapped, 10);
    EXPECT_EQ(failure(), "");
}

TEST_F(FuzzChecks, RtfEscapesEnd) {
    // With a width of 0 the text must end in the reset sequence itself; with a width, a line feed
    // must follow it. So "x\033[0m\n" passes at 20 and fails at 0, and the same text without the
    // line feed does the reverse.
    struct Case {
        const char* output;
        int32_t width;
        const char* message;
    } cases[] = {
        {"x\033[0m", 0, ""},
        {"\033[0m", 0, ""},
        {"x\033[0m\n", 20, ""},
        {"x", 0, "RTF mode 0: the text does not end with \"\\033[0m\""},
        {"", 0, "RTF mode 0: the text does not end with \"\\033[0m\""},
        {"x\033[0m\n", 0, "RTF mode 0: the text does not end with \"\\033[0m\""},
        {"x\033[0m", 20, "RTF mode 0: the text does not end with \"\\033[0m\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        fuzz::checkRtfEscapesEnd(c.output, c.width);
        EXPECT_EQ(failure(), c.message);
    }
}

TEST_F(FuzzChecks, RtfCallback) {
    // The converter's own calls pass.
    RtfToText converter;
    fuzz::RecordingCallback callback;
    converter.setCallback(&callback);
    // Mixes a two-byte and a three-byte UTF-8 character, a byte given as a hex escape, and a lead
    // byte whose sequence is broken off by a brace.
    const char* output =
        converter.convert("{\\b caf\xc3\xa9}\\par \\'a9 \xe2\x82\xac \xc3{x}", RtfToText::kModePlain, 0);
    ASSERT_NE(output, nullptr);
    fuzz::checkRtfFinish(callback, output);
    fuzz::checkRtfCallback(callback, output);
    EXPECT_EQ(failure(), "");

    // The texts joined must equal the output without its line feeds, and each must hold whole
    // characters or a single invalid byte. When adding cases, mind that \x takes in every hex
    // digit that follows, so a letter from a to f right after one needs a split literal.
    struct Case {
        const char* what;
        const char* output;
        std::vector<std::string> texts;
        const char* message;
    } cases[] = {
        {"whole characters, a paragraph break between", "a\xc3\xa9\nb", {"a", "\xc3\xa9", "b"}, ""},
        {"the bytes of an invalid sequence alone", "\xc3(\xa9", {"\xc3", "(", "\xa9"}, ""},
        {"a cut sequence in one call", "a\xe2\x82\xac", {"a", "\xe2\x82", "\xac"},
         "RTF callback: a writeText that cuts a UTF-8 sequence"},
        {"an invalid byte with others", "ab\xff", {"ab\xff"}, "RTF callback: a writeText that cuts a UTF-8 sequence"},
        {"a text missing", "abc", {"a", "c"},
         "RTF callback: the texts written are not the output less its line feeds"},
        {"a line feed written", "a\nb", {"a", "\n", "b"},
         "RTF callback: the texts written are not the output less its line feeds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fuzz::RecordingCallback recorded;
        // Filled in directly, with no finish call, which checkRtfCallback does not ask for;
        // checkRtfFinish covers that below.
        recorded.texts = c.texts;
        fuzz::checkRtfCallback(recorded, c.output);
        EXPECT_EQ(failure(), c.message);
    }

    fuzz::RecordingCallback twice;
    twice.finish();
    twice.finish();
    fuzz::checkRtfFinish(twice, "x");
    EXPECT_EQ(failure(), "RTF callback: finish not called once for a text");
    fuzz::RecordingCallback late;
    late.finish();
    // finish was called exactly once here, so the fault is only that a write follows it.
    late.writeText("x");
    fuzz::checkRtfFinish(late, "x");
    EXPECT_EQ(failure(), "RTF callback: a call after finish");
    fuzz::RecordingCallback failed;
    failed.finish();
    // A null output stands for a failed conversion, for which even a single finish is one too
    // many.
    fuzz::checkRtfFinish(failed, nullptr);
    EXPECT_EQ(failure(), "RTF callback: finish not called once for a text");
}

}  // namespace
