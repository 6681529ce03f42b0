// Feeds the markup parser long texts as install descriptions carry them: the first byte chooses
// the options (its low four bits the flags, bit 4 the debug dump, the top three bits the blanks
// per level less one), the rest is the text. Whatever the text, the tree nests no deeper than
// the limit, a problem is located, the walk a translator receives is properly nested, and a
// second parse of the same text by the same parser gives the same tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/strings/StringBuilder.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/OGMTranslator.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "markup fuzzer: %s\n", what);
    std::abort();
}

// Checks that every end call closes the begin call that is open, with the same argument.
class NestingTranslator final : public OGMTranslator {
public:
    bool reserved = false;
    std::vector<int32_t> open;

    void beginDocument() override { begin(1000); }
    void endDocument() override { end(1000); }
    void beginHeading(int32_t level) override {
        if (level < 1 || level > 6) fail("a heading level out of range");
        begin(2000 + level);
    }
    void endHeading(int32_t level) override { end(2000 + level); }
    void beginList(int32_t type) override {
        if (type < 0 || type > 2) fail("a list type out of range");
        begin(3000 + type);
    }
    void endList(int32_t type) override { end(3000 + type); }
    void beginItem() override { begin(4000); }
    void endItem() override { end(4000); }
    void beginBold() override { begin(5000); }
    void endBold() override { end(5000); }
    void beginItalic() override { begin(6000); }
    void endItalic() override { end(6000); }
    void beginQuote() override { begin(7000); }
    void endQuote() override { end(7000); }
    void beginParagraph() override { begin(8000); }
    void endParagraph() override { end(8000); }
    void beginComposite() override { begin(9000); }
    void endComposite() override { end(9000); }
    void text(const char* text) override {
        if (text == nullptr || *text == '\0') fail("an empty text call");
        if (open.empty()) fail("a text outside the document");
    }
    void reserve(int64_t size) override {
        if (reserved || !open.empty()) fail("reserve after the walk began");
        if (size < MarkupParser::kTextBlockSize) fail("less reserved than the text builder's block");
        reserved = true;
    }

private:
    void begin(int32_t call) {
        if (!reserved) fail("a call before reserve");
        open.push_back(call);
    }
    void end(int32_t call) {
        if (open.empty() || open.back() != call) fail("an end call that closes nothing open");
        open.pop_back();
    }
};

// A list takes two levels of the tree (the list, its item) and a quote one; below the deepest
// the item's text and the runs of its emphasis, which cannot nest deeply.
constexpr int32_t kMaxDepth = 1 + 2 * MarkupParser::kMaxNesting + 8;

// The tree as text, its deepest nesting of quotes and lists, and its depth.
void describe(const MarkupNode* node, int32_t nesting, int32_t depth, int32_t& deepest, std::string& out) {
    if (MarkupKind::isList(node->kind) || node->kind == MarkupKind::Quote) ++nesting;
    if (nesting > deepest) deepest = nesting;
    if (++depth > kMaxDepth) fail("a tree deeper than its nesting allows");
    out += markupKindName(node->kind);
    out += std::to_string(node->line);
    if (node->text.c_str() != nullptr) out += node->text.c_str();
    out += '(';
    for (int32_t i = 0; i < node->childCount(); ++i) describe(node->child(i), nesting, depth, deepest, out);
    out += ')';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    StringBuilder dump(4096, 2.0f);
    MarkupOptions options;
    options.flags = data[0] & 0x0f;
    options.debugOutput = (data[0] & 0x10) != 0 ? &dump : nullptr;
    options.blanksPerLevel = 1 + (data[0] >> 5);
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    MarkupParser parser(options);
    MarkupResult result;
    parser.parse(result, text.c_str());
    if ((result.status & ~0x3b) != 0) fail("a status bit that means nothing");
    if ((result.status & 0x38) != 0 && (result.line < 0 || result.column < 0)) fail("a problem without location");
    if (text.c_str()[0] == '\0') {
        if (result.status != MarkupResult::kEmptyText || parser.root() != nullptr) fail("an empty text made a tree");
        return 0;
    }
    if (parser.root() == nullptr) fail("no tree");
    int32_t deepest = 0;
    std::string first;
    describe(parser.root(), 0, 0, deepest, first);
    if (deepest > MarkupParser::kMaxNesting) fail("nesting beyond the limit");

    NestingTranslator translator;
    parser.translate(translator);
    if (!translator.open.empty()) fail("the walk left calls open");

    MarkupResult again;
    parser.parse(again, text.c_str());
    std::string second;
    describe(parser.root(), 0, 0, deepest, second);
    if (second != first || again.status != result.status || again.line != result.line ||
        again.column != result.column)
        fail("a second parse of the text gives another tree");
    return 0;
}
