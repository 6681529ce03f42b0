/*
 * Asks the installer about each listed entry with that entry's own flags; a single hit turns the
 * answer to 0, and an empty list gives 1.
 */
#include "model/dialogs/ExternalInstallationCondition.h"

#include "model/Installer.h"

int32_t ExternalInstallationCondition::check(Installer* installer, InstallerUI*) {
    if (installer == nullptr) return 1;
    bool anyInstalled = false;
    for (const NameFlagPair& entry : entries) {
        // A null name would ask for this product itself.
        const char* name = entry.name.c_str();
        if (installer->hasUninstallEntry(name != nullptr ? name : "", entry.flags)) anyInstalled = true;
    }
    return anyInstalled ? 0 : 1;
}
