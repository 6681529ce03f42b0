// The parser of the description's markup dialect: headings ("#" to "######"), bulleted,
// numbered and lettered lists that nest by indentation, block quotes (">"), paragraphs, and
// bold and italic emphasis ("**", "__", "*", "_") with backslash escapes. It turns a UTF-8
// text into a tree of MarkupNode records and walks the tree for a translator. It never fails
// hard: what it cannot make sense of is reported in a MarkupResult, and the caller decides
// whether to use the tree.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/StringBuilder.h"
#include "textui/markup/MarkupNode.h"

class OGMTranslator;

struct MarkupOptions {
    // Flag bits.
    static constexpr uint8_t kListsKeepParagraph = 1;  // a list line does not interrupt a paragraph
    static constexpr uint8_t kLetteredItems = 2;       // "a." to "z." start lettered items
    static constexpr uint8_t kKeepGoing = 4;           // build and resolve the tree after a problem
    static constexpr uint8_t kCheckUtf8 = 8;           // every line must be valid UTF-8

    uint8_t flags = 0;
    int32_t blanksPerLevel = 4;  // blanks that make one level of indentation (at least 1 counts)
    char joinCharacter = ' ';    // between the lines of a paragraph or list item
    // When set, the lines and the tree are dumped into it; a quote's own parse dumps its lines
    // and trees there too, before the trees of the text that holds the quote.
    StringBuilder* debugOutput = nullptr;
};

struct MarkupResult {
    // Status bits.
    static constexpr uint8_t kNoText = 1;
    static constexpr uint8_t kEmptyText = 2;
    static constexpr uint8_t kNoStructure = 8;   // a block formed no structure
    static constexpr uint8_t kEmphasis = 16;     // emphasis that cannot be resolved
    static constexpr uint8_t kBadUtf8 = 32;

    uint8_t status = 0;
    // Where the first problem is: the lowest line, and on it the lowest column; -1 for none.
    int32_t line = -1;
    int32_t column = -1;

    // A result of one problem at the location.
    static MarkupResult problem(uint8_t status, int32_t line, int32_t column);
    // ORs the other's status in and takes its location when it lies before this one's.
    void merge(const MarkupResult& other);
};

class MarkupParser {
public:
    // Quotes and lists nest at most this deep; a line that would open a deeper one is plain
    // text of the block that holds it. This bounds the recursion of the parse and of every walk
    // of the tree.
    static constexpr int32_t kMaxNesting = 64;
    // The text builder's smallest block, and so the least a translator is asked to reserve.
    static constexpr int64_t kTextBlockSize = 8192;

    explicit MarkupParser(const MarkupOptions& options);
    ~MarkupParser();
    MarkupParser(const MarkupParser&) = delete;
    MarkupParser& operator=(const MarkupParser&) = delete;

    // Parses a NUL-terminated UTF-8 text into a new tree. A null text gives kNoText and an empty
    // one kEmptyText, and the previous tree stays. Where memory runs out, the block that could
    // not be made is missing and kNoStructure reported. The result is reset first and returned.
    MarkupResult& parse(MarkupResult& result, const char* text);
    // Walks the tree, depth first, as begin, text and end calls of the translator, after
    // asking it to reserve room for the output. Nothing without a tree.
    void translate(OGMTranslator& translator) const;

    // The tree of the last parse that made one; null before.
    const MarkupNode* root() const { return root_; }

private:
    // One source line. Its texts point into the parse's copy of the text, each a suffix of the
    // one before: text is the line without its indentation and marker.
    struct Line {
        const char* raw;   // null for a blank line
        const char* body;  // raw without its indentation
        const char* text;
        int32_t kind;
        int32_t level;
    };

    // A quote's parser: the options of its outer parser less flags 1 and 8, two blanks per
    // level, no emphasis; nesting is that of the quote, and its lines are numbered from the
    // quote's first line in the outer text.
    MarkupParser(const MarkupOptions& options, int32_t nesting, int32_t lineOffset);

    // Splits the copy (CRs already removed) into lines_, in place.
    bool classifyLines(char* text, int64_t length);
    void classifyLine(Line& line, const char* rest) const;
    // The last line of the block that starts at start, looking no further than limit.
    int32_t blockEnd(int32_t start, int32_t limit) const;
    MarkupResult buildBlocks(MarkupNode* parent, int32_t first, int32_t last, int32_t depth);
    MarkupResult buildList(MarkupNode* list, int32_t first, int32_t last, int32_t depth);
    MarkupResult buildQuote(MarkupNode* parent, int32_t first, int32_t last, int32_t depth);
    // Resolves the emphasis of the node's text and then of its children's; a problem is located
    // at the line after the node's (or, for a node without line, the enclosing one's).
    MarkupResult parseEmphasis(MarkupNode* node, int32_t enclosingLine);
    // Makes the list and quote lines of the range plain text, at the nesting limit.
    void flattenLines(int32_t first, int32_t last);
    // The node's text: the first line's text, then the join character and the text (or, for
    // a line that is not plain, the raw line) of each further line that has one.
    String joinBlockText(int32_t first, int32_t last);
    // Gives up the tree without freeing it.
    MarkupNode* releaseRoot();

    void checkUtf8(MarkupResult& result) const;
    void dumpLines() const;
    void dumpTree(const MarkupNode* node, int32_t depth) const;
    void translateNode(const MarkupNode* node, OGMTranslator& translator) const;

    MarkupOptions options_;
    int32_t emphasis_;
    StringBuilder builder_;
    MarkupNode* root_ = nullptr;
    int32_t nesting_ = 0;
    int32_t lineOffset_ = 0;
    int64_t lastLength_ = 0;
    // Only during a parse.
    GrowableArray<Line> lines_;
};
