/*
 * Gives the conditions their shared way of writing to the visible log.
 */
#include "model/dialogs/DlgCondition.h"

#include "model/InstallerUI.h"

DlgCondition::~DlgCondition() = default;

void DlgCondition::report(InstallerUI* ui, const char* text) {
    if (ui == nullptr || text == nullptr) return;
    ui->appendLog(text, true);
}
