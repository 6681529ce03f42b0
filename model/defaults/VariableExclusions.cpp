// The variables kept out of the action log and the answer file: those of some control
// variables, the fields' validation variables, the description's InstallerExcludeVariables, the
// temporary ones, and every Password field's variable, which is also marked secret.
#include <cstring>

#include "model/Installer.h"
#include "model/KeywordTable.h"
#include "support/strings/CString.h"

namespace {

constexpr Keyword kExcludeFromWords[] = {
    {"all", Installer::kActionLog | Installer::kAnswerFile},
    {"log", Installer::kActionLog},
    {"config", Installer::kAnswerFile},
};
constexpr KeywordTable kExcludeFrom(kExcludeFromWords);

struct ControlExclusion {
    ControlVariable variable;
    int32_t flags;
};

// What the engine writes into these is its own finding of this run, which a repeated
// installation must find out again rather than read back.
constexpr ControlExclusion kControlExclusions[] = {
    {kControlPreviousInstallation, Installer::kAnswerFile},
    {kControlLegacyInstallation, Installer::kAnswerFile},
    {kControlProgressDetails, Installer::kActionLog | Installer::kAnswerFile},
    {kControlInstallError, Installer::kAnswerFile},
    {kControlUninstallError, Installer::kAnswerFile},
    {kControlCustomizeSettings, Installer::kActionLog | Installer::kAnswerFile},
    {kControlDlgCondition, Installer::kActionLog | Installer::kAnswerFile},
    {kControlExternalLegacyInstallation, Installer::kAnswerFile},
    {kControlInstallationsCount, Installer::kActionLog | Installer::kAnswerFile},
};

}  // namespace

void Installer::addExclusion(const char* name, int32_t flags) {
    if (name == nullptr || name[0] == '\0') return;
    NameFlagPair entry;
    entry.name = String(name);
    entry.flags = flags;
    static_cast<void>(exclusions_.append(entry));
}

void Installer::excludeFieldVariables(const DialogDesc& dialog, bool validation) {
    constexpr int32_t kBoth = kActionLog | kAnswerFile;
    for (const DialogFieldDesc& field : dialog.fields) {
        if (validation && field.validationVariable[0] != '\0') {
            addExclusion(field.validationVariable, kBoth);
            static_cast<void>(setVariable(field.validationVariable, "1", "1", 0, nullptr));
        }
        if (field.type != kFieldPassword || field.variable[0] == '\0') continue;
        addExclusion(field.variable, kBoth | kSecret);
        // The embedded installer writes its own action log and answer file under the bare name.
        const char* slash = std::strchr(field.variable, '/');
        if (slash == nullptr || slash == field.variable || slash[1] == '\0') continue;
        String alias;
        alias.assignN(field.variable, static_cast<int32_t>(slash - field.variable));
        const int32_t index = alias.c_str() != nullptr ? findEmbeddedInstaller(alias.c_str()) : -1;
        if (index >= 0) embeddedInstallers_[index]->addExclusion(slash + 1, kBoth | kSecret);
    }
}

void Installer::readExcludeVariables() {
    for (const ControlExclusion& row : kControlExclusions) addExclusion(controlVariableNames_[row.variable], row.flags);

    // A password is kept out wherever its field stands.
    for (const DialogDesc& dialog : dialogs_) {
        excludeFieldVariables(dialog, true);
        const bool withSubDialogs = (dialog.specialFlags & kSpecialHasSubDialogs) != 0;
        for (const DialogDesc& sub : dialog.subDialogs) excludeFieldVariables(sub, withSubDialogs);
    }

    const int32_t element = description_.FindTag("InstallerExcludeVariables", -1);
    if (element >= 0) {
        GrowableArray<int32_t> children;
        static_cast<void>(description_.GetChildren(element, children));
        for (int32_t child : children) {
            const char* excludeFrom = description_.GetAttribute(child, "ExcludeFrom");
            const int32_t flags =
                excludeFrom != nullptr ? kExcludeFrom.listBits(excludeFrom, ';', nullptr) : kActionLog | kAnswerFile;
            addExclusion(description_.GetTag(child)->text, flags);
        }
    }

    VariablesGuard guard(variablesMutex_);
    for (const InstallVariable& variable : variables_) {
        if ((variable.flags & InstallVariable::kTemporary) != 0) addExclusion(variable.name, kActionLog | kAnswerFile);
    }
}
