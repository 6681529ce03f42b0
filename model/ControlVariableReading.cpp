// The names of the control variables, read from the description's InstallerControlVariables.
#include "model/Installer.h"
#include "support/strings/CString.h"

namespace {

// When a missing tag is reported: always, only when an element of that name exists anywhere,
// or only when that path exists.
enum class MissingReport { kAlways, kWhenElement, kWhenPath };

// The subject belongs to the report kind: an element name for kWhenElement, a path for kWhenPath,
// and null for kAlways, which looks nothing up.
struct ControlVariableRow {
    ControlVariable variable;
    const char* tag;
    MissingReport report;
    const char* subject;
};

// In the order the description's warnings come in.
constexpr ControlVariableRow kRows[] = {
    {kControlPreviousInstallation, "PreviousInstallation", MissingReport::kAlways, nullptr},
    {kControlLegacyInstallation, "LegacyInstallation", MissingReport::kWhenPath,
     "/OstraGroupInstallation/ProductDesc/LegacyApplication"},
    {kControlShouldUninstall, "ShouldUninstall", MissingReport::kAlways, nullptr},
    {kControlCustomizeSettings, "CustomizeSettings", MissingReport::kAlways, nullptr},
    {kControlProgressDetails, "ProgressDetails", MissingReport::kAlways, nullptr},
    {kControlInstallError, "InstallError", MissingReport::kAlways, nullptr},
    {kControlUninstallError, "UninstallError", MissingReport::kAlways, nullptr},
    {kControlDlgCondition, "DlgCondition", MissingReport::kAlways, nullptr},
    {kControlExternalLegacyInstallation, "ExternalLegacyInstallation", MissingReport::kWhenPath,
     "/OstraGroupInstallation/ProductDesc/ExternalLegacyApplication"},
    {kControlInstallationsCount, "InstallationsCount", MissingReport::kWhenElement, "InstallationCleanup"},
    {kControlCleanupLogFile, "CleanupLogFile", MissingReport::kWhenElement, "InstallationCleanup"},
};
// Only the number of rows is checked. Each row names its own slot, so the order here is free, but
// a variable listed twice in place of another would still pass.
static_assert(sizeof kRows / sizeof kRows[0] == kControlVariableCount, "one row per control variable");

}  // namespace

// Clears every name first, so a variable the description leaves out reads as empty and keeps
// nothing from an earlier reading. Returns 1 when the whole element is absent and 0 otherwise,
// even if single tags were missing and warned about.
int32_t Installer::readControlVariables() {
    for (auto& name : controlVariableNames_) name[0] = '\0';
    const int32_t element = description_.FindTag("InstallerControlVariables", -1);
    if (element < 0) return 1;
    for (const ControlVariableRow& row : kRows) {
        char* name = controlVariableNames_[row.variable];
        const PXMLTag* tag = description_.GetTag(description_.FindChild(element, row.tag, -1));
        if (tag != nullptr) {
            if (tag->text != nullptr && tag->text[0] != '\0') {
                copyBounded(name, tag->text, kControlVariableNameSize);
            } else if (debugLog_ != nullptr) {
                debugLog_->Printf(
                    "WARNING: Missing tag data for variable specifier in the installation template. (tag %s)", row.tag);
            }
            // A tag that is present but empty has had its own warning, so the missing-tag report
            // below is skipped.
            continue;
        }
        // With no InstallationCleanup element in the description, for example, a missing
        // CleanupLogFile passes without a warning.
        bool report = true;
        if (row.report == MissingReport::kWhenElement) report = description_.FindTag(row.subject, -1) >= 0;
        if (row.report == MissingReport::kWhenPath) report = description_.FindPath(row.subject, -1, nullptr) >= 0;
        if (report && debugLog_ != nullptr) {
            debugLog_->Printf("WARNING: Missing control variable specifier in the installation template. (tag %s)",
                              row.tag);
        }
    }
    return 0;
}

// The result points into the installer's own array, so a later reading changes the text behind it.
// An index outside 0 to 10 gives the empty text, not null.
const char* Installer::controlVariableName(ControlVariable variable) const {
    if (variable < 0 || variable >= kControlVariableCount) return "";
    return controlVariableNames_[variable];
}
