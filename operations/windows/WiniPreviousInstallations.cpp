// The removal of earlier installations before a new version is installed: the legacy products
// that have an uninstall entry, the product's own earlier version (its files backed up first, so
// that a failed installation can put it back) and the installations known only by their action
// logs or removed by hand. Each product is uninstalled inside this process by a back end of its
// own, built from a copy of its action log.
#include <cstdio>
#include <cstring>
#include <string>

#include "model/ControlVariable.h"
#include "model/conditions/ConditionApplies.h"
#include "model/product/DescriptionPaths.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

// Whether the name is one of the ";"-list's items, without regard to case.
bool listed(const char* list, const char* name) {
    // Items are compared whole: "App;Tool" matches "app" but not "Ap".
    GrowableArray<String> items(0);
    (void)splitString(list, ';', items, 0);
    for (const String& item : items) {
        if (item.c_str() != nullptr && equalsIgnoringCase(item.c_str(), name)) return true;
    }
    return false;
}

}  // namespace

// Works in three stages: the LegacyApplication elements, the product's own entry, then the
// recorded previous installations. The results are joined with |=, so one failed removal does not
// keep the next from being tried, and a nonzero total is both returned and noted in the control
// variable for uninstall errors.
int32_t Wini::uninstallLegacyApplications(InstallerUI* ui) {
    // Set ahead of the checks, so it is 1 even when the run turns out to have nothing to remove.
    legacyUninstalled_ = 1;
    const char* shouldUninstall = controlVariableNames_[kControlShouldUninstall];
    if (shouldUninstall[0] == '\0') return 0;
    char value[kPathSize] = {};
    // Only an unknown variable (-1) or a value that parses to 0 ends the method here; a value of
    // "1" goes on.
    if (GetVariable(shouldUninstall, value, sizeof value) == -1 || parseIntAtoi(value) == 0) return 0;

    int32_t result = 0;
    const int32_t productDesc = description_paths::findElement(description_, description_paths::kProductDesc);
    // Without a product description the loop does not run, but the two later stages still do.
    for (int32_t tag = productDesc >= 0 ? description_.FindChild(productDesc, "LegacyApplication", -1) : -1; tag >= 0;
         tag = description_.FindChild(productDesc, "LegacyApplication", tag)) {
        const char* name = description_paths::elementText(description_, tag);
        if (name == nullptr || !hasUninstallEntry(name, 0)) continue;
        // With no log path given, the path is looked up in the uninstall entry, so the entry may
        // be unregistered only after the removal.
        result |= uninstallOtherApplication(ui, name, nullptr, false);
        (void)unregisterApplication(name);
    }

    char fullName[kFullNameSize];
    if (GetFullName(fullName, sizeof fullName) != 0) throw InstallerError("ERROR: Could not obtain Application name");
    // The product's own entry stays: the new version writes it again.
    if (hasUninstallEntry(fullName, 0)) result |= uninstallOtherApplication(ui, fullName, nullptr, true);

    // With 1 application against 2 action logs the list is worked through; with equal counts only
    // a state of 2 leads to it.
    if (previousInstallationState_ == 2 || legacyApplications_ < legacyActionLogs_) {
        for (const PreviousInstallationEntry& entry : previousInstallations_) {
            const char* name = entry.applicationName.c_str() != nullptr ? entry.applicationName.c_str() : "";
            const char* log = entry.actionLogPath.c_str() != nullptr ? entry.actionLogPath.c_str() : "";
            // For a manual entry the actionLogPath field is what RunFiles is given, not a log to
            // uninstall from. Other entries are skipped when their log no longer exists, without
            // touching the result.
            if (entry.manual != 0) {
                debugLine("Manual uninstallation with label: %s", name[0] != '\0' ? name : "<unknown>");
                result |= RunFiles(ui, log);
            } else if (log[0] != '\0' && pathExists(log)) {
                result |= uninstallOtherApplication(ui, name, log, false);
                debugLine("WARNING: Uninstalling previous installation using fallback logic : %s (%s)", name, log);
            }
        }
    }
    if (result != 0) setControlVariable(kControlUninstallError, "1");
    return result;
}

