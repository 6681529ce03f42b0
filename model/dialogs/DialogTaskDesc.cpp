/*
 * Copies a task's texts into the record's own arrays, so that the task holds no pointer into the
 * strings it was read from; names are cut at 200 bytes, the others at 512.
 */
#include "model/dialogs/DialogTaskDesc.h"

#include "support/strings/CString.h"

void DialogTaskDesc::set(const char* newName, const char* newCurrentLabel, const char* newFinishLabel,
                         const char* newUnreachedLabel, const char* newShowCondition, const char* newEnableCondition) {
    copyBounded(name, newName, kNameSize);
    copyBounded(currentLabel, newCurrentLabel, kTextSize);
    copyBounded(finishLabel, newFinishLabel, kTextSize);
    copyBounded(unreachedLabel, newUnreachedLabel, kTextSize);
    copyBounded(showCondition, newShowCondition, kTextSize);
    copyBounded(enableCondition, newEnableCondition, kTextSize);
}
