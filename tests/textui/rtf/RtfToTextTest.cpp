#include "textui/rtf/RtfToText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/WordProcessorLicence.h"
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

TEST(RtfToText, WritesTheTextOfFlatRtf) {
    const TextCase cases[] = {
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}Hi}", 2, "Hi"},
        {"{}", 2, ""},
        {"", 2, ""},
        {"", 0, "\033[0m"},
        // Source line ends are layout only; a tab of the source is one of the text.
        {"a\tb\nc\r\nd", 2, "a\tbcd"},
        {"a\\\\b\\{c\\}d", 2, "a\\b{c}d"},
        {"a\\_b\\~c\\*d\\!e\\\xC3\xA9" "f", 2, "a-b cdef"},
        {"a\\tab b\\endash c\\rquote d\\ldblquote e\\rdblquote f", 2, "a\tb-c'd\"e\"f"},
        // One blank ends a word and is consumed; the next one is text.
        {"\\unknown  x\\unknown-2;y", 2, " x;y"},
        // A word is its letters and a number: partightenfactor is none of the table.
        {"a\\par b\\pard c\\partightenfactor0 d", 2, "a\nbcd"},
        // Bytes of the code page, 1252 when the text names none.
        {"\\'a9 \\'AE\\'e9\\'Aa\\'zz.", 2, "(c) (r)\xC3\xA9\xC2\xAA."},
        // The two characters after the quote belong to it, whatever they are.
        {"{\\'9}}x", 2, "x"},
        {"\\i x\\i0 \\ul y\\ulnone \\b0 z", 0, "\033[1mx\033[0m\033[4my\033[0m\033[0mz\033[0m"},
        {"a\\b b\\restorenormaltextmode c", 0, "a\033[1mb\033[0mc\033[0m"},
        {"a\\b b\\i c\\ul d", 1, "abcd"},
        {"caf\xC3\xA9 \xE2\x82\xAC", 2, "caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf;
}

