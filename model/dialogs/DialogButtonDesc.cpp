/*
 * Replaces a button's four texts in one call: new copies are built in locals, then moved over the
 * old texts.
 */
#include "model/dialogs/DialogButtonDesc.h"

#include <utility>

bool DialogButtonDesc::set(const char* newLabel, const char* newCondition, const char* newEnableCondition,
                           const char* newAction) {
    // Every text is copied before any old one goes: each may point into this button.
    BoundedText<kLabelSize> madeLabel;
    BoundedText<kConditionSize> madeCondition;
    BoundedText<kConditionSize> madeEnableCondition;
    BoundedText<kActionSize> madeAction;
    bool made = madeLabel.assign(newLabel);
    // The assign stands left of && so that it runs even after an earlier text failed; swapped, one
    // failure would leave all the later texts empty.
    made = madeCondition.assign(newCondition) && made;
    made = madeEnableCondition.assign(newEnableCondition) && made;
    made = madeAction.assign(newAction) && made;
    label = std::move(madeLabel);
    condition = std::move(madeCondition);
    enableCondition = std::move(madeEnableCondition);
    action = std::move(madeAction);
    return made;
}
