#include "textui/rtf/RtfToText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/Memory.h"
#include "textui/rtf/RichTextCallback.h"

namespace {

// Every call of the converter, in order, as one line each.
class RecordingCallback : public RichTextCallback {
public:
    void writeText(const char* text) override { calls.push_back("text " + std::string(text)); }
    void paragraphBreak() override { calls.push_back("par"); }
    void setStyle(int32_t style, bool on) override {
        calls.push_back("style " + std::to_string(style) + (on ? " on" : " off"));
    }
    void setFontSize(int32_t size) override { calls.push_back("size " + std::to_string(size)); }
    void setAlignment(int32_t alignment) override { calls.push_back("align " + std::to_string(alignment)); }
    void resetFormat() override { calls.push_back("reset"); }
    void setIndent(int32_t indent) override { calls.push_back("indent " + std::to_string(indent)); }
    void finish() override { calls.push_back("finish"); }

    // The calls other than writeText.
    std::vector<std::string> formatting() const {
        std::vector<std::string> picked;
        for (const std::string& call : calls)
            if (call.compare(0, 5, "text ") != 0) picked.push_back(call);
        return picked;
    }

    std::vector<std::string> calls;
};

// The text in a heap block of exactly its size, so that a read past its terminator is caught.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// The conversion as a string; "<none>" for a failed one.
std::string converted(const std::string& rtf, int32_t mode = RtfToText::kModeConsole, int32_t width = 0,
                      RichTextCallback* callback = nullptr) {
    RtfToText converter;
    converter.setCallback(callback);
    std::unique_ptr<char[]> text = exactCopy(rtf);
    const char* result = converter.convert(text.get(), mode, width);
    return result != nullptr ? std::string(result) : std::string("<none>");
}

struct TextCase {
    const char* rtf;
    int32_t mode;
    const char* expected;
};

TEST(RtfToText, WritesTheTextOfTheTopTwoGroupLevels) {
    const TextCase cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}Hi}", 2, "Hi"},
        {"{{\\colortbl;\\red0\\green0\\blue255;}}{\\*\\generator x}y", 2, "xy"},
        {"{}", 2, ""},
        {"", 2, ""},
        {"", 0, "\033[0m"},
        // Source tabs and line ends are layout only.
        {"a\tb\nc\r\nd", 2, "abcd"},
        {"a\\\\b\\{c\\}d", 2, "a\\b{c}d"},
        {"a\\_b\\~c\\*d\\!e\\\xC3\xA9" "f", 2, "a-b cdef"},
        {"a\\tab b\\endash c\\rquote d\\ldblquote e\\rdblquote f", 2, "a\tb-c'd\"e\"f"},
        // One blank ends a word and is consumed; the next one is text.
        {"\\unknown  x\\unknown-2;y", 2, " x;y"},
        {"a\\par b\\pard c\\partightenfactor0 d", 2, "a\nbc\nd"},
        {"{{a\\par b}}c", 2, "c"},
        {"\\'a9 \\'AE\\'e9\\'Aa\\'zz.", 2, "(c) (r)."},
        {"{{\\'a9}}x", 2, "x"},
        // The two characters after the quote belong to it, whatever they are.
        {"{\\'9}}x", 2, "x"},
        {"a{\\b b}c", 0, "a\033[1mbc\033[0m"},
        {"\\i x\\i0 \\ul y\\ulnone \\b0 z", 0, "\033[1mx\033[0m\033[4my\033[0m\033[0mz\033[0m"},
        {"{{\\b}}x", 0, "x\033[0m"},
        {"a\\b b\\restorenormaltextmode c", 0, "a\033[1mb\033[0mc\033[0m"},
        {"a\\b b\\i c\\ul d", 1, "abcd"},
        {"caf\xC3\xA9 \xE2\x82\xAC", 2, "caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf;
}

TEST(RtfToText, FailsOnUnbalancedBracesAndAMissingText) {
    for (const char* rtf : {"a}b", "{a", "}", "{{a}", "{\\b x}}"}) EXPECT_EQ(converted(rtf), "<none>") << rtf;
    RtfToText converter;
    EXPECT_EQ(converter.convert(nullptr, 2, 0), nullptr);
}

