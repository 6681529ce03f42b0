#include "model/dialogs/ElementStyle.h"

#include "model/KeywordTable.h"

namespace {

constexpr Keyword kHorizontalWords[] = {{"left", kAlignLeft}, {"right", kAlignRight}, {"center", kAlignCenter}};
constexpr Keyword kVerticalWords[] = {{"top", kAlignTop}, {"bottom", kAlignBottom}, {"center", kAlignCenter}};

int32_t alignmentOf(const KeywordTable& table, const char* text, bool centerAllowed) {
    int32_t code = table.codeOf(text, kAlignNone);
    return code == kAlignCenter && !centerAllowed ? kAlignNone : code;
}

}  // namespace

int32_t horizontalAlignmentOf(const char* text, bool centerAllowed) {
    return alignmentOf(KeywordTable(kHorizontalWords), text, centerAllowed);
}

int32_t verticalAlignmentOf(const char* text, bool centerAllowed) {
    return alignmentOf(KeywordTable(kVerticalWords), text, centerAllowed);
}
