/*
 * Maps alignment and font weight words to the codes kept in an element's style. Both axes go
 * through one helper, which works because center has the same code in either table.
 */
#include "model/dialogs/ElementStyle.h"

#include <cstring>

#include "model/KeywordTable.h"

namespace {

constexpr Keyword kHorizontalWords[] = {{"left", kAlignLeft}, {"right", kAlignRight}, {"center", kAlignCenter}};
constexpr Keyword kVerticalWords[] = {{"top", kAlignTop}, {"bottom", kAlignBottom}, {"center", kAlignCenter}};

// Center is looked up like the other words and then refused where the element has none: with
// centerAllowed false, "center" gives 0, not 22.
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

int32_t parseFontWeight(const char* text) {
    if (text == nullptr) return kFontWeightNone;
    if (std::strcmp(text, "Normal") == 0) return kFontWeightNormal;
    if (std::strcmp(text, "Light") == 0) return kFontWeightLight;
    if (std::strcmp(text, "Bold") == 0) return kFontWeightBold;
    return kFontWeightNone;
}
