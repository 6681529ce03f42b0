// The back-end operations that change the machine, which this build does not have yet. Each one
// says so (reportUnavailable) and gives its failure result, so a description that needs one
// stops with a message instead of seeming to succeed.
#include "operations/windows/Wini.h"

#include "model/ControlVariable.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/NumberText.h"

int32_t Wini::uninstallApplication(Installer&, InstallerUI*, const char*, const char*, bool) {
    reportUnavailable("Wini::uninstallApplication");
    return -1;
}

int32_t Wini::uninstallLegacyApplications(InstallerUI*) {
    legacyUninstalled_ = 1;
    const char* name = controlVariableNames_[kControlShouldUninstall];
    if (name[0] == '\0') return 0;
    char value[kPathSize] = {};
    (void)GetVariable(name, value, sizeof value);
    if (parseIntAtoi(value) == 0) return 0;
    throwUnavailable("Wini::uninstallLegacyApplications");
}

int32_t Wini::revertUninstall(InstallerUI*) {
    if (uninstallTempFiles_.count() == 0 && backupCopies_.count() == 0) return 0;
    reportUnavailable("Wini::revertUninstall");
    return 1;
}
