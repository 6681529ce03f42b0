/*
 * Turns a markup text into a tree of nodes and replays that tree as calls on a translator. A parse
 * copies the text without carriage returns, has the copy cut into classified lines, may check
 * their UTF-8, builds the blocks under a new root and last resolves emphasis over the finished
 * tree. The lines point into the copy, so both live only for one parse, while the root stays for
 * later walks. Each step merges its problems into one result, and a problem stops the later
 * building steps unless kKeepGoing is set.
 */
#include "textui/markup/MarkupParser.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "support/Memory.h"
#include "support/strings/Utf.h"
#include "textui/markup/OGMTranslator.h"

namespace {

constexpr float kTextGrowthFactor = 1.6f;

// Exhausted memory leaves a text without structure.
MarkupResult noMemory(int32_t line) { return MarkupResult::problem(MarkupResult::kNoStructure, line, 0); }

}  // namespace

MarkupResult MarkupResult::problem(uint8_t status, int32_t line, int32_t column) {
    MarkupResult result;
    result.status = status;
    result.line = line;
    result.column = column;
    return result;
}

void MarkupResult::merge(const MarkupResult& other) {
    status |= other.status;
    if (other.line < 0) return;
    if (line < 0 || other.line < line || (other.line == line && other.column < column)) {
        line = other.line;
        column = other.column;
    }
}

MarkupParser::MarkupParser(const MarkupOptions& options)
    : options_(options), emphasis_(1), builder_(kTextBlockSize, kTextGrowthFactor) {}

MarkupParser::MarkupParser(const MarkupOptions& options, int32_t nesting, int32_t lineOffset)
    : options_(options), emphasis_(0), builder_(kTextBlockSize, kTextGrowthFactor), nesting_(nesting),
      lineOffset_(lineOffset) {
    // The outer parse checks whole lines, those of quotes included, before it builds a block, so
    // the check need not run again. With all four flags set, 15 becomes 6: lettered items and
    // keep-going remain.
    options_.flags &= static_cast<uint8_t>(~(MarkupOptions::kListsKeepParagraph | MarkupOptions::kCheckUtf8));
    options_.blanksPerLevel = 2;
}

MarkupParser::~MarkupParser() { delete root_; }

// The caller must delete the returned tree. Clearing root_ keeps the destructor and the next parse
// from freeing it too.
MarkupNode* MarkupParser::releaseRoot() {
    MarkupNode* root = root_;
    root_ = nullptr;
    return root;
}

// The early returns up to the line classification leave the previous tree in place; it is freed
// only just before the new root is made.
MarkupResult& MarkupParser::parse(MarkupResult& result, const char* text) {
    result = MarkupResult();
    if (text == nullptr) {
        result.status = MarkupResult::kNoText;
        return result;
    }
    if (*text == '\0') {
        result.status = MarkupResult::kEmptyText;
        return result;
    }
    const bool keepGoing = (options_.flags & MarkupOptions::kKeepGoing) != 0;
    size_t length = std::strlen(text);
    // Line indices are 32-bit, and so is every String.
    if (length >= static_cast<size_t>(INT32_MAX)) {
        result.merge(noMemory(lineOffset_));
        return result;
    }
    HeapBlock<char> copy = allocateHeapBlock<char>(length + 1);
    if (copy == nullptr) {
        result.merge(noMemory(lineOffset_));
        return result;
    }
    // Carriage returns go; the rest is copied in runs.
    size_t kept = 0;
    // For "a\r\nb" the runs are "a" and "\nb", so kept ends at 3. A lone return vanishes as well
    // and joins its neighbours. After the last run, from stands one past the terminator, which
    // ends the loop.
    for (const char* from = text; from < text + length;) {
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(text + length - from)));
        const size_t run = static_cast<size_t>((cr != nullptr ? cr : text + length) - from);
        std::memcpy(copy.get() + kept, from, run);
        kept += run;
        from += run + 1;
    }
    copy[kept] = '\0';
    // This overwrites the line feeds of the copy with terminators, so the copy must outlive each
    // use of lines_.
    if (!classifyLines(copy.get(), static_cast<int64_t>(kept))) {
        result.merge(noMemory(lineOffset_));
        return result;
    }

    if (options_.debugOutput != nullptr) dumpLines();
    if ((options_.flags & MarkupOptions::kCheckUtf8) != 0) checkUtf8(result);

    lastLength_ = static_cast<int64_t>(length);
    // The block size is never lowered here: 8192 stays for a short text, and a text of 20000 bytes
    // raises it to 20001.
    builder_.setBlockSize(std::max(builder_.getBlockSize(), lastLength_ + 1));
    delete root_;
    root_ = new (std::nothrow) MarkupNode(MarkupKind::Document, -1);
    if (root_ == nullptr) {
        result.merge(noMemory(lineOffset_));
    } else if (result.status == 0 || keepGoing) {
        // Depth starts at nesting_, so a quote's own parse goes on counting towards kMaxNesting
        // instead of starting afresh.
        result.merge(buildBlocks(root_, 0, lines_.count() - 1, nesting_));
    }
    if (options_.debugOutput != nullptr) {
        options_.debugOutput->append("\n\n============ Topology Tree: ============\n\n");
        dumpTree(root_, 0);
        options_.debugOutput->append("\n\n");
    }
    // A quote's parser has emphasis_ 0 and so leaves markers and escapes in its tree as they are.
    if (root_ != nullptr && (result.status == 0 || keepGoing) && emphasis_ != 0) {
        result.merge(parseEmphasis(root_, -1));
    }
    if (options_.debugOutput != nullptr) {
        options_.debugOutput->append("\n\n============ Finalized Tree: ============\n\n");
        dumpTree(root_, 0);
        options_.debugOutput->append("\n\n");
    }
    // The lines point into the copy, which goes now.
    lines_.clear();
    return result;
}

