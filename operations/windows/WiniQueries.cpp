// What the back end tells the engine about the machine: the list of installed programs, the
// system folders, registry values and other installations' action logs.
#include "operations/windows/Wini.h"

#include <cstring>

#include "host/OpenDocument.h"
#include "operations/ActionLogVariable.h"
#include "operations/CleanupLogPath.h"
#include "operations/windows/RegistryQueries.h"
#include "operations/windows/SystemDirsCollection.h"
#include "operations/windows/UninstallEntries.h"
#include "operations/windows/WinRegistryOperations.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/registry/WinRegistry.h"

namespace {

constexpr const char* kPublisherValue = "Publisher";
constexpr const char* kMachinePlace = "HKEY_LOCAL_MACHINE";
// The option of an uninstall command that names the action log, as registerApplication writes
// it: -uninstall="<path>".
constexpr const char* kUninstallOption = "-uninstall=\"";

// On 64-bit Windows, 32-bit programs have their uninstall entries in a registry view of their own;
// the flag chooses that view.
int32_t registryOpenFlags(int32_t flags) {
    return TUtils::RegistryKey::kOpenRead |
           ((flags & kUninstallEntry32BitView) != 0 ? TUtils::RegistryKey::kOpen32BitView : 0);
}

}  // namespace

// A null name stands for this installation's own full name. Any failure to open either key, not
// just a missing one, reads as no entry.
bool Wini::hasUninstallEntry(const char* name, int32_t flags) {
    char fullName[kFullNameSize];
    if (name == nullptr) {
        if (GetFullName(fullName, sizeof fullName) != 0) return false;
        name = fullName;
    }
    const TUtils::RegistryKey machine(host::RegRoot::LocalMachine);
    TUtils::RegistryKey uninstall;
    ScopedErrorChain error;
    uninstall.open(error.out(), machine, kUninstallKeyPath, registryOpenFlags(flags));
    if (error) return false;
    TUtils::RegistryKey entry;
    // Opened with the same view as its parent, so that both lookups look in the same part of the
    // registry.
    entry.open(error.out(), uninstall, name, registryOpenFlags(flags));
    return !error;
}

// Returns how many entries match; out may be null when only the number is wanted. The name filter
// is a case-sensitive part of the name, and a null or empty one lets everything through.
int32_t Wini::findApplicationsByPublisher(GrowableArray<String>* out, const char* nameFilter, const char* publisher,
                                          int32_t flags) {
    if (publisher == nullptr) return 0;
    GrowableArray<String> found(0);
    const int32_t n = findWinRegSubkeysByValue(&found, kMachinePlace, kUninstallKeyPath, kPublisherValue, publisher,
                                               flags & kUninstallEntry32BitView);
    const bool filtered = nameFilter != nullptr && nameFilter[0] != '\0';
    int32_t counted = 0;
    // Bounded by the list as well as by n, because the reported number may be larger than what the
    // list holds.
    for (int32_t i = 0; i < n && i < found.count(); ++i) {
        const char* path = found[i].c_str() != nullptr ? found[i].c_str() : "";
        const char* separator = std::strrchr(path, '\\');
        // The search gives key paths, so "...\Uninstall\Foo" becomes "Foo". The filter is tested
        // on this last part only, or a word from the parent path would match every entry.
        const char* name = separator != nullptr ? separator + 1 : path;
        if (filtered && std::strstr(name, nameFilter) == nullptr) continue;
        ++counted;
        // A list that cannot grow still gets the count right.
        if (out != nullptr) (void)out->append(String(name));
    }
    return counted;
}

int32_t Wini::countInstalledApplications() {
    GrowableArray<String> found(0);
    return findWinRegSubkeysByValue(&found, kMachinePlace, kUninstallKeyPath, kPublisherValue, kMakerPublisher, 0);
}

// The path is never cut to the caller's buffer: the caller would open another file.
int32_t Wini::getActionLogPath(const char* name, char* buffer, int32_t size) {
    // A null name or buffer asks for the room a caller should provide. Otherwise 1 means found and
    // 0 not found, so callers have to compare with 1 and not just test for nonzero.
    if (name == nullptr || buffer == nullptr) return kUninstallStringSize;
    if (size < 1) return 0;
    // Emptied first, so that each later return of 0 leaves an empty string behind.
    buffer[0] = '\0';
    char command[kUninstallStringSize];
    if (!readUninstallString(name, command, sizeof command, 0)) return 0;
    const char* start = std::strstr(command, kUninstallOption);
    if (start == nullptr) return 0;
    // From -uninstall="C:\App\a.log" this leaves start at the C, and the path ends before the next
    // quote. If the closing quote is missing, the rest of the command is taken.
    start += std::strlen(kUninstallOption);
    const char* end = std::strchr(start, '"');
    const size_t length = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
    // The terminator needs a byte too: a path of 12 characters is refused for a size of 12 and
    // accepted for 13.
    if (length >= static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    return 1;
}

// Gives 1 only when the document was opened. A missing address is a warning and a failed start an
// error in the log, and both give 0.
int32_t Wini::OpenHelpURL(InstallerUI*) {
    char url[kHelpUrlSize];
    if (GetInstallHelpURL(url, sizeof url) != 0 || url[0] == '\0') {
        if (debugLog_ != nullptr) debugLog_->PrintLine("WARNING: No help url is specified in the installation!");
        return 0;
    }
    const host::Result opened = host::openDocument(url);
    if (opened.ok()) return 1;
    if (debugLog_ != nullptr) {
        debugLog_->Printf("ERROR: Could not start ShellExecute: (%u) %s", opened.code, opened.message.c_str());
    }
    return 0;
}

int32_t Wini::readWinRegValue(const char* place, const char* keyPath, const char* valueName, char* buffer,
                              int32_t size, int32_t flags) {
    // The leading :: is needed: without it the name would find this member again, and the call
    // would recurse without end. The same holds for the other forwarding methods below that share
    // their function's name.
    return ::readWinRegValue(place, keyPath, valueName, buffer, size, flags);
}

int32_t Wini::readWinRegValueWildcard(const char* place, const char* keyPattern, const char* valueName, char* buffer,
                                      int32_t size, const char* preferredKey, char wildcard, int32_t flags) {
    return ::readWinRegValueWildcard(place, keyPattern, valueName, buffer, size, preferredKey, wildcard, flags);
}

void Wini::getWinRegStrMatch(ErrorChain** error, String* out, const char* place, const char* keyPath,
                             const char* subkeyPattern, const char* valueName, const char* matchValueName,
                             const char* matchValuePattern) {
    WinRegistryOperations::getWinRegStrMatch(error, out, place, keyPath, subkeyPattern, valueName, matchValueName,
                                             matchValuePattern);
}

void Wini::getSystemDirectory(ErrorChain** error, const char* name, String* path) {
    // Goes through the one shared collection, and a failure reaches the caller through error.
    SystemDirsCollection::instance().getDirectory(error, name, path, 0);
}

bool Wini::readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size) {
    return ::readLogVariable(logPath, name, buffer, size);
}

String Wini::getCleanupLogPath() { return ::getCleanupLogPath(); }
