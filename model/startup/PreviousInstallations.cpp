// The searches of the start-up for what is installed already: the product's own earlier
// installation (its uninstall entry, else only its action log), the legacy products it replaces
// (by their entries, their action logs or a removal by hand) and other vendors' products that
// must go first. Their counts and the list of earlier installations are what the removal of
// earlier installations works from later.
#include <cstring>

#include "model/Installer.h"
#include "model/conditions/ConditionApplies.h"
#include "model/product/DescriptionPaths.h"
#include "model/product/ExternalProducts.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/Paths.h"

using namespace description_paths;

namespace {

// The children named name of the element at the path, in document order.
GrowableArray<int32_t> childrenNamed(const PXML& description, const char* path, const char* name) {
    // A description without the parent element gives an empty list, so the callers' loops simply
    // do not run. Otherwise -1 asks for the first match and each later search resumes after the
    // child just found.
    GrowableArray<int32_t> found(0);
    const int32_t parent = findElement(description, path);
    if (parent < 0) return found;
    for (int32_t child = description.FindChild(parent, name, -1); child >= 0;
         child = description.FindChild(parent, name, child)) {
        (void)found.append(child);
    }
    return found;
}

// An action-log path of the description, expanded and normalised: false when it gives nothing,
// does not fit or names no file.
bool existingLogPath(Installer& engine, const char* expression, char (&path)[Installer::kPathSize]) {
    const int32_t needed = engine.ExpandString(expression, path, Installer::kPathSize, 0);
    // Zero or less means the expression gave nothing, and more than kPathSize means the text did
    // not fit. Both are refused before the buffer is read, so a cut-off path is never tested for
    // existence.
    if (needed <= 0 || needed > Installer::kPathSize) return false;
    (void)normalizePathInPlace(path);
    return path[0] != '\0' && pathExists(path);
}

}  // namespace

// Runs first of the two searches and works from the uninstall entries alone: it counts the legacy
// products that have one, then looks for the product's own full name. It returns 1 when that own
// entry exists, 0 when not, and -1 when the search was not made or the full name could not be
// built. Its state and count are what findPreviousInstallations starts from.
int32_t Installer::findLegacyApplications(InstallerUI*, bool uninstallation) {
    // Both early returns come before the resets below, so the state and count of an earlier search
    // survive them.
    if (legacyUninstalled_ != 0) return -1;
    if (uninstallation) return 0;
    // Starting again from zero keeps a repeated search from adding to the counts of the one
    // before.
    previousInstallationState_ = 0;
    legacyApplications_ = 0;
    for (int32_t tag : childrenNamed(description_, kProductDesc, "LegacyApplication")) {
        const char* name = elementText(description_, tag);
        if (name == nullptr || !hasUninstallEntry(name, 0)) continue;
        ++legacyApplications_;
        if (debugLog_ != nullptr) debugLog_->Printf("Found installed legacy app: \"%s\"", name);
    }
    char fullName[kFullNameSize];
    if (GetFullName(fullName, sizeof fullName) != 0) return -1;
    // State 1 stands for an own installation with an uninstall entry. State 2, an action log
    // without such an entry, is set later by findPreviousInstallations.
    if (hasUninstallEntry(fullName, 0)) previousInstallationState_ = 1;
    if (legacyApplications_ > 0) setControlVariable(kControlLegacyInstallation, "1");
    if (previousInstallationState_ == 1) setControlVariable(kControlPreviousInstallation, "1");
    return previousInstallationState_ == 1 ? 1 : 0;
}