// Prepares the given back end from a copy of the product's action log, then lets it do the
// removal. A null name, an uninstaller of another kind or a refused backup gives -1; trouble with
// the log, its copy or the initialization throws InstallerError; otherwise the result is that of
// uninstall.
int32_t Wini::uninstallApplication(Installer& uninstaller, InstallerUI* ui, const char* applicationName,
                                   const char* actionLogPath, bool backup) {
    if (applicationName == nullptr) return -1;
    Wini* other = dynamic_cast<Wini*>(&uninstaller);
    if (other == nullptr) {
        debugLine("ERROR: The uninstaller of \"%s\" is no back end of this kind", applicationName);
        return -1;
    }
    // Handed over before init, so that the other back end already has this run's log and settings
    // while it initializes.
    other->debugLog_ = debugLog_;
    other->debugLevel_ = debugLevel_;
    other->documentCache_ = documentCache_;
    other->graphical_ = graphical_;
    debugLine("Uninstalling \"%s\"", applicationName);

    char logPath[kPathSize];
    removedActionLogPath(applicationName, actionLogPath, logPath);
    char logCopy[kPathSize];
    if (GetTempFileName(logCopy, sizeof logCopy) != 0) {
        throw InstallerError("ERROR: Unable to obtain temporary file for uninstall log of %s", applicationName);
    }
    // The copy goes on every way out, an exception included, and the uninstaller lets it go first.
    struct LogCopy {
        Wini& uninstaller;
        const char* path;
        ~LogCopy() {
            // Closed before the removal because Windows normally refuses to delete a file that is
            // open, and set to null so that the handle is not closed a second time.
            if (uninstaller.openActionLog_ != nullptr) std::fclose(uninstaller.openActionLog_);
            uninstaller.openActionLog_ = nullptr;
            (void)InstallerFileUtils::removeFile(path);
        }
    } copyGuard{*other, logCopy};
    // The guard already stands, so a copy that fails halfway has its temporary file removed too.
    if (!copyFile(logPath, logCopy)) {
        throw InstallerError("ERROR: Unable to copy temporary log file for uninstallation of %s", applicationName);
    }

    ScopedErrorChain error;
    other->init(error.out(), logCopy, 0, kInitUninstallation);
    if (error) throw InstallerError("ERROR: Unable to initialize uninstaller object");
    other->setMessageList(messageList_);
    other->initUninstall(ui, debugLog_);
    // Comes after both initializations and before the backup and the removal, so that these see
    // the overridden values.
    applyUninstallOverrides(*other, applicationName);

    // A backup needs both this run's kInitBackup flag and the caller's request. On refusal the
    // method returns before uninstall, so the earlier version is not removed.
    if ((initFlags_ & kInitBackup) != 0 && backup) {
        if (!backUpBeforeRemoval(*other, ui, applicationName, logPath, logCopy)) return -1;
    } else {
        debugLine("Skipping creation of uninstall backup file for \"%s\"", applicationName);
    }

    const int32_t result = other->uninstall(ui, nullptr);
    (void)other->cleanupTempFiles();
    return result;
}

// A path given by the caller wins over the one in the uninstall entry. For the lookup only a
// result of 1 counts as found. The array is taken by reference so that sizeof gives kPathSize and
// not the size of a pointer.
void Wini::removedActionLogPath(const char* applicationName, const char* actionLogPath, char (&logPath)[kPathSize]) {
    if (actionLogPath != nullptr) {
        debugLine("WARNING: Running integrated uninstallation with custom install log file: \"%s\"", actionLogPath);
        // A path cut to fit would name another product's log.
        if (std::strlen(actionLogPath) >= sizeof logPath) {
            throw InstallerError("ERROR: Obtaining actionlog filename for \"%s\"", applicationName);
        }
        std::strcpy(logPath, actionLogPath);
    } else if (getActionLogPath(applicationName, logPath, sizeof logPath) != 1) {
        throw InstallerError("ERROR: Obtaining actionlog filename for \"%s\"", applicationName);
    }
}