TEST(RtfToText, NeverReadsPastTheEndOfTheText) {
    // Each text sits in a block of its own size: ASan reports a read past the terminator.
    const TextCase cases[] = {
        {"x\\", 2, "x"},
        {"x\\'", 2, "x"},
        {"x\\'a", 2, "x"},
        {"x\\'A", 2, "x"},
        {"x\\b", 0, "x\033[1m\033[0m"},
        {"x\\'a9", 2, "x(c)"},
        {"x\xC3", 2, "x\xC3"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf;
}

TEST(RtfToText, LongControlWordsAndDeepNestingAreHandled) {
    EXPECT_EQ(converted("\\" + std::string(300, 'x') + " tail"), "tail");
    // Only the beginning decides, however long the word.
    EXPECT_EQ(converted("a\\par" + std::string(300, 'x') + " b"), "a\nb");

    std::string nested = std::string(100000, '{') + "t" + std::string(100000, '}') + "u";
    EXPECT_EQ(converted(nested), "u");
    EXPECT_EQ(converted(std::string(100000, '{') + "t"), "<none>");
}

TEST(RtfToText, ReportsTheFormattingOfEveryGroupToTheCallback) {
    RecordingCallback callback;
    EXPECT_EQ(converted("{\\fonttbl{\\f0\\qc\\b\\par Arial;}}Hi", 2, 0, &callback), "Hi");
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"align 1", "style 0 on", "par", "text H", "text i", "reset",
                                                         "finish"}));

    // Words are taken by their beginning: blue turns bold on, info italic, bin bold, line is an
    // indent. The semicolons of the colour table are text of the top two levels.
    RecordingCallback words;
    EXPECT_EQ(converted("{\\colortbl;\\blue255;}\\info\\bin\\partightenfactor0\\i0\\b0\\ulnone\\ul\\ql\\qr\\qj"
                        "\\pard\\line\\restorenormaltextmode",
                        2, 0, &words),
              ";;\n");
    EXPECT_EQ(words.calls,
              (std::vector<std::string>{"text ;", "style 0 on", "text ;", "style 1 on", "style 0 on", "par", "style 1 off", "style 0 off",
                                        "style 2 off", "style 2 on", "align 0", "align 2", "align 3", "reset",
                                        "indent 0", "reset", "reset", "finish"}));
}

TEST(RtfToText, HandsTheCallbackWholeCharactersAndInsertedTexts) {
    RecordingCallback callback;
    // A cut sequence (C3 before a letter) goes byte by byte.
    EXPECT_EQ(converted("\xC3\xA9\xF0\x9F\x98\x80\xC3x\\'a9\\par y", 2, 0, &callback),
              "\xC3\xA9\xF0\x9F\x98\x80\xC3x(c)\ny");
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"text \xC3\xA9", "text \xF0\x9F\x98\x80", "text \xC3",
                                                         "text x", "text (c)", "par", "text y", "reset", "finish"}));

    // In mode 0 the sequences are text for the callback too, and no reset closes it.
    RecordingCallback escapes;
    EXPECT_EQ(converted("\\b a", 0, 0, &escapes), "\033[1ma\033[0m");
    EXPECT_EQ(escapes.calls, (std::vector<std::string>{"text \033[1m", "text a", "text \033[0m", "finish"}));
}

TEST(RtfToText, AFailedConversionGivesNoFinish) {
    for (const char* rtf : {"a}b", "{a"}) {
        RecordingCallback callback;
        EXPECT_EQ(converted(rtf, 2, 0, &callback), "<none>");
        for (const std::string& call : callback.calls) EXPECT_NE(call, "finish") << rtf;
    }
}

TEST(RtfToText, ConvertsIndentsFromTwipsToTenthsOfAMillimetre) {
    const struct {
        const char* word;
        int32_t indent;
    } cases[] = {
        {"\\li1440", 253},
        {"\\li720", 126},
        {"\\li-720", -126},
        {"\\li", 0},
        {"\\lix", 0},
        // Beyond the range of int the number is clamped first.
        {"\\li99999999999", 378792254},
        {"\\li-99999999999", -378792254},
    };
    for (const auto& c : cases) {
        RecordingCallback callback;
        converted(c.word, 2, 0, &callback);
        EXPECT_EQ(callback.formatting(), (std::vector<std::string>{"indent " + std::to_string(c.indent), "reset",
                                                                    "finish"}))
            << c.word;
    }
    RecordingCallback callback;
    converted("\\li" + std::string(200, '9'), 2, 0, &callback);
    EXPECT_EQ(callback.formatting().front(), "indent 378792254");
}

struct WrapCase {
    int32_t width;
    const char* rtf;
    const char* expected;
};

