// The tree that the markup parser makes of a text: one node per block, list, item, heading,
// quote or emphasis run. A node owns its text and its children.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

// Node kinds. Blank is a kind of source line only; no node has it.
namespace MarkupKind {
constexpr int32_t None = 0;
constexpr int32_t Blank = 1;
constexpr int32_t Document = 2;
constexpr int32_t Plain = 3;
constexpr int32_t Paragraph = 4;
constexpr int32_t Bold = 5;
constexpr int32_t Italic = 6;
constexpr int32_t BulletList = 7;
constexpr int32_t NumberList = 8;
constexpr int32_t LetterList = 9;
constexpr int32_t Item = 10;
constexpr int32_t Heading1 = 11;  // Heading1 + level - 1, for the levels 1 to 6
constexpr int32_t Heading6 = 16;
constexpr int32_t Quote = 17;
constexpr int32_t Composite = 18;
constexpr int32_t Count = 19;

inline bool isList(int32_t kind) { return kind >= BulletList && kind <= LetterList; }
inline bool isHeading(int32_t kind) { return kind >= Heading1 && kind <= Heading6; }
}  // namespace MarkupKind

// The four-character name of a kind in the parser's debug dump ("PLN ", " H1 ", ...); "NONE"
// for a value that is no kind.
const char* markupKindName(int32_t kind);

struct MarkupNode {
    // Children arrays start with this many slots, and double when they are full.
    static constexpr int32_t kChildStep = 16;

    int32_t kind;
    String text;  // empty for the structural kinds
    // Made with the first child; null for a leaf.
    GrowableArray<MarkupNode*>* children = nullptr;
    // The source line that opened the node; -1 for the root and for the text of a list item.
    int32_t line;

    MarkupNode(int32_t kind, int32_t line) : kind(kind), line(line) {}
    ~MarkupNode();
    MarkupNode(const MarkupNode&) = delete;
    MarkupNode& operator=(const MarkupNode&) = delete;

    bool hasText() const { return text.c_str() != nullptr && text.c_str()[0] != '\0'; }
    int32_t childCount() const { return children != nullptr ? children->count() : 0; }
    MarkupNode* child(int32_t index) const { return (*children)[index]; }

    // Appends a new child and returns it; null when memory runs out.
    MarkupNode* addChild(int32_t childKind, int32_t childLine);
    // Takes the child over; when it cannot be stored (memory ran out) it is deleted and false
    // returned.
    bool adoptChild(MarkupNode* child);
};
