// The condition of the RunningApps dialog: the dialog may be left only when none of the listed
// programs runs. The running ones are listed in the front end's visible log, which is rewritten
// only when the set of running programs changed since it was last shown.
#pragma once

#include <cstdint>

#include "model/InstallerRecords.h"
#include "model/dialogs/DlgCondition.h"
#include "support/containers/GrowableArray.h"

class RunningAppsCondition : public DlgCondition {
public:
    // 1 when no entry runs (and without an installer or a front end, which cannot tell), else 0.
    int32_t check(Installer* installer, InstallerUI* ui) override;

    GrowableArray<RunningAppEntry> entries{100};
};
