// The control variables: installer variables whose names the install description chooses and
// into which the engine writes what it found out (earlier installations, errors, the result of a
// dialog's check). The engine keeps one name per control variable, in this order.
#pragma once

#include <cstdint>

enum ControlVariable : int32_t {
    kControlPreviousInstallation,
    kControlLegacyInstallation,
    kControlShouldUninstall,
    kControlCustomizeSettings,
    kControlProgressDetails,
    kControlInstallError,
    kControlUninstallError,
    kControlDlgCondition,
    kControlExternalLegacyInstallation,
    kControlInstallationsCount,
    kControlCleanupLogFile,
    kControlVariableCount
};

// Room of one control variable's name.
constexpr int32_t kControlVariableNameSize = 200;
