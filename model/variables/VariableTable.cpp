// The table's own queries: which record a name finds, and which variables may be written out.
#include <cstring>

#include "model/Installer.h"
#include "support/strings/CString.h"

int32_t Installer::findVariable(const char* name) const {
    if (name == nullptr) return -1;
    // Backwards, so that of several records of one name the one made last answers.
    for (int32_t i = variables_.count() - 1; i >= 0; --i) {
        if (equalsIgnoringCaseN(variables_[i].name, name, InstallVariable::kNameSize)) return i;
    }
    return -1;
}

namespace {

// An exclusion names its variable exactly, with case; a secret one in any case, as the table
// itself compares names, so a secret never slips out under another spelling of its name.
bool namesVariable(const NameFlagPair& exclusion, const char* name) {
    const char* excluded = exclusion.name.c_str();
    if (excluded == nullptr) return false;
    const bool secret = (exclusion.flags & Installer::kSecret) != 0;
    return secret ? equalsIgnoringCaseN(excluded, name, InstallVariable::kNameSize) : std::strcmp(excluded, name) == 0;
}

}  // namespace

bool Installer::isVariableIncluded(const char* name, int32_t mask) const {
    if (name == nullptr) return false;
    const int32_t index = findVariable(name);
    if (index >= 0 && (variables_[index].flags & InstallVariable::kTemporary) != 0) return false;
    for (const NameFlagPair& exclusion : exclusions_) {
        if ((exclusion.flags & mask) != 0 && namesVariable(exclusion, name)) return false;
    }
    return true;
}

bool Installer::isVariableSecret(const char* name) const {
    if (name == nullptr) return false;
    for (const NameFlagPair& exclusion : exclusions_) {
        if ((exclusion.flags & kSecret) != 0 && namesVariable(exclusion, name)) return true;
    }
    return false;
}
