// The condition of the ExternalUninstall dialog: the dialog may be left only when none of the
// listed products is still in the system's list of installed programs.
#pragma once

#include <cstdint>

#include "model/InstallerRecords.h"
#include "model/dialogs/DlgCondition.h"
#include "support/containers/GrowableArray.h"

class ExternalInstallationCondition : public DlgCondition {
public:
    // 0 when any entry is still installed, else 1; 1 without an installer. The entries are
    // tested without a front end too: the answer does not depend on the screen.
    int32_t check(Installer* installer, InstallerUI* ui) override;

    // The entry names, each with bit 0 of its flags selecting the 32-bit view.
    GrowableArray<NameFlagPair> entries{100};
};
