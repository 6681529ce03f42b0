/*
 * Turns the words of a trigger's attributes into the codes that the rest of the program tests, and
 * stores its texts. The trigger reader first asks for the kinds and the type, then uses the type
 * to decide whether a missing Value drops the trigger, and only then fills the record.
 */
#include "model/dialogs/DialogTriggerDesc.h"

#include "model/KeywordTable.h"
#include "support/strings/CString.h"

namespace {

constexpr Keyword kEvaluationItems[] = {
    {"Start", kTriggerOnEnter},          {"Set", kTriggerOnEnter},           {"Dynamic", kTriggerOnFieldChange},
    {"End", kTriggerOnLeave},            {"DlgEval", kTriggerOnSpecialDialog}, {"EvalDlg", kTriggerOnSpecialDialog},
    {"Button", kTriggerOnButton},
};

constexpr Keyword kTriggerTypeWords[] = {
    {"VarChange", kTriggerVarChange},
    {"RunActions", kTriggerRunActions},
    {"VarReset", kTriggerVarReset},
    {"VarRecalculation", kTriggerVarRecalculation},
    {"StringReplace", kTriggerStringReplace},
    {"FileCheck", kTriggerFileCheck},
    {"UI", kTriggerUI},
    {"FreeMemory", kTriggerFreeMemory},
    {"DebugExpression", kTriggerDebugExpression},
};

}  // namespace

// Each word adds its bit, so "Start;Button" gives 1 | 16 = 17, while "Start;Set" stays 1 because
// both words share a bit.
int32_t triggerKindsOf(const char* list, GrowableArray<String>* unknown) {
    return KeywordTable(kEvaluationItems).listBits(list, ';', unknown);
}

int32_t triggerTypeOf(const char* type, bool* known) {
    const Keyword* entry = KeywordTable(kTriggerTypeWords).find(type);
    // An absent type and a misspelt one both end as VarChange; only known tells them apart, so
    // that the caller warns about the second alone.
    bool absent = type == nullptr || type[0] == '\0';
    if (known != nullptr) *known = absent || entry != nullptr;
    return entry != nullptr ? entry->code : kTriggerVarChange;
}

bool triggerTypeNeedsValue(int32_t type) {
    switch (type) {
        case kTriggerVarReset:
        case kTriggerVarRecalculation:
        case kTriggerFreeMemory:
        case kTriggerDiskSpace:
            return false;
        default:
            return true;
    }
}

void DialogTriggerDesc::set(const char* newVariable, const char* newValue, const char* newCondition) {
    copyBounded(variable, newVariable, kVariableSize);
    copyBounded(value, newValue, kVariableSize);
    copyBounded(condition, newCondition, kConditionSize);
}
