#include "model/dialogs/DialogButtonDesc.h"

#include "support/strings/CString.h"

void DialogButtonDesc::set(const char* newLabel, const char* newCondition, const char* newEnableCondition,
                           const char* newAction) {
    copyBounded(label, newLabel, kLabelSize);
    copyBounded(condition, newCondition, kConditionSize);
    copyBounded(enableCondition, newEnableCondition, kConditionSize);
    copyBounded(action, newAction, kActionSize);
}
