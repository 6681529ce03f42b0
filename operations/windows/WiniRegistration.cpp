// The product's entry in the system's list of installed programs (registerApplication), which
// carries the command that removes it, and the deletion of an entry (unregisterApplication).
#include <cstring>
#include <string>

#include "host/Registry.h"
#include "operations/windows/UninstallEntries.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"

namespace {

constexpr const char* kRegisterLocation = "Wini::registerApplication";
// The rooms of the command's pieces, and of the product's texts.
constexpr int32_t kRegistrationCommandRoom = 4096;
constexpr int32_t kProductTextRoom = 512;

// The system's text of a failed registry call, or "<Unknown>" when it has none.
std::string systemText(const host::Result& result) {
    const HostErrorText text(result);
    return text.c_str()[0] != '\0' ? text.c_str() : "<Unknown>";
}

}  // namespace

void Wini::registerApplication(ErrorChain** error) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);

    char command[kRegistrationCommandRoom];
    char arguments[kRegistrationCommandRoom];
    if (!getUninstallCommand(command, sizeof command, arguments, sizeof arguments, true)) {
        makeError(error, kRegisterLocation, -1, "Could not obtain uninstall command line");
        return;
    }
    // The program between its quotes.
    if (command[0] == '\0' || std::strcmp(command, "\"\"") == 0) {
        makeError(error, kRegisterLocation, -1, "Empty uninstall command line");
        return;
    }
    // Read into more room than a name may have, so that a name that would be cut is seen whole.
    char fullName[kRegistrationCommandRoom];
    const int32_t named = GetFullName(fullName, sizeof fullName);
    if (named != 0 || fullName[0] == '\0') {
        makeError(error, kRegisterLocation, named != 0 ? named : -1,
                  "Could not obtain the application name (missing information?)");
        return;
    }
    if (std::strlen(fullName) > kLongestUninstallEntryName) {
        makeError(error, kRegisterLocation, -1, "The application name is longer than %zu characters: %.64s...",
                  kLongestUninstallEntryName, fullName);
        return;
    }
    // The uninstall command line puts each of the three texts between double quotes: one that
    // holds a quote would end early, and the rest of it would become other arguments.
    char program[kRegistrationCommandRoom];
    char logFile[kRegistrationCommandRoom];
    (void)GetUninstallCmd(program, sizeof program);
    (void)GetInstallLogFile(logFile, sizeof logFile);
    const struct {
        const char* what;
        const char* text;
    } quoted[] = {{"uninstall command (UninstallCmd)", program},
                  {"action log path (InstallLogFile)", logFile},
                  {"application name", fullName}};
    for (const auto& piece : quoted) {
        if (std::strchr(piece.text, '"') == nullptr) continue;
        makeError(error, kRegisterLocation, -1, "The %s holds a double quote, which the uninstall command cannot carry: %s",
                  piece.what, piece.text);
        return;
    }
    // One that is no path of the machine would be looked for wherever the command is run from,
    // which is not where the installation wrote (it refuses such places).
    for (int32_t i = 0; i < 2; ++i) {
        std::string why;
        if (quoted[i].text[0] == '\0' || isAbsoluteTarget(quoted[i].text, &why)) continue;
        makeError(error, kRegisterLocation, -1, "The %s names no place of this machine: %s", quoted[i].what, why.c_str());
        return;
    }
    char version[kProductTextRoom];
    const int32_t versioned = GetVersion(version, sizeof version);
    if (versioned != 0) {
        makeError(error, kRegisterLocation, versioned, "Could not obtain full application version (missing information?)");
        return;
    }
    char website[kProductTextRoom] = {};
    (void)GetWebsite(website, sizeof website);

    host::RegKey uninstall;
    host::Result r = uninstall.open(host::RegKey(host::RegRoot::LocalMachine), kUninstallKeyPath, host::kKeyCreateSubKey);
    if (!r.ok()) {
        makeError(error, kRegisterLocation, static_cast<int32_t>(r.code), "Failed to open registry key for uninstall: %s",
                  systemText(r).c_str());
        return;
    }
    host::RegKey entry;
    r = entry.create(uninstall, fullName, host::kKeyWrite);
    if (!r.ok()) {
        makeError(error, kRegisterLocation, static_cast<int32_t>(r.code), "Failed to create uninstall registry key (%s): %s",
                  fullName, systemText(r).c_str());
        return;
    }
    const std::string uninstallString = std::string(command) + " " + arguments;
    const struct {
        const char* name;
        const char* text;
    } values[] = {
        {"DisplayIcon", command},   {"DisplayName", fullName}, {"DisplayVersion", version},
        {"HelpLink", website},      {"Publisher", kMakerPublisher}, {"UninstallString", uninstallString.c_str()},
    };
    for (const auto& value : values) {
        if (value.text[0] == '\0') continue;
        r = entry.setValue(value.name, host::kRegSz, host::regStringData(value.text));
        if (r.ok()) continue;
        // Every failed value is reported, the newest first, and the others are still written.
        pushError(error, kRegisterLocation, static_cast<int32_t>(r.code), "Failed to create uninstall registry value (%s): %s",
                  value.name, systemText(r).c_str());
    }
}

bool Wini::unregisterApplication(const char* name) {
    // The empty name would be the list's own key.
    if (name == nullptr || name[0] == '\0') return false;
    host::RegKey uninstall;
    host::Result r = uninstall.open(host::RegKey(host::RegRoot::LocalMachine), kUninstallKeyPath, host::kKeyWrite);
    // An entry that is not there is as good as deleted: a run that never registered, undone.
    if (r.code == host::kErrorFileNotFound) {
        debugLine("There is no uninstall entry of %s to delete", name);
        return true;
    }
    if (!r.ok()) return false;
    // The host, like the system, refuses a key that still has subkeys.
    r = uninstall.deleteSubKey(name);
    if (r.code == host::kErrorFileNotFound) {
        debugLine("There is no uninstall entry of %s to delete", name);
        return true;
    }
    return r.ok();
}
