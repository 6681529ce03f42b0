// What the back end tells the engine about the machine: the list of installed programs, the
// system folders, running programs, registry values and other installations' action logs.
#include "operations/windows/Wini.h"

#include "operations/windows/SystemDirsCollection.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/registry/WinRegistry.h"

namespace {

// The key below HKEY_LOCAL_MACHINE whose subkeys are the list of installed programs.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The room of the product's full name when it stands for a null name.
constexpr int32_t kFullNameSize = 512;

int32_t registryViewFlags(int32_t flags) {
    return TUtils::RegistryKey::kOpenRead | ((flags & 1) != 0 ? TUtils::RegistryKey::kOpen32BitView : 0);
}

}  // namespace

bool Wini::hasUninstallEntry(const char* name, int32_t flags) {
    char fullName[kFullNameSize];
    if (name == nullptr) {
        if (GetFullName(fullName, sizeof fullName) != 0) return false;
        name = fullName;
    }
    const TUtils::RegistryKey machine(host::RegRoot::LocalMachine);
    TUtils::RegistryKey uninstall;
    ScopedErrorChain error;
    uninstall.open(error.out(), machine, kUninstallKey, registryViewFlags(flags));
    if (error) return false;
    TUtils::RegistryKey entry;
    entry.open(error.out(), uninstall, name, registryViewFlags(flags));
    return !error;
}

void Wini::getSystemDirectory(ErrorChain** error, const char* name, String* path) {
    SystemDirsCollection::instance().getDirectory(error, name, path, 0);
}

// Not wired yet: the searches of the uninstall entries, the process list, the registry reads,
// the action-log values, the help URL's open verb and the cleanup log's path.
int32_t Wini::findApplicationsByPublisher(GrowableArray<String>*, const char*, const char*, int32_t) {
    reportUnavailable("Wini::findApplicationsByPublisher");
    return 0;
}

int32_t Wini::countInstalledApplications() {
    reportUnavailable("Wini::countInstalledApplications");
    return 0;
}

int32_t Wini::getActionLogPath(const char* name, char* buffer, int32_t) {
    if (name == nullptr || buffer == nullptr) return 4096;
    reportUnavailable("Wini::getActionLogPath");
    return 0;
}

bool Wini::isAppRunning(const char*, const char*) {
    reportUnavailable("Wini::isAppRunning");
    return false;
}

int32_t Wini::OpenHelpURL(InstallerUI*) {
    reportUnavailable("Wini::OpenHelpURL");
    return 0;
}

int32_t Wini::readWinRegValue(const char*, const char*, const char*, char*, int32_t, int32_t) {
    reportUnavailable("Wini::readWinRegValue");
    return -1;
}

int32_t Wini::readWinRegValueWildcard(const char*, const char*, const char*, char*, int32_t, const char*, char,
                                      int32_t) {
    reportUnavailable("Wini::readWinRegValueWildcard");
    return -1;
}

void Wini::getWinRegStrMatch(ErrorChain** error, String*, const char*, const char*, const char*, const char*,
                             const char*, const char*) {
    reportUnavailable(error, "Wini::getWinRegStrMatch");
}

bool Wini::readLogVariable(const char*, const char*, char*, int32_t) {
    reportUnavailable("Wini::readLogVariable");
    return false;
}

String Wini::getCleanupLogPath() {
    reportUnavailable("Wini::getCleanupLogPath");
    return String("");
}
