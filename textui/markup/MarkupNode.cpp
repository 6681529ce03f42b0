#include "textui/markup/MarkupNode.h"

#include <new>

namespace {

const char* const kKindNames[MarkupKind::Count] = {
    "NONE", "BLNK", "DOC ", "PLN ", "PAR ", "BOLD", "ITAL", "UNLI", "OLNU", "OLAL",
    " LI ", " H1 ", " H2 ", " H3 ", " H4 ", " H5 ", " H6 ", "BLKQ", "CMPS",
};

}  // namespace

const char* markupKindName(int32_t kind) {
    if (kind < 0 || kind >= MarkupKind::Count) return kKindNames[MarkupKind::None];
    return kKindNames[kind];
}

MarkupNode::~MarkupNode() {
    if (children == nullptr) return;
    for (MarkupNode* child : *children) delete child;
    delete children;
}

MarkupNode* MarkupNode::addChild(int32_t childKind, int32_t childLine) {
    MarkupNode* node = new (std::nothrow) MarkupNode(childKind, childLine);
    if (node == nullptr || !adoptChild(node)) return nullptr;
    return node;
}

bool MarkupNode::adoptChild(MarkupNode* child) {
    if (children == nullptr) {
        children = new (std::nothrow) GrowableArray<MarkupNode*>(kChildStep);
        if (children == nullptr) {
            delete child;
            return false;
        }
    }
    // Past the first step the array doubles, so that a node of many children (a text of many
    // paragraphs, a run of many emphases) is built in linear time.
    const int32_t count = children->count();
    if (count == children->capacity() && count >= kChildStep) children->setStep(count);
    if (!children->append(child)) {
        delete child;
        return false;
    }
    return true;
}
