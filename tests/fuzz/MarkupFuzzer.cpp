// Feeds the markup parser and its translators long texts as install descriptions carry them.
// The first four bytes choose the options:
//   byte 0: the parser's flags (bits 0-3), blanks per level less one (bits 4-6), a line feed as
//           the join character (bit 7; a blank otherwise);
//   byte 1: the debug dump (bit 0), the list indent of the text translators (bits 1-3);
//   byte 2: the HTML flags (bits 0-3), the HTML base level (bits 4-5), the alignment (bits 6-7);
//   byte 3: the plain-text flags, whose low two bits are the rich text's too (bits 0-3), the HTML
//           indent width (bits 4-6, 0 to 4), the text as the HTML title (bit 7).
// The rest is the text, up to a NUL; what follows the NUL, up to the next, is a second text for
// the same parser.
//
// Whatever the text: the tree nests no deeper than the limit, a problem is located, the walk is
// properly nested, the HTML escapes every markup character, the plain-text translator ends as it
// started at every width, a second parse of the same text gives the same tree and an empty one
// keeps it. The rich-text sink's unbalanced styles are reported once per kind, not failed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzChecks.h"
#include "support/strings/StringBuilder.h"
#include "textui/markup/BasicHTMLTranslator.h"
#include "textui/markup/InstallerHTMLTranslator.h"
#include "textui/markup/InstallerPlainTextTranslator.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/OGMTranslator.h"
#include "textui/markup/TranslatorOptions.h"
#include "textui/markup/WxRichEditTranslator.h"

namespace {

using fuzz::fail;

constexpr size_t kHeader = 4;
// The deep-nesting regressions are 50 MB; the fuzzer's own inputs are bounded by -max_len.
constexpr size_t kMaxInput = size_t{64} << 20;

// A list takes two levels of the tree (the list, its item) and a quote one; below the deepest
// the item's text and the runs of its emphasis, which cannot nest deeply.
constexpr int32_t kMaxDepth = 1 + 2 * MarkupParser::kMaxNesting + 8;

struct Choice {
    MarkupOptions parser;
    TranslatorOptions html;
    uint8_t plainFlags;
    int32_t listIndent;
    bool titleFromText;
};

Choice choose(const uint8_t* header) {
    Choice c;
    c.parser.flags = header[0] & 0x0f;
    c.parser.blanksPerLevel = 1 + ((header[0] >> 4) & 7);
    c.parser.joinCharacter = (header[0] & 0x80) != 0 ? '\n' : ' ';
    c.listIndent = (header[1] >> 1) & 7;
    c.html.flags = header[2] & 0x0f;
    c.html.baseLevel = (header[2] >> 4) & 3;
    c.html.headingAlignment = header[2] >> 6;
    c.html.paragraphAlignment = c.html.headingAlignment == 0 ? 0 : c.html.headingAlignment + 1;
    c.plainFlags = header[3] & 0x0f;
    c.html.indentWidth = ((header[3] >> 4) & 7) % 5;
    c.titleFromText = (header[3] & 0x80) != 0;
    return c;
}

// The tree as text, its deepest nesting of quotes and lists, and its depth.
void describe(const MarkupNode* node, int32_t nesting, int32_t depth, int32_t& deepest, std::string& out) {
    if (MarkupKind::isList(node->kind) || node->kind == MarkupKind::Quote) ++nesting;
    if (nesting > deepest) deepest = nesting;
    if (++depth > kMaxDepth) {
        fail("markup: a tree deeper than its nesting allows");
        return;
    }
    out += markupKindName(node->kind);
    out += std::to_string(node->line);
    if (node->text.c_str() != nullptr) out += node->text.c_str();
    out += '(';
    for (int32_t i = 0; i < node->childCount(); ++i) describe(node->child(i), nesting, depth, deepest, out);
    out += ')';
}

// Parses the text and checks the result and the tree; the tree's description, empty for none.
std::string parseAndCheck(MarkupParser& parser, const std::string& text, MarkupResult& result) {
    parser.parse(result, text.c_str());
    if ((result.status & ~0x3b) != 0) fail("markup: a status bit that means nothing");
    if ((result.status & 0x38) != 0 && (result.line < 0 || result.column < 0))
        fail("markup: a problem without location");
    if (text.empty() && result.status != MarkupResult::kEmptyText) fail("markup: an empty text not reported as such");
    std::string description;
    if (parser.root() == nullptr) {
        if (!text.empty()) fail("markup: no tree");
        return description;
    }
    int32_t deepest = 0;
    describe(parser.root(), 0, 0, deepest, description);
    if (deepest > MarkupParser::kMaxNesting) fail("markup: nesting beyond the limit");
    return description;
}

void checkNesting(const MarkupParser& parser, const std::string& text) {
    if (parser.root() == nullptr) return;
    fuzz::NestingChecker checker(std::max<int64_t>(MarkupParser::kTextBlockSize, int64_t(text.size()) + 1));
    parser.translate(checker);
    checker.finish();
}

void reportOnce(bool& reported, const char* what, const std::string& text) {
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "markup fuzzer, for the report: %s, first with the text (%zu bytes):\n%s\n", what,
                 text.size(), text.substr(0, 400).c_str());
}