// The column counts whole sequences from 0, indentation included: a bad byte after one two-byte
// character is at column 1. Lines are visited in order, so stopping at the first bad sequence
// reports the lowest location.
void MarkupParser::checkUtf8(MarkupResult& result) const {
    for (int32_t index = 0; index < lines_.count(); ++index) {
        const char* p = lines_[index].raw;
        if (p == nullptr) continue;
        for (int32_t column = 0; *p != '\0'; ++column) {
            int32_t sequence = utf8SequenceLength(p);
            if (sequence == 0) {
                result.merge(MarkupResult::problem(MarkupResult::kBadUtf8, lineOffset_ + index, column));
                return;
            }
            p += sequence;
        }
    }
}

// The number in parentheses is the last line of the block that would start at this line, with the
// whole text as limit. Needs debugOutput to be set.
void MarkupParser::dumpLines() const {
    StringBuilder& out = *options_.debugOutput;
    const int32_t final = lines_.count() - 1;
    for (int32_t index = 0; index <= final; ++index) {
        const Line& line = lines_[index];
        out.appendFormat("%4d : [%s] (%4d)", index, markupKindName(line.kind), blockEnd(index, final));
        if (line.text[0] != '\0') out.appendChar(' ').append(line.text);
        out.appendChar('\n');
    }
}

void MarkupParser::dumpTree(const MarkupNode* node, int32_t depth) const {
    if (node == nullptr) return;
    StringBuilder& out = *options_.debugOutput;
    for (int32_t i = 0; i < depth; ++i) out.append("|     ");
    out.append("+[").append(markupKindName(node->kind)).appendChar(']');
    if (node->hasText()) out.append(" : ").appendString(node->text);
    out.appendChar('\n');
    for (int32_t i = 0; i < node->childCount(); ++i) dumpTree(node->child(i), depth + 1);
}

void MarkupParser::translate(OGMTranslator& translator) const {
    if (root_ == nullptr) return;
    // The length is that of the source before carriage returns were removed.
    translator.reserve(std::max({kTextBlockSize, builder_.getBlockSize(), lastLength_ + 1}));
    translateNode(root_, translator);
}

// A node's text is sent before its children, between its begin and end calls. A Plain node has no
// such calls and sends just its text and children.
void MarkupParser::translateNode(const MarkupNode* node, OGMTranslator& translator) const {
    const int32_t kind = node->kind;
    // Gives 0 for bulleted, 1 for numbered and 2 for lettered lists; Heading3 gives level 13 - 11
    // + 1 = 3. Both values mean something only after the kind tests below.
    const int32_t listType = kind - MarkupKind::BulletList;
    const int32_t level = kind - MarkupKind::Heading1 + 1;
    switch (kind) {
        case MarkupKind::Document: translator.beginDocument(); break;
        case MarkupKind::Paragraph: translator.beginParagraph(); break;
        case MarkupKind::Bold: translator.beginBold(); break;
        case MarkupKind::Italic: translator.beginItalic(); break;
        case MarkupKind::Item: translator.beginItem(); break;
        case MarkupKind::Quote: translator.beginQuote(); break;
        case MarkupKind::Composite: translator.beginComposite(); break;
        default:
            if (MarkupKind::isList(kind)) translator.beginList(listType);
            if (MarkupKind::isHeading(kind)) translator.beginHeading(level);
            break;
    }
    if (node->hasText()) translator.text(node->text.c_str());
    for (int32_t i = 0; i < node->childCount(); ++i) translateNode(node->child(i), translator);
    // This switch must mirror the one above: a kind handled in only one of them would give the
    // translator unbalanced calls.
    switch (kind) {
        case MarkupKind::Document: translator.endDocument(); break;
        case MarkupKind::Paragraph: translator.endParagraph(); break;
        case MarkupKind::Bold: translator.endBold(); break;
        case MarkupKind::Italic: translator.endItalic(); break;
        case MarkupKind::Item: translator.endItem(); break;
        case MarkupKind::Quote: translator.endQuote(); break;
        case MarkupKind::Composite: translator.endComposite(); break;
        default:
            if (MarkupKind::isList(kind)) translator.endList(listType);
            if (MarkupKind::isHeading(kind)) translator.endHeading(level);
            break;
    }
}