// Builds the list of earlier installations from action logs and manual removals. It must run after
// findLegacyApplications, because it reads previousInstallationState_ to decide whether the
// product's own log matters and legacyApplications_ to compare the counts. An uninstallation
// returns before the list is cleared.
int32_t Installer::findPreviousInstallations(bool uninstallation) {
    if (uninstallation) return 0;
    previousInstallations_.clear();
    // With an uninstall entry found (state 1) the product's own log is not looked for and no list
    // entry is added for it here. Only without one can an existing log raise the state to 2.
    if (previousInstallationState_ != 1) {
        const char* expression = textAt(description_, kInstallLogFile);
        char path[kPathSize];
        char fullName[kFullNameSize];
        if (expression == nullptr) {
            if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Installation does not have specified uninstall log file!");
        } else if (existingLogPath(*this, expression, path) && GetFullName(fullName, sizeof fullName) == 0) {
            previousInstallationState_ = 2;
            PreviousInstallationEntry entry;
            entry.applicationName.assign(fullName);
            entry.actionLogPath.assign(path);
            (void)previousInstallations_.append(entry);
            if (debugLog_ != nullptr) {
                debugLog_->Printf("WARNING: Previous installation log detected with no previous installation in "
                                  "registry (%s)",
                                  path);
            }
        }
    }

    // This counter covers both loops below, the legacy action logs that exist and the manual
    // removals whose condition holds.
    legacyActionLogs_ = 0;
    for (int32_t tag : childrenNamed(description_, kUninstall, "LegacyInstallLogFile")) {
        const char* name = description_.GetAttribute(tag, "AppName");
        if (name == nullptr) {
            if (debugLog_ != nullptr) debugLog_->Printf("WARNING: No Application name specified to a legacy application!");
            continue;
        }
        const char* expression = elementText(description_, tag);
        char path[kPathSize];
        // A log that is not on the machine means there is nothing of that product to remove, so it
        // is neither counted nor listed.
        if (expression == nullptr || !existingLogPath(*this, expression, path)) continue;
        ++legacyActionLogs_;
        PreviousInstallationEntry entry;
        entry.applicationName.assign(name);
        entry.actionLogPath.assign(path);
        (void)previousInstallations_.append(entry);
    }
    for (int32_t tag : childrenNamed(description_, kUninstall, "ManualUninstall")) {
        const char* runFilesTag = elementText(description_, tag);
        if (runFilesTag == nullptr || !conditionApplies(*this, description_.GetAttribute(tag, "Condition"))) continue;
        ++legacyActionLogs_;
        PreviousInstallationEntry entry;
        const char* label = description_.GetAttribute(tag, "AppName");
        entry.applicationName.assign(label != nullptr ? label : "");
        // For a manual removal this field carries the element's text instead of an expanded log
        // path, and no file is checked. The manual mark set below is what tells the two kinds of
        // entry apart.
        entry.actionLogPath.assign(runFilesTag);
        entry.manual = 1;
        (void)previousInstallations_.append(entry);
    }
    // The comparison only warns and changes nothing. With one legacy product found by its entry,
    // one existing log and one applicable manual removal, the counts are 2 and 1 and the warning
    // is written.
    if (legacyActionLogs_ > legacyApplications_ && debugLog_ != nullptr) {
        debugLog_->Printf("WARNING: Count of legacy installation log files is more than detected from registry (%d > %d)",
                          legacyActionLogs_, legacyApplications_);
    }
    // The result is 1 only for an own installation known by its log alone. State 1 also gives 0
    // here, so a caller that needs to know of any earlier installation must read
    // previousInstallationState_.
    return previousInstallationState_ == 2 ? 1 : 0;
}

// Counts other products that must go first and returns the count. The Details attribute decides
// how each name is searched: as part of a name, optionally narrowed by publisher, or as one exact
// uninstall entry.
int32_t Installer::findExternalLegacyApplications() {
    externalLegacyApplications_ = 0;
    for (int32_t tag : childrenNamed(description_, kProductDesc, "ExternalLegacyApplication")) {
        const char* name = elementText(description_, tag);
        if (name == nullptr) continue;
        const external_products::Search search = external_products::searchOf(description_.GetAttribute(tag, "Details"));
        // A substring search can add several to the count for a single element, while an exact
        // name adds at most one.
        if (search.bySubstring) {
            externalLegacyApplications_ +=
                findApplicationsByPublisher(nullptr, name, description_.GetAttribute(tag, "Publisher"), search.flags);
        } else if (hasUninstallEntry(name, search.flags)) {
            ++externalLegacyApplications_;
        }
    }
    if (externalLegacyApplications_ > 0) {
        // The control variable is optional in the description. When it has no name, the finding
        // goes to the log alone and the count is still returned.
        if (controlVariableName(kControlExternalLegacyInstallation)[0] != '\0') {
            setControlVariable(kControlExternalLegacyInstallation, "1");
            if (debugLog_ != nullptr)
                debugLog_->Printf("Found %d external legacy installations.", externalLegacyApplications_);
        } else if (debugLog_ != nullptr) {
            debugLog_->Printf("WARNING: External legacy installation variable is not specified and installations were "
                              "found!");
        }
    }
    return externalLegacyApplications_;
}
