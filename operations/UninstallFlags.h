// The Log attribute of a file (and of an environment variable): what the installation records
// of it for later. Bits of the result, as InstallFileDesc keeps them: 1 (Uninstall) an
// action-log line, so the uninstallation removes it; 2 (Cleanup) a line of the shared cleanup
// log.
#pragma once

#include <cstdint>

// A null or empty text gives 1. Otherwise the items between ";" (empty ones passed over) are
// compared without regard to case: "Uninstall" adds 1, "Cleanup" adds 2, "None" gives 0 at once
// and ends the list, any other word adds nothing.
int32_t parseUninstallFlags(const char* text);
