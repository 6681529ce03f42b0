// Deeply nested texts parse, translate and free on a thread with a small stack: quotes and
// lists nest at most MarkupParser::kMaxNesting deep, and a deeper line is plain text of the
// block that holds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "MarkupTrees.h"
#include "host/Thread.h"
#include "support/strings/StringBuilder.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/OGMTranslator.h"

namespace {

using markup_test::nesting;

constexpr size_t kSmallStack = 256 * 1024;

class CountingTranslator final : public OGMTranslator {
public:
    int64_t calls = 0;
    void beginList(int32_t) override { ++calls; }
    void beginQuote() override { ++calls; }
    void text(const char*) override { ++calls; }
};

struct Outcome {
    MarkupResult result;
    int32_t nesting = -1;
    int32_t depth = -1;
    std::string innermost;  // the text of the deepest leaf
    int64_t translated = 0;
};

int32_t depthOf(const MarkupNode* node) {
    int32_t deepest = 0;
    for (int32_t i = 0; i < node->childCount(); ++i) {
        int32_t below = depthOf(node->child(i));
        if (below > deepest) deepest = below;
    }
    return deepest + 1;
}

const MarkupNode* deepestLeaf(const MarkupNode* node) {
    while (node->childCount() > 0) {
        const MarkupNode* next = node->child(node->childCount() - 1);
        for (int32_t i = 0; i < node->childCount(); ++i) {
            if (depthOf(node->child(i)) > depthOf(next)) next = node->child(i);
        }
        node = next;
    }
    return node;
}

// Parses the text, reads the tree, translates it and frees it, all on a thread of 256 KB.
Outcome onSmallStack(const std::string& text, bool debug) {
    Outcome outcome;
    host::Thread thread;
    host::Result started = thread.start(
        [&] {
            StringBuilder dump(1 << 16, 2.0f);
            MarkupOptions options;
            options.debugOutput = debug ? &dump : nullptr;
            MarkupParser parser(options);
            parser.parse(outcome.result, text.c_str());
            outcome.nesting = nesting(parser.root());
            outcome.depth = depthOf(parser.root());
            const MarkupNode* leaf = deepestLeaf(parser.root());
            outcome.innermost = leaf->text.c_str() != nullptr ? leaf->text.c_str() : "";
            CountingTranslator translator;
            parser.translate(translator);
            outcome.translated = translator.calls;
        },
        kSmallStack);
    EXPECT_TRUE(started.ok()) << started.message;
    EXPECT_TRUE(thread.join().ok());
    return outcome;
}

std::string repeated(const std::string& piece, int32_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (int32_t i = 0; i < count; ++i) out += piece;
    return out;
}

TEST(MarkupNesting, QuoteMarkers) {
    // Each quote takes its marker and the character after it.
    Outcome outcome = onSmallStack(std::string(100000, '>'), true);
    EXPECT_EQ(outcome.result.status, 0);
    EXPECT_EQ(outcome.nesting, MarkupParser::kMaxNesting);
    EXPECT_EQ(outcome.innermost, std::string(100000 - 2 * MarkupParser::kMaxNesting, '>'));
    EXPECT_EQ(outcome.translated, MarkupParser::kMaxNesting + 1);
}

TEST(MarkupNesting, ListLevels) {
    for (const char* item : {"- x", "* x"}) {
        SCOPED_TRACE(item);
        const int32_t levels = item[0] == '-' ? 10000 : 1000;
        std::string text;
        for (int32_t i = 0; i < levels; ++i) text += std::string(i, '\t') + item + "\n";
        Outcome outcome = onSmallStack(text, false);
        EXPECT_EQ(outcome.result.status, 0);
        EXPECT_EQ(outcome.nesting, MarkupParser::kMaxNesting);
        if (item[0] == '-') {
            // The lines below the deepest list are one plain text, markers and all.
            std::string rest = repeated(std::string(item) + " ", levels - MarkupParser::kMaxNesting);
            rest.pop_back();
            EXPECT_EQ(outcome.innermost, rest);
        }
    }
}

// Quotes and lists count together.
TEST(MarkupNesting, ListsInsideAQuote) {
    std::string text;
    for (int32_t i = 0; i < 100; ++i) text += "> " + std::string(2 * i, ' ') + "- x\n";
    Outcome outcome = onSmallStack(text, true);
    EXPECT_EQ(outcome.result.status, 0);
    EXPECT_EQ(outcome.nesting, MarkupParser::kMaxNesting);
    std::string rest = repeated("- x ", 100 - (MarkupParser::kMaxNesting - 1));
    rest.pop_back();
    EXPECT_EQ(outcome.innermost, rest);
}

// Emphasis cannot nest deeply: a run closes at the first marker that can close it.
TEST(MarkupNesting, EmphasisMarkers) {
    const std::string texts[] = {
        std::string(1000, '*') + "x" + std::string(1000, '*'),
        repeated("*a ", 1000) + repeated(" a*", 1000),
        repeated("**_", 500) + "x" + repeated("_**", 500),
        repeated("\\*", 1000) + "x",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 12));
        Outcome outcome = onSmallStack(text, false);
        EXPECT_LE(outcome.depth, 6);
    }
}

}  // namespace
