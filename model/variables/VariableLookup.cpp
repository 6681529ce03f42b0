// Installer::GetVariable: what a name stands for, in the order the lookup tries it.
#include <cstring>

#include "model/Installer.h"
#include "model/variables/SubstringModifier.h"
#include "support/strings/CString.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/process/ProcessEnvironment.h"

// A result of 0 or more is an index in this table, -1 means unknown, -2 a value without a record
// (predefined, environment or existence test) and -3 a variable of an embedded installer. A null
// buffer asks for this result only.
int32_t Installer::GetVariable(const char* name, char* buffer, int32_t size) {
    if (name == nullptr) return -1;
    VariablesGuard guard(variablesMutex_);
    // The modifier begins at the first ":", so the name proper never holds one.
    StringPair parts;
    // These point into name or into parts, so parts has to outlive the block that fills it.
    // "DIR:0:3" gives DIR and the modifier "0:3".
    const char* proper = name;
    const char* modifier = nullptr;
    if (std::strchr(name, ':') != nullptr) {
        splitKeyValue(parts, name, ':');
        proper = parts.first.c_str();
        modifier = parts.second.c_str();
    }
    if (proper == nullptr || *proper == '\0') return -1;

    if (*proper == '?') {
        const char* tested = proper + 1;
        if (*tested == '\0') return -1;
        if (buffer == nullptr || size <= 0) return -2;
        // The answer is in the buffer, not in the result, which is -2 for a missing variable too.
        copyBounded(buffer, variableExists(tested) ? "1" : "0", size);
        return -2;
    }

    const int32_t result = lookUpVariable(proper, buffer, size);
    if (result == -1 || buffer == nullptr || size <= 0 || modifier == nullptr || *modifier == '\0') return result;
    // The cut works on the value as it was copied, so characters that did not fit into the buffer
    // can be neither counted nor found.
    const int32_t faults = applySubstringModifier(buffer, size, modifier);
    if (debugLog_ != nullptr && (faults & kInvalidSubstringStart) != 0)
        debugLog_->Printf("WARNING: Invalid modifier used for substring of a variable: [%s]", name);
    if (debugLog_ != nullptr && (faults & kInvalidSubstringLength) != 0)
        debugLog_->Printf("WARNING: Invalid modifier used for length of a substring of variable: [%s]", name);
    return result;
}

// Environment and table variables count as existing only with a non-empty value, whereas a
// recognized predefined name counts even if its value is empty.
bool Installer::variableExists(const char* name) {
    if (*name == '$') {
        String value;
        return findEnvironmentVariableUtf8(value, name + 1) && value.length() > 0;
    }
    if (getPredefinedVariable(name, nullptr, 0) == -2) return true;
    const int32_t index = findVariable(name);
    return index >= 0 && variables_[index].value[0] != '\0';
}

// The first source that knows the name wins, so a predefined name hides a table record of the same
// name. An undefined environment variable ends the search at once.
int32_t Installer::lookUpVariable(const char* name, char* buffer, int32_t size) {
    if (*name == '$') {
        String value;
        if (!findEnvironmentVariableUtf8(value, name + 1)) {
            if (buffer != nullptr && size > 0) buffer[0] = '\0';
            if (debugLog_ != nullptr)
                debugLog_->Printf("WARNING: Environment variable \"%s\" is not defined!", name + 1);
            return -1;
        }
        copyBounded(buffer, value.c_str(), size);
        return -2;
    }
    if (getPredefinedVariable(name, buffer, size) == -2) return -2;
    if (std::strchr(name, '/') != nullptr) {
        Installer* owner = nullptr;
        // The embedded installer's index is replaced by -3, since callers would otherwise use it
        // on this installer's table.
        if (getEmbeddedVariable(name, buffer, size, &owner) != -1) return -3;
    }
    const int32_t index = findVariable(name);
    if (index >= 0) copyBounded(buffer, variables_[index].value, size);
    return index;
}
