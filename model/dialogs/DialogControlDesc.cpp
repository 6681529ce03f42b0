/*
 * Maps tag names to control types and manages the texts of a control. Three texts are bounded,
 * while the control's own text is a heap block of any length that the object owns and frees. Copy
 * construction and assignment go through assign, which hands the source's texts to set, the one
 * place where the block is replaced.
 */
#include "model/dialogs/DialogControlDesc.h"

#include <cstring>
#include <utility>

#include "model/KeywordTable.h"
#include "support/Memory.h"
#include "support/containers/Ownership.h"

namespace {

constexpr Keyword kControlNames[] = {
    {"Text", kControlText},
    {"Image", kControlImage},
    {"HLine", kControlHLine},
    {"RichEditText", kControlRichEditText},
    {"Progress", kControlProgress},
    {"List", kControlList},
    {"TaskLB", kControlTaskLB},
    {"Border", kControlBorder},
    {"SlideShow", kControlSlideShow},
    {"HtmlEditText", kControlHtmlEditText},
    {"PlainEditText", kControlPlainEditText},
};

// A heap copy of text with every backslash-n pair turned into CR LF, which takes the same two
// bytes, so the copy is exactly as long as the text.
char* copyWithLineBreaks(const char* text) {
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(heapAllocate(length + 1));
    if (copy == nullptr) return nullptr;
    for (size_t i = 0; i < length; ++i) {
        // Looking one character ahead stays within the text: at the last character it reads the
        // terminator. The four characters a, backslash, n, b become a, CR, LF, b.
        if (text[i] == '\\' && text[i + 1] == 'n') {
            copy[i] = '\r';
            // The extra step skips the "n", which has been consumed with its backslash.
            copy[++i] = '\n';
        } else {
            copy[i] = text[i];
        }
    }
    copy[length] = '\0';
    return copy;
}

}  // namespace

int32_t controlTypeOf(const char* tagName) { return KeywordTable(kControlNames).codeOf(tagName, 0); }

// Relies on text_ starting out null, since set frees the old text before storing the new one.
DialogControlDesc::DialogControlDesc(const DialogControlDesc& other) { assign(other); }

DialogControlDesc& DialogControlDesc::operator=(const DialogControlDesc& other) {
    assign(other);
    return *this;
}

bool DialogControlDesc::assign(const DialogControlDesc& source) {
    if (this == &source) return true;
    // Type and style are taken before the texts, so they are the source's even when set returns
    // false.
    type = source.type;
    style = source.style;
    return set(source.name, source.condition, source.details, source.text_);
}

DialogControlDesc::~DialogControlDesc() { freeAndNull(text_); }

bool DialogControlDesc::set(const char* newName, const char* newCondition, const char* newDetails,
                            const char* newText) {
    // Every text is copied before any old one goes: each may point into this control.
    BoundedText<kNameSize> madeName;
    BoundedText<kTextSize> madeCondition;
    BoundedText<kTextSize> madeDetails;
    bool made = madeName.assign(newName);
    made = madeCondition.assign(newCondition) && made;
    made = madeDetails.assign(newDetails) && made;
    // Copying a text that already went through here changes nothing, as its backslash-n pairs are
    // gone.
    char* copy = newText != nullptr ? copyWithLineBreaks(newText) : nullptr;
    // A null text is no failure; only a copy that found no memory is.
    made = (newText == nullptr || copy != nullptr) && made;
    name = std::move(madeName);
    condition = std::move(madeCondition);
    details = std::move(madeDetails);
    freeAndNull(text_);
    text_ = copy;
    return made;
}