// Makes the backup through the other back end, then enters its files in this object's lists, which
// revertUninstall consults. False means that the earlier version has to stay; a missing temporary
// file throws instead.
bool Wini::backUpBeforeRemoval(Wini& other, InstallerUI* ui, const char* applicationName, const char* logPath,
                               const char* logCopy) {
    char backupPath[kPathSize];
    char directoriesPath[kPathSize];
    // Into the run's journal, when it has one, so that a run killed after the removal can
    // still put the earlier version back.
    std::string journalBackup;
    std::string journalDirectories;
    // The journal is used only when both of its paths fit with their terminators. Otherwise both
    // files are temporary ones, never one of each.
    const bool intoJournal = previousVersionPaths(journalBackup, journalDirectories) &&
                             journalBackup.size() < sizeof backupPath &&
                             journalDirectories.size() < sizeof directoriesPath;
    if (intoJournal) {
        std::strcpy(backupPath, journalBackup.c_str());
        std::strcpy(directoriesPath, journalDirectories.c_str());
    } else if (GetTempFileName(backupPath, sizeof backupPath) != 0) {
        throw InstallerError("ERROR: Unable to obtain temporary file for files backup");
    }
    // The first file has been obtained by now and has no owner yet, so it is removed before the
    // throw.
    if (!intoJournal && GetTempFileName(directoriesPath, sizeof directoriesPath) != 0) {
        (void)InstallerFileUtils::removeFile(backupPath);
        throw InstallerError("ERROR: Unable to obtain temporary file for dirs backup");
    }
    // Without its backup the earlier version could not be put back if this installation
    // fails: it stays installed.
    auto refuse = [&] {
        (void)InstallerFileUtils::removeFile(backupPath);
        (void)InstallerFileUtils::removeFile(directoriesPath);
        (void)other.cleanupTempFiles();
        reportFailure("ERROR: Not uninstalling \"%s\": its files could not be backed up", applicationName);
        return false;
    };
    // The earlier version is set aside only for a journal backup, and only once its files have
    // been backed up.
    if (!other.backupOldFiles(ui, backupPath, directoriesPath, logCopy) ||
        (intoJournal && !setAsidePreviousVersion(applicationName, logPath, logCopy))) {
        debugLine("ERROR: Failed to create uninstall backup of files");
        return refuse();
    }
    UninstallTempFiles removed;
    char name[kFullNameSize];
    removed.applicationName.assign(other.GetFullName(name, sizeof name) == 0 ? name : applicationName);
    removed.backupPath.assign(backupPath);
    removed.directoriesPath.assign(directoriesPath);
    // Unless the paths are kept here, nothing could find the backup again, so a failed append
    // refuses the removal as well.
    if (!uninstallTempFiles_.append(removed)) return refuse();
    // The copies change owner: one that cannot be listed here is deleted, as it would otherwise be
    // left behind unknown. The other list is cleared afterwards so that the two do not both claim
    // the same files.
    for (const BackupCopy& aside : other.backupCopies_) {
        if (!backupCopies_.append(aside)) (void)InstallerFileUtils::removeFile(aside.copy.c_str());
    }
    other.backupCopies_.clear();
    return true;
}

// Conditions and values are read from this installation, and the results are set in the
// uninstaller. A Condition can stand on the UninstallOverrides element and on each child, and both
// must hold.
void Wini::applyUninstallOverrides(Installer& uninstaller, const char* applicationName) {
    const int32_t installation = description_paths::findElement(description_, description_paths::kInstallation);
    if (installation < 0) return;
    for (int32_t overrides = description_.FindChild(installation, "UninstallOverrides", -1); overrides >= 0;
         overrides = description_.FindChild(installation, "UninstallOverrides", overrides)) {
        if (!conditionApplies(*this, description_.GetAttribute(overrides, "Condition"))) continue;
        GrowableArray<int32_t> children(0);
        (void)description_.GetChildren(overrides, children);
        for (int32_t child : children) {
            if (!conditionApplies(*this, description_.GetAttribute(child, "Condition"))) continue;
            const char* appList = description_.GetAttribute(child, "AppList");
            // An override without an AppList applies to every application.
            if (appList != nullptr && applicationName != nullptr && !listed(appList, applicationName)) continue;
            const PXMLTag* tag = description_.GetTag(child);
            if (!equalsIgnoringCase(tag->name, "Variable")) continue;
            const char* target = description_paths::elementText(description_, child);
            if (target == nullptr) continue;
            const char* from = description_.GetAttribute(child, "From");
            // Text "DIR" with From="OLDDIR" sets the uninstaller's DIR to the value OLDDIR has
            // here; without From, DIR is copied under its own name.
            const char* source = from != nullptr ? from : target;
            char value[kPathSize] = {};
            // For -1 (no such variable) and -2 (a predefined one) there is only a warning, and the
            // uninstaller keeps the value it has.
            const int32_t found = GetVariable(source, value, sizeof value);
            if (found == -1) {
                debugLine("WARNING: Trying to override uninstall variable with nonexisting variable name %s", source);
            } else if (found == -2) {
                debugLine("WARNING: Trying to override uninstall variable with a predefined one %s", source);
            } else {
                (void)uninstaller.SetVariable(target, value);
            }
        }
    }
}