TEST(RtfToText, RewrapsEveryLineToTheWidthWithJustifiedLines) {
    const WrapCase cases[] = {
        // Cut before fff; the trailing blank dropped; the one spare column after the 4th blank.
        {20, "aaa bbb ccc ddd eee fff", "aaa bbb ccc ddd  eee\nfff\n"},
        // Two spare columns over three blanks: after the 2nd and the 3rd.
        {13, "aa bb cc dd ee ff", "aa bb  cc  dd\nee ff\n"},
        // Wider blank runs keep their width; only the single blank takes the spare.
        {12, "aa  bb cc ddddd", "aa  bb    cc\nddddd\n"},
        // A leading single blank is dropped from a cut line and from the last one.
        {5, "aaaaa bb cc", "aaaaa\nbb\ncc\n"},
        {20, " abc", "abc\n"},
        {20, "  abc", "  abc\n"},
        {20, "abc ", "abc \n"},
        {20, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"},
        {20, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx aa bb", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\naa bb\n"},
        // A tab counts 8 columns and is no single blank: nothing to spread.
        {10, "\\tab word  x", "\t\nword  x\n"},
        {20, "hello", "hello\n"},
        // Every piece between line feeds is wrapped, the (empty) one after the last too.
        {20, "a\\par b", "a\nb\n"},
        {20, "a\\par", "a\n\n"},
        {20, "a\\par\\par b", "a\n\nb\n"},
        {20, "", "\n"},
        {20, " ", "\n"},
    };
    for (const WrapCase& c : cases) EXPECT_EQ(converted(c.rtf, 2, c.width), c.expected) << c.rtf;
}

TEST(RtfToText, ABlankAtTheCutMakesNoEmptyLine) {
    const WrapCase cases[] = {
        {5, "aaaaa bbbbbbbb", "aaaaa\nbbbbbbbb\n"},
        {5, "aaaaa ", "aaaaa\n"},
        {5, " bbbbbbbb", "bbbbbbbb\n"},
    };
    for (const WrapCase& c : cases) EXPECT_EQ(converted(c.rtf, 2, c.width), c.expected) << c.rtf;
}

TEST(RtfToText, RewrappingTellsTheCallbackNothingMore) {
    RecordingCallback callback;
    EXPECT_EQ(converted("ab cd", 2, 3, &callback), "ab\ncd\n");
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"text a", "text b", "text  ", "text c", "text d", "reset",
                                                         "finish"}));
}

TEST(RtfToText, AGrowingTextKeepsItsBytes) {
    // Mode 0 doubles "\b": the buffer grows several times, and the wrap output too.
    std::string rtf;
    std::string plain;
    for (int32_t i = 0; i < 2000; ++i) {
        rtf += "\\b\\b0 word ";
        plain += "word ";
    }
    std::string escaped = converted(rtf, 0);
    EXPECT_EQ(escaped.size(), 2000 * (8 + 5) + 4);
    EXPECT_EQ(converted(rtf, 2), plain);
    std::string wrapped = converted(rtf, 2, 10);
    EXPECT_EQ(wrapped.substr(0, 22), "word  word\nword  word\n");
    EXPECT_EQ(wrapped.size(), 1000 * 11);
}

TEST(RtfToText, EveryFailedAllocationFailsTheConversion) {
    // About 10 KB: escape sequences that outgrow the first buffer, then short lines before long
    // words, whose spread blanks outgrow the wrap's buffer.
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard ";
    for (int32_t i = 0; i < 1200; ++i) rtf += "\\b";
    rtf += "\\par ";
    while (rtf.size() < 10 * 1024) rtf += "a b " + std::string(101, 'x') + " ";
    rtf += "}";
    std::unique_ptr<char[]> text = exactCopy(rtf);
    RtfToText converter;
    constexpr int32_t kFarAhead = 1000000;
    std::string expected;
    int32_t allocations = 0;
    {
        ScopedAllocationFailure counting(kFarAhead);
        const char* result = converter.convert(text.get(), 0, 100);
        allocations = kFarAhead - allocationsUntilFailure();
        ASSERT_NE(result, nullptr);
        expected = result;
    }
    // The first buffer and its growth, the wrap's buffer and its growth.
    ASSERT_GE(allocations, 4);

    for (int32_t failing = 1; failing <= allocations; ++failing) {
        ScopedAllocationFailure failure(failing);
        EXPECT_EQ(converter.convert(text.get(), 0, 100), nullptr) << "allocation " << failing;
        EXPECT_EQ(allocationsUntilFailure(), 0);
    }
    // The converter is whole after its failures.
    const char* again = converter.convert(text.get(), 0, 100);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, expected);
}

}  // namespace
