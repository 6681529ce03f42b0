// The table's own queries: which record a name finds, and which variables may be written out.
#include <cstring>

#include "model/Installer.h"
#include "support/strings/CString.h"

namespace {

using IndexKey = char[InstallVariable::kNameSize];

// The name as the index keeps it: its ASCII letters in lower case, as the table compares names.
// False for a name of 1024 characters or more, which no record's name (at most 1023) matches.
bool indexKeyOf(const char* name, IndexKey& key) {
    size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i + 1 >= sizeof key) return false;
        const char c = name[i];
        key[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    key[i] = '\0';
    return true;
}

}  // namespace

int32_t Installer::findVariable(const char* name) const {
    if (name == nullptr) return -1;
    VariablesGuard guard(variablesMutex_);
    if (variableIndexIncomplete_) {
        // Backwards, so that of several records of one name the one made last answers.
        for (int32_t i = variables_.count() - 1; i >= 0; --i) {
            if (equalsIgnoringCaseN(variables_[i].name, name, InstallVariable::kNameSize)) return i;
        }
        return -1;
    }
    IndexKey key;
    if (!indexKeyOf(name, key)) return -1;
    const uint32_t at = variableIndex_.find(key);
    return at != variableIndex_.capacity() ? variableIndex_.entryAt(at).value() : -1;
}

InstallVariable* Installer::appendVariable(const char* name) {
    VariablesGuard guard(variablesMutex_);
    if (!variables_.setCount(variables_.count() + 1)) return nullptr;
    const int32_t index = variables_.count() - 1;
    InstallVariable& variable = variables_[index];
    variable.flags = 0;
    variable.name.assign(name);
    variable.value.assign(nullptr);
    variable.expression.assign(nullptr);
    variable.defaultValue.assign(nullptr);
    IndexKey key;
    if (!indexKeyOf(variable.name, key)) return &variable;
    // The record made last of a name is the one the name finds.
    const uint32_t at = variableIndex_.find(key);
    if (at != variableIndex_.capacity()) {
        variableIndex_.entryAt(at).value() = index;
    } else if (!variableIndex_.insert(key, index).valid()) {
        variableIndexIncomplete_ = true;
    }
    return &variable;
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
    VariablesGuard guard(variablesMutex_);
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