TEST(RtfToText, WritesTheBytesOfTheDocumentsCodePageAsItsLetters) {
    const TextCase cases[] = {
        // Windows 1252 when the document names none, as when it names it.
        {"caf\\'e9 \\'93q\\'94 2007\\'972009 L\\'92s \\'80", 2, "café “q” 2007—2009 L’s €"},
        {"{\\rtf1\\ansi\\ansicpg1252 \\'c9t\\'e9 \\'df\\'ff}", 2, "Été ßÿ"},
        {"\\ansicpg1250 P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2", 2, "Příliš žluťoučký kůň"},
        {"\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2", 2, "Привет"},
        {"\\ansicpg1253 \\'c1\\'e8\\'de\\'ed\\'e1", 2, "Αθήνα"},
        {"\\ansicpg1254 \\'f0\\'fd\\'fe\\'dd", 2, "ğışİ"},
        {"\\ansicpg1255 \\'f9\\'ec\\'e5\\'ed", 2, "שלום"},
        {"\\ansicpg1256 \\'d3\\'e1\\'c7\\'e3", 2, "سلام"},
        {"\\ansicpg1257 \\'e0\\'e8\\'eb\\'f0\\'fb", 2, "ąčėšū"},
        {"\\ansicpg10000 \\'8e\\'87\\'a5\\'ae", 2, "éá•Æ"},
        {"\\mac \\'8e\\'87\\'a5\\'ae", 2, "éá•Æ"},
        // A byte the code page leaves undefined has no letter.
        {"a\\'81b\\ansicpg1253 \\'d2c", 2, "abc"},
        // ASCII is ASCII in every code page; of its control characters only the tab is text.
        {"\\'41\\'7b\\'09\\'0d\\'0a\\'00\\'7f.", 2, "A{\t."},
        // A code page without a table: only the two signs have a text, as the bytes have in most.
        {"\\ansicpg932 \\'e9\\'82\\'a0\\'a9\\'ae\\'41", 2, "(c)(r)A"},
        {"\\pc \\'82\\'a9", 2, "(c)"},
        // The last code page named counts.
        {"\\ansicpg1251\\ansicpg1252 \\'e9", 2, "é"},
        {"\\ansicpg \\'e9", 2, "é"},
        // The bytes that stand in for a Unicode character are still skipped.
        {"\\ansicpg1251 \\u1055\\'cf x", 2, "П x"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf;
}

TEST(RtfToText, TheConsoleKeepsItsWordsForTheTwoSigns) {
    const TextCase cases[] = {
        {"\\'a9 2024 \\'ae", 2, "(c) 2024 (r)"},
        {"\\'a9 2024 \\'ae", 0, "(c) 2024 (r)\033[0m"},
        {"\\'a9 2024 \\'ae", 1, "© 2024 ®"},
        // Mac Roman has them elsewhere.
        {"\\mac \\'a9\\'a8", 2, "(c)(r)"},
        {"\\mac \\'a9\\'a8", 1, "©®"},
        // Of a code page without a table the bytes may be anything: the words are all that is
        // sure.
        {"\\ansicpg874 \\'a9\\'ae", 1, "(c)(r)"},
        // The Unicode characters are no code page's bytes.
        {"\\u169?", 2, "©"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf << " " << c.mode;
}

TEST(RtfToText, TabsSpacesCellsAndRowsKeepTheWordsApart) {
    const TextCase cases[] = {
        {"1\tLICENSE GRANTS", 2, "1\tLICENSE GRANTS"},
        {"a\\tab b", 2, "a\tb"},
        {"a\\enspace b\\emspace c\\qmspace d", 2, "a b c d"},
        {"\\trowd\\cellx2000\\cellx4000 Name\\cell Value\\cell\\row", 2, "Name\tValue\n"},
        // Rows one after another, the row's properties written again before its end, an empty
        // cell, and the paragraph after the table.
        {"\\trowd\\cellx1\\cellx2\\cellx3\\pard\\intbl A\\cell\\cell C\\cell\\trowd\\cellx1\\cellx2\\cellx3\\row"
         "\\pard\\intbl {D\\cell}{E\\cell}{F\\cell}\\row\\pard After\\par",
         2, "A\t\tC\nD\tE\tF\nAfter\n"},
        // A cell of two paragraphs; a cell closed before a paragraph's end adds nothing to it.
        {"\\intbl a\\par b\\cell c\\cell\\row x\\cell\\par y", 2, "a\nb\tc\nx\ny"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf;

    // The console's wrap keeps the cells apart; the callback gets the separator as text and the
    // row's end as a paragraph.
    EXPECT_EQ(converted("Name\\cell Value\\cell\\row Version\\cell 1.0\\cell\\row", 2, 20),
              "Name\tValue\nVersion\t1.0\n\n");
    RecordingCallback callback;
    EXPECT_EQ(converted("A\\cell B\\cell\\row", 1, 0, &callback), "A\tB\n");
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"text A", "text \t", "text B", "par", "reset", "finish"}));
}

TEST(RtfToText, CapitalsLastToTheEndOfTheirGroup) {
    const TextCase cases[] = {
        {"{\\caps Terms} and {\\scaps conditions}.", 2, "TERMS and CONDITIONS."},
        {"\\caps a{\\caps0 b}c\\caps0 d", 2, "AbCd"},
        {"{\\caps caf\\'e9 \\u233? \xC3\xA9t\xC3\xA9 \xC5\x93 \xC3\xAF}x", 2, "CAFÉ É ÉTÉ Œ Ï" "x"},
        {"\\ansicpg1251{\\caps \\'ef\\'f0\\'e8\\'e2\\'e5\\'f2}", 2, "ПРИВЕТ"},
        {"\\ansicpg1253{\\caps \\'e1\\'e8\\'de\\'ed\\'e1 \\'f2}", 2, "ΑΘΉΝΑ Σ"},
        {"\\ansicpg1250{\\caps \\'9elu\\'9dou\\'e8k\\'fd}", 2, "ŽLUŤOUČKÝ"},
        // Digits, signs and the letters without a capital of their own stay as they are.
        {"{\\caps 1. stra\\'dfe \\'a9 \\bullet}", 2, "1. STRAßE (c) *"},
        // Capitals are no style: the callback hears nothing of them.
        {"{\\caps x}", 1, "X"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf;
}

TEST(RtfToText, WritesTheTextOfEveryGroupButTheDestinations) {
    const TextCase cases[] = {
        {"{{\\colortbl;\\red0\\green0\\blue255;}}{\\*\\generator x}y", 2, "y"},
        {"{{a\\par b}}c", 2, "a\nbc"},
        {"{{\\'a9}}x", 2, "(c)x"},
        // A group's formatting ends with it: the style before it comes back with the next output.
        {"a{\\b b}c", 0, "a\033[1mb\033[0mc\033[0m"},
        {"{{\\b}}x", 0, "\033[1m\033[0mx\033[0m"},
        {"\\b a{\\b0 b}c", 0, "\033[1ma\033[0mb\033[1mc\033[0m"},
        {"\\ul a{\\b b}c", 0, "\033[4ma\033[1mb\033[0m\033[4mc\033[0m"},
        {"{\\b\\i\\ul a}b", 0, "\033[1m\033[1m\033[4ma\033[0mb\033[0m"},
        {"\\b {\\i a}b", 0, "\033[1m\033[1ma\033[0m\033[1mb\033[0m"},
        // Nothing is shown after the last group: the end turns everything off once.
        {"{\\rtf1 \\b x}", 0, "\033[1mx\033[0m"},
        {"{\\rtf1 {\\b x}}", 0, "\033[1mx\033[0m"},
        // Only the first word of a group makes it a destination, and only a whole one.
        {"{\\b \\fonttbl x}", 2, "x"},
        {"{\\infox y}{x\\info y}", 2, "yxy"},
        {"{\\*}x{\\*\\unknown y{z}}{ \\*w}", 2, "x w"},
        // A destination inside a formatting group, and escaped braces inside a destination.
        {"{\\b x{\\*\\bkmkstart y}z}", 2, "xz"},
        {"{\\fonttbl{\\f0 A\\{b\\};}}x", 2, "x"},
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
    // The whole word decides, however long it is.
    EXPECT_EQ(converted("a\\par" + std::string(300, 'x') + " b"), "ab");

    std::string nested = std::string(100000, '{') + "t" + std::string(100000, '}') + "u";
    EXPECT_EQ(converted(nested), "tu");
    std::string bold = std::string(100000, '{') + "\\b t" + std::string(100000, '}') + "u";
    EXPECT_EQ(converted(bold, 0), "\033[1mt\033[0mu\033[0m");
    EXPECT_EQ(converted(std::string(100000, '{') + "t"), "<none>");
}

TEST(RtfToText, ReportsTheFormattingOutsideTheDestinationsToTheCallback) {
    // Nothing in a font table reaches the callback.
    RecordingCallback callback;
    EXPECT_EQ(converted("{\\fonttbl{\\f0\\qc\\b\\par Arial;}}Hi", 2, 0, &callback), "Hi");
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"text H", "text i", "reset", "finish"}));

    // Words are matched whole: blue, info, bin and partightenfactor are none of the table, line
    // is a line break. The colour table's semicolons are no text.
    RecordingCallback words;
    EXPECT_EQ(converted("{\\colortbl;\\blue255;}\\info\\bin\\partightenfactor0\\i0\\b0\\ulnone\\ul\\ql\\qr\\qj"
                        "\\pard\\line\\restorenormaltextmode",
                        2, 0, &words),
              "\n");
    EXPECT_EQ(words.calls, (std::vector<std::string>{"style 1 off", "style 0 off", "style 2 off", "style 2 on",
                                                     "align 0", "align 2", "align 3", "reset", "par", "reset", "reset",
                                                     "finish"}));
}

TEST(RtfToText, MatchesEveryControlWordWhole) {
    const struct {
        const char* rtf;
        const char* text;
        std::vector<std::string> formatting;
    } cases[] = {
        {"\\blue255\\itap0\\insrsid123\\partightenfactor0\\lix\\bin8\\ab\\ulw\\pardx\\tabs\\ulnonex\\B\\Par\\u\\uc",
         "", {"reset", "finish"}},
        {"\\b1\\b0\\i1\\i0\\ul1\\ul0\\b2\\b-1\\i0 \\ulnone", "",
         {"style 0 on", "style 0 off", "style 1 on", "style 1 off", "style 2 on", "style 2 off", "style 0 on",
          "style 0 on", "style 1 off", "style 2 off", "reset", "finish"}},
        {"\\li-720\\li720 \\qc1\\par2", "\n", {"indent -126", "indent 126", "align 1", "par", "reset", "finish"}},
    };
    for (const auto& c : cases) {
        RecordingCallback callback;
        EXPECT_EQ(converted(c.rtf, 2, 0, &callback), c.text) << c.rtf;
        EXPECT_EQ(callback.formatting(), c.formatting) << c.rtf;
    }
    const TextCase texts[] = {
        {"a\\line b\\emdash c\\bullet d\\lquote e\\rquote f\\endash g\\ldblquote h\\rdblquote", 2,
         "a\nb-c*d'e'f-g\"h\""},
        // The optional hyphen is a symbol: the letters after it are text.
        {"co\\-operate \\1x", 2, "cooperate x"},
        // A backslash before a line end of the source breaks the paragraph.
        {"a\\\nb\\\r\nc", 2, "a\nb\nc"},
        // A number ends a word, a blank after the number is its delimiter.
        {"\\b1bold\\b0 plain\\i-1 x", 0, "\033[1mbold\033[0mplain\033[1mx\033[0m"},
    };
    for (const TextCase& c : texts) EXPECT_EQ(converted(c.rtf, c.mode), c.expected) << c.rtf;
}

TEST(RtfToText, WritesUnicodeCharactersAndSkipsTheirStandIns) {
    const char* const kReplacement = "\xEF\xBF\xBD";
    const struct {
        const char* rtf;
        std::string expected;
    } cases[] = {
        {"caf\\u233?", "caf\xC3\xA9"},
        {"\\u8212?-", "\xE2\x80\x94-"},
        // A negative number counts from 65536; a surrogate pair is one character.
        {"\\u-3913?", "\xEF\x82\xB7"},
        {"\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"},
        {"\\u-10179?x", std::string(kReplacement) + "x"},
        {"\\u-10179?\\u233?", std::string(kReplacement) + "\xC3\xA9"},
        {"\\u-10179?", kReplacement},
        {"\\u56832?\\u1114112?\\u-70000?", std::string(kReplacement) + kReplacement + kReplacement},
        // No control characters but the tab.
        {"\\u0?a\\u10?b\\u13?c\\u27?d\\u9?e", "abcd\te"},
        // \uc sets how many characters stand in, for its group.
        {"\\uc2\\u233??x", "\xC3\xA9x"},
        {"\\uc0\\u233 x", "\xC3\xA9x"},
        {"{\\uc2\\u233 ab}c", "\xC3\xA9" "c"},
        {"{\\uc2 }\\u233 ab", "\xC3\xA9" "b"},
        {"\\uc-1\\u233 x", "\xC3\xA9x"},
        // A stand-in is one character, escape, symbol or word; a brace ends the stand-ins.
        {"\\u233\\'e9x\\u233\xC3\xA9y\\u233\\{z\\u233\\par w", "\xC3\xA9x\xC3\xA9y\xC3\xA9z\xC3\xA9w"},
        {"\\u233{x}\\u233}", "<none>"},
        {"\\u233{x}", "\xC3\xA9x"},
        {"\\u233", "\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(converted(c.rtf), c.expected) << c.rtf;

    RecordingCallback callback;
    EXPECT_EQ(converted("{\\b\\u8212?}x", 1, 0, &callback), "\xE2\x80\x94x");
    EXPECT_EQ(callback.calls, (std::vector<std::string>{"style 0 on", "text \xE2\x80\x94", "style 0 off", "text x",
                                                         "reset", "finish"}));
}

TEST(RtfToText, SkipsEveryDestination) {
    const char* const kNames[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "revtbl", "rsidtbl",
        "generator", "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles", "*\\anything",
    };
    for (const char* name : kNames) {
        RecordingCallback callback;
        const std::string rtf =
            std::string("a{\\") + name + " x\\b\\qc\\li720 y{z\\par}\\u233?\\'a9\\tab\\restorenormaltextmode}b";
        EXPECT_EQ(converted(rtf, 2, 0, &callback), "ab") << rtf;
        EXPECT_EQ(callback.calls, (std::vector<std::string>{"text a", "text b", "reset", "finish"})) << rtf;
    }
}

TEST(RtfToText, ShowsEveryWordOfAWordProcessorLicence) {
    const std::string licence =
        "{\\rtf1\\ansi\\ansicpg1252\\uc1{\\fonttbl{\\f0\\fswiss Sans;}{\\f1\\fmodern Mono;}}"
        "{\\colortbl;\\red200\\green30\\blue30;}{\\stylesheet{\\s1\\b\\fs32 heading 1;}}"
        "{\\*\\generator Writer 1.0;}{\\info{\\title Licence}{\\author Ostra}}\n"
        "\\pard\\plain\\itap0\\f0 {\\b\\fs28 Licence agreement}\\par\n"
        "\\pard\\insrsid123 Please read {\\b these words}, {\\i these} and {\\cf1 these} with care.\\par\n"
        "{\\b 1. Use.} You may {\\ul install} it{\\b\\i  once}\\u8212?{\\i\\ul twice}.\\par}";
    EXPECT_EQ(converted(licence),
              "Licence agreement\nPlease read these words, these and these with care.\n"
              "1. Use. You may install it once\xE2\x80\x94twice.\n");
    EXPECT_EQ(converted(licence, 0),
              "\033[1mLicence agreement\033[0m\nPlease read \033[1mthese words\033[0m, \033[1mthese\033[0m and these "
              "with care.\n\033[1m1. Use.\033[0m You may \033[4minstall\033[0m it\033[1m\033[1m once\033[0m"
              "\xE2\x80\x94\033[1m\033[4mtwice\033[0m.\n\033[0m");

    RecordingCallback callback;
    converted(licence, 1, 0, &callback);
    std::vector<std::string> runs;  // the calls with the texts between them joined
    for (const std::string& call : callback.calls) {
        if (call.rfind("text ", 0) == 0 && !runs.empty() && runs.back().rfind("text ", 0) == 0) {
            runs.back() += call.substr(5);
        } else {
            runs.push_back(call);
        }
    }
    EXPECT_EQ(runs, (std::vector<std::string>{
                        "reset", "style 0 on", "text Licence agreement", "style 0 off", "par", "reset",
                        "text Please read ", "style 0 on", "text these words", "style 0 off", "text , ", "style 1 on",
                        "text these", "style 1 off", "text  and these with care.", "par", "style 0 on",
                        "text 1. Use.", "style 0 off", "text  You may ", "style 2 on", "text install", "style 2 off",
                        "text  it", "style 0 on", "style 1 on", "text  once", "style 0 off", "style 1 off",
                        "text \xE2\x80\x94", "style 1 on", "style 2 on", "text twice", "style 1 off", "style 2 off",
                        "text .", "par", "reset", "finish"}));
}

// The words of a text, as a reader sees them: what stands between blanks, tabs and line ends.
std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
}

TEST(RtfToText, EveryWordProcessorsLicenceKeepsEveryWord) {
    for (const ostra_test::WordProcessorLicence& licence : ostra_test::kWordProcessorLicences) {
        SCOPED_TRACE(licence.name);
        const std::vector<std::string> words = wordsOf(licence.words);
        // As the console shows it, wrapped, and as the graphical control is given it.
        const std::string console = converted(licence.rtf, RtfToText::kModeConsole, 38);
        EXPECT_EQ(wordsOf(console), words) << console;
        const std::string control = converted(licence.rtf, RtfToText::kModePlain);
        EXPECT_EQ(wordsOf(control), words) << control;
    }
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
