#include "model/dialogs/DialogFieldDesc.h"

#include "model/KeywordTable.h"
#include "support/strings/CString.h"

namespace {

constexpr Keyword kTypeWords[] = {
    {"Directory", kFieldDirectory}, {"CheckBox", kFieldCheckBox}, {"RadioButtons", kFieldRadioButtons},
    {"InstallParameter", kFieldInstallParameter}, {"EditBox", kFieldEditBox}, {"Password", kFieldPassword},
    {"DiskSpace", kFieldDiskSpace}, {"TextWithLinks", kFieldTextWithLinks},
};

constexpr Keyword kInstallParameterContents[] = {
    {"RadioButtons", kFieldRadioButtons}, {"Directory", kFieldDirectory}, {"CheckBox", kFieldCheckBox},
    {"Info", kFieldInfo}, {"EditBox", kFieldEditBox},
};

// A String made anew from text; false when a text that is not empty found no room.
bool makeString(String& out, const char* text) {
    String made(text);
    bool complete = text == nullptr || text[0] == '\0' || made.c_str() != nullptr;
    out.moveAssign(made);
    return complete;
}

}  // namespace

int32_t fieldTypeOf(const char* type) { return KeywordTable(kTypeWords).codeOf(type, kFieldNone); }

int32_t installParameterKindOf(const char* content) {
    return KeywordTable(kInstallParameterContents).codeOf(content, kFieldNone);
}

DialogFieldDesc::DialogFieldDesc(const DialogFieldDesc& other) { assign(other); }

DialogFieldDesc& DialogFieldDesc::operator=(const DialogFieldDesc& other) {
    assign(other);
    return *this;
}

bool DialogFieldDesc::set(const char* newLabel, const char* newVariable, const char* newContent,
                          const char* newCondition, const char* newDescription, const char* newEnable,
                          const char* newValidationVariable, const char* newTooltip, const char* newStyleText) {
    copyBounded(label, newLabel, kNameSize);
    copyBounded(variable, newVariable, kNameSize);
    copyBounded(content, newContent, kTextSize);
    copyBounded(condition, newCondition, kTextSize);
    copyBounded(description, newDescription, kTextSize);
    copyBounded(enable, newEnable, kTextSize);
    copyBounded(validationVariable, newValidationVariable, kTextSize);
    bool tooltipMade = makeString(tooltip, newTooltip);
    bool styleMade = makeString(styleText, newStyleText);
    return tooltipMade && styleMade;
}

bool DialogFieldDesc::assign(const DialogFieldDesc& source) {
    if (this == &source) return true;
    type = source.type;
    style = source.style;
    return set(source.label, source.variable, source.content, source.condition, source.description, source.enable,
               source.validationVariable, source.tooltip.c_str(), source.styleText.c_str());
}
