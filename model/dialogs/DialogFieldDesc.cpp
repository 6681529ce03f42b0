/*
 * Looks up field types and fills or copies a field's texts. Seven texts are bounded and two are
 * Strings; set builds all nine in locals before it moves them into the field, and assign feeds it
 * the source's texts. The copy constructor and operator= go through assign and drop its result.
 */
#include "model/dialogs/DialogFieldDesc.h"

#include <utility>

#include "model/KeywordTable.h"

namespace {

// "Info" is missing here on purpose of the lookup: as a Type word it gives kFieldNone, and only
// the table below knows it.
constexpr Keyword kFieldTypeWords[] = {
    {"Directory", kFieldDirectory}, {"CheckBox", kFieldCheckBox}, {"RadioButtons", kFieldRadioButtons},
    {"InstallParameter", kFieldInstallParameter}, {"EditBox", kFieldEditBox}, {"Password", kFieldPassword},
    {"DiskSpace", kFieldDiskSpace}, {"TextWithLinks", kFieldTextWithLinks},
};

// A narrower set than the Type words: "Password" or "DiskSpace" as content gives kFieldNone.
constexpr Keyword kInstallParameterContents[] = {
    {"RadioButtons", kFieldRadioButtons}, {"Directory", kFieldDirectory}, {"CheckBox", kFieldCheckBox},
    {"Info", kFieldInfo}, {"EditBox", kFieldEditBox},
};

// A String made anew from text; false when a text that is not empty found no room.
bool makeString(String& out, const char* text) {
    String made(text);
    // A null or empty text needs no room and counts as complete; for any other text, a null
    // c_str() is the sign that the allocation failed.
    bool complete = text == nullptr || text[0] == '\0' || made.c_str() != nullptr;
    out.moveAssign(made);
    return complete;
}

}  // namespace

int32_t fieldTypeOf(const char* type) { return KeywordTable(kFieldTypeWords).codeOf(type, kFieldNone); }

// Shares the kFieldNone fallback with fieldTypeOf, so an unknown content and an unknown Type word
// look alike to the caller.
int32_t installParameterKindOf(const char* content) {
    return KeywordTable(kInstallParameterContents).codeOf(content, kFieldNone);
}

// The members have their defaults before assign runs, so a text that finds no room is simply empty
// in the new field.
DialogFieldDesc::DialogFieldDesc(const DialogFieldDesc& other) { assign(other); }

DialogFieldDesc& DialogFieldDesc::operator=(const DialogFieldDesc& other) {
    assign(other);
    return *this;
}

bool DialogFieldDesc::set(const char* newLabel, const char* newVariable, const char* newContent,
                          const char* newCondition, const char* newDescription, const char* newEnable,
                          const char* newValidationVariable, const char* newTooltip, const char* newStyleText) {
    // Every text is copied before any old one goes: each may point into this field.
    BoundedText<kNameSize> madeLabel;
    BoundedText<kNameSize> madeVariable;
    BoundedText<kTextSize> madeContent;
    BoundedText<kTextSize> madeCondition;
    BoundedText<kTextSize> madeDescription;
    BoundedText<kTextSize> madeEnable;
    BoundedText<kTextSize> madeValidationVariable;
    String madeTooltip;
    String madeStyleText;
    // Each call comes before "&& made", so all nine texts are attempted and one failure costs only
    // the text it hit.
    bool made = madeLabel.assign(newLabel);
    made = madeVariable.assign(newVariable) && made;
    made = madeContent.assign(newContent) && made;
    made = madeCondition.assign(newCondition) && made;
    made = madeDescription.assign(newDescription) && made;
    made = madeEnable.assign(newEnable) && made;
    made = madeValidationVariable.assign(newValidationVariable) && made;
    made = makeString(madeTooltip, newTooltip) && made;
    made = makeString(madeStyleText, newStyleText) && made;
    label = std::move(madeLabel);
    variable = std::move(madeVariable);
    content = std::move(madeContent);
    condition = std::move(madeCondition);
    description = std::move(madeDescription);
    enable = std::move(madeEnable);
    validationVariable = std::move(madeValidationVariable);
    // The Strings are replaced only here, after all nine copies exist, because newTooltip or
    // newStyleText may point into the old ones.
    tooltip.moveAssign(madeTooltip);
    styleText.moveAssign(madeStyleText);
    return made;
}

bool DialogFieldDesc::assign(const DialogFieldDesc& source) {
    // Copying a field onto itself would only rebuild the same texts, with the risk of losing one
    // when memory is short.
    if (this == &source) return true;
    // Type and style are taken first and stay taken when set returns false: unlike a dialog's
    // assign, this one can leave the field changed after a failure.
    type = source.type;
    style = source.style;
    return set(source.label, source.variable, source.content, source.condition, source.description, source.enable,
               source.validationVariable, source.tooltip.c_str(), source.styleText.c_str());
}