// Each translator in turn over the tree.
void translateAll(const MarkupParser& parser, const Choice& choice, const std::string& text) {
    TranslatorOptions html = choice.html;
    if (choice.titleFromText) html.title.assign(text.c_str());
    {
        BasicHTMLTranslator translator(html);
        parser.translate(translator);
        fuzz::checkHtmlEscaping(translator.c_str());
    }
    {
        InstallerHTMLOptions options;
        static_cast<TranslatorOptions&>(options) = html;
        options.colourSwitch = InstallerHTMLOptions::kColourOn;
        options.colour = 0xff2080c0;
        InstallerHTMLTranslator translator(options);
        parser.translate(translator);
        fuzz::checkHtmlEscaping(translator.c_str());
    }
    for (int32_t width : {0, 1, 2, 20, 80}) {
        InstallerPlainTextTranslator translator(
            TextLayoutOptions{choice.plainFlags, ' ', '-', choice.listIndent, width});
        parser.translate(translator);
        fuzz::checkPlainTextState(translator);
    }
    {
        fuzz::RecordingSink sink;
        uint8_t flags = choice.plainFlags & (TextLayoutOptions::kColour | TextLayoutOptions::kIndentItems);
        WxRichEditTranslator translator(sink, TextLayoutOptions{flags, ' ', '-', choice.listIndent * 50, 0x00c08020});
        parser.translate(translator);
        static bool unmatchedReported = false;
        static bool openReported = false;
        if (sink.unmatchedEnd()) reportOnce(unmatchedReported, "an EndStyle with no style open", text);
        if (sink.openStyles() != 0) reportOnce(openReported, "styles still open at the end", text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader || size > kMaxInput) return 0;
    Choice choice = choose(data);
    StringBuilder dump(4096, 2.0f);
    if ((data[1] & 1) != 0) choice.parser.debugOutput = &dump;
    const char* begin = reinterpret_cast<const char*>(data) + kHeader;
    const char* end = reinterpret_cast<const char*>(data) + size;
    const char* nul = static_cast<const char*>(std::memchr(begin, '\0', static_cast<size_t>(end - begin)));
    const std::string text(begin, nul != nullptr ? nul : end);

    MarkupParser parser(choice.parser);
    MarkupResult result;
    const std::string tree = parseAndCheck(parser, text, result);
    checkNesting(parser, text);
    if (parser.root() != nullptr && (result.status == 0 || (choice.parser.flags & MarkupOptions::kKeepGoing) != 0))
        translateAll(parser, choice, text);

    // The same parser again: a second text replaces the tree, an empty one keeps it, the same
    // text gives the same tree.
    const std::string second = nul != nullptr ? std::string(nul + 1, std::find(nul + 1, end, '\0')) : text;
    const MarkupNode* before = parser.root();
    MarkupResult again;
    const std::string secondTree = parseAndCheck(parser, second, again);
    checkNesting(parser, second);
    if (second.empty() && (parser.root() != before || secondTree != tree))
        fail("markup: an empty text replaced the tree");
    if (second == text && (secondTree != tree || again.status != result.status || again.line != result.line ||
                           again.column != result.column))
        fail("markup: a second parse of the text gives another tree");
    return 0;
}
