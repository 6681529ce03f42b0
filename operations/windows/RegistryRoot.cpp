/*
 * Turns a root key's name into its handle value by comparing it with the host's own name for each
 * of the four supported roots.
 */
#include "operations/windows/RegistryRoot.h"

#include "host/Registry.h"
#include "support/strings/CString.h"

int64_t getWinRegRoot(const char* place) {
    if (place == nullptr) return kUnknownRegistryPlace;
    for (host::RegRoot root : {host::RegRoot::ClassesRoot, host::RegRoot::CurrentUser, host::RegRoot::LocalMachine,
                               host::RegRoot::Users}) {
        if (equalsIgnoringCase(place, host::regRootName(root))) return static_cast<int64_t>(root);
    }
    return kUnknownRegistryPlace;
}
