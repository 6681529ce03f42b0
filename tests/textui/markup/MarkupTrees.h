// How the markup tests read a tree: as one line of text, each node its kind's name, its text in
// quotes and its children in brackets, so DOC[UNLI[LI[PLN "a"]]] is a list of one item "a".
#pragma once

#include <cstdint>
#include <string>

#include "support/strings/StringBuilder.h"
#include "textui/markup/MarkupNode.h"
#include "textui/markup/MarkupParser.h"

namespace markup_test {

// The kind's name without the blanks that pad it to four characters.
inline std::string kindName(int32_t kind) {
    std::string name = markupKindName(kind);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

inline std::string shape(const MarkupNode* node) {
    if (node == nullptr) return "(none)";
    std::string out = kindName(node->kind);
    if (node->text.c_str() != nullptr && node->text.c_str()[0] != '\0') out += " \"" + std::string(node->text.c_str()) + "\"";
    if (node->childCount() > 0) {
        out += "[";
        for (int32_t i = 0; i < node->childCount(); ++i) out += (i > 0 ? ", " : "") + shape(node->child(i));
        out += "]";
    }
    return out;
}

// The most quotes and lists on one path from the node down.
inline int32_t nesting(const MarkupNode* node) {
    int32_t deepest = 0;
    for (int32_t i = 0; i < node->childCount(); ++i) {
        int32_t below = nesting(node->child(i));
        if (below > deepest) deepest = below;
    }
    bool nests = node->kind == MarkupKind::Quote || MarkupKind::isList(node->kind);
    return deepest + (nests ? 1 : 0);
}

struct Parsed {
    MarkupResult result;
    std::string tree;
};

inline MarkupOptions withFlags(uint8_t flags) {
    MarkupOptions options;
    options.flags = flags;
    return options;
}

// The parser's debug dump of the text.
inline std::string debugDump(const char* text, uint8_t flags = 0) {
    StringBuilder dump(1024, 2.0f);
    MarkupOptions options;
    options.flags = flags;
    options.debugOutput = &dump;
    MarkupParser parser(options);
    MarkupResult result;
    parser.parse(result, text);
    return dump.c_str() != nullptr ? dump.c_str() : "";
}

inline Parsed parseText(const char* text, const MarkupOptions& options = MarkupOptions()) {
    MarkupParser parser(options);
    Parsed parsed;
    parser.parse(parsed.result, text);
    parsed.tree = shape(parser.root());
    return parsed;
}

}  // namespace markup_test
