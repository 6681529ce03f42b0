// Setting, assigning and resetting variables, and reading their defaults.
#include <cstring>

#include "model/Installer.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/strings/TextEditing.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/process/ProcessEnvironment.h"

namespace {

// Works directly in the strings' own storage; a text that has no storage is skipped.
void collapseTexts(InstallVariable& variable) {
    for (char* text : {variable.defaultValue.edit(), variable.value.edit(), variable.expression.edit()}) {
        if (text != nullptr) collapseDoubleSeparators(text);
    }
}

}  // namespace

// Creates or changes a variable here, in an embedded installer or in the environment. A null
// value, expression or default leaves that part of an existing record alone; in a new record a
// null value takes the default. The result 0 means a table record was written. The environment
// form returns -1 even though it has been carried out.
int32_t Installer::setVariable(const char* name, const char* value, const char* expression, int32_t flags,
                               const char* defaultValue) {
    if (isEmptyText(name)) return -1;
    // The functions called below take the same mutex again on this thread, so it has to be one
    // that a thread may lock repeatedly.
    VariablesGuard guard(variablesMutex_);

    const char* slash = std::strchr(name, '/');
    // "A/x" is handed to the embedded installer A as "x". A leading or trailing slash, or an alias
    // nobody has, leaves the name to be handled here as it stands.
    if (slash != nullptr && slash != name && slash[1] != '\0') {
        String alias;
        alias.assignN(name, static_cast<int32_t>(slash - name));
        const int32_t index = alias.c_str() != nullptr ? findEmbeddedInstaller(alias.c_str()) : -1;
        if (index >= 0)
            return embeddedInstallers_[index]->setVariable(slash + 1, value, expression, flags, defaultValue);
    }

    if (*name == '$') {
        // The environment keeps no record.
        putEnvUtf8(name + 1, value != nullptr ? value : defaultValue != nullptr ? defaultValue : "");
        return -1;
    }

    const int32_t index = GetVariable(name, nullptr, 0);
    // Predefined names, environment forms and existence tests cannot be set.
    if (index == -2) return -1;

    const bool keep = (flags & kKeepFlags) != 0;
    const int32_t given = flags & ~kKeepFlags;
    // kKeepFlags matters only for an existing record; a new one has no flags to keep and takes the
    // given ones.
    const int32_t effective = keep && index >= 0 ? variables_[index].flags : given;
    const bool verbatim = (effective & InstallVariable::kVerbatim) != 0;

    if (index < 0) {
        InstallVariable* appended = appendVariable(name);
        if (appended == nullptr) return -1;
        InstallVariable& variable = *appended;
        variable.flags = given;
        variable.defaultValue.assign(defaultValue);
        variable.value.assign(value != nullptr ? value : variable.defaultValue.c_str());
        variable.expression.assign(expression);
        if (!verbatim) collapseTexts(variable);
        return 0;
    }

    InstallVariable& variable = variables_[index];
    // The record takes on the spelling of the latest caller. Names are found without regard to
    // case, so the index entry still fits.
    variable.name.assign(name);
    if (defaultValue != nullptr) variable.defaultValue.assign(defaultValue);
    if (value != nullptr) variable.value.assign(value);
    if (expression != nullptr) variable.expression.assign(expression);
    if (!verbatim) collapseTexts(variable);
    // Only a caller that asks for recalculation keeps it: a value set by hand stays as set.
    variable.flags = effective & (given | ~InstallVariable::kRecalculate);
    // Done last, when the new value is in place for the others to use. Passing the index keeps
    // this variable from being recomputed over the value just set.
    recalculateVariables(index);
    return 0;
}

// The given flags are empty apart from kKeepFlags, so an existing record keeps its flags except
// kRecalculate, which is cleared. Its expression and default stay.
int32_t Installer::SetVariable(const char* name, const char* value) {
    return setVariable(name, value, nullptr, kKeepFlags, nullptr);
}

// Takes the name from the first brackets and the value from the quotes: [DIR]='abc' sets DIR to
// abc. If either part cannot be extracted, nothing is set.
int32_t Installer::AssignVariable(const char* assignment) {
    char name[InstallVariable::kNameSize];
    char value[InstallVariable::kNameSize];
    if (!extractBetween(assignment, '[', ']', name, sizeof name)) return -1;
    if (!extractBetween(assignment, '\'', '\'', value, sizeof value)) return -1;
    return SetVariable(name, value);
}

// Going back to the default leaves the flags alone; the other kinds take the value from the
// expression and switch recalculation on or off. Names without a record in the owner's table give
// -1. Variables that refer to this one are not recomputed here.
int32_t Installer::ResetVariable(const char* name, int32_t kind) {
    VariablesGuard guard(variablesMutex_);
    Installer* owner = nullptr;
    const int32_t index = resolveAliasVariable(name, nullptr, 0, &owner);
    if (index < 0 || owner == nullptr) return -1;
    // The record may belong to an embedded installer, which has its own mutex; the first guard
    // covers only this installer's table.
    VariablesGuard ownerGuard(owner->variablesMutex_);
    InstallVariable& variable = owner->variables_[index];
    if (kind == kResetToDefault) {
        variable.value.assign(variable.defaultValue);
        return 0;
    }
    // The expression names the variables of the installer that holds it.
    char expanded[InstallVariable::kValueSize];
    // Expanding into a separate buffer keeps the old value intact if the expansion fails. The flag
    // below is changed in either case, and the result is still 0.
    if (owner->expandVariables(variable.expression, expanded, sizeof expanded)) {
        variable.value.assign(expanded);
    } else if (debugLog_ != nullptr) {
        debugLog_->Printf("WARNING: Could not expand the expression of variable \"%s\", its value is kept",
                          variable.name.c_str());
    }
    if (kind == kResetRecalculated)
        variable.flags |= InstallVariable::kRecalculate;
    else
        variable.flags &= ~InstallVariable::kRecalculate;
    return 0;
}

// Returns what the lookup returned, so an index may count in an embedded installer's table. With
// -1 or -3 the buffer is not written.
int32_t Installer::GetVariableDefault(const char* name, char* buffer, int32_t size) {
    if (name == nullptr || buffer == nullptr) return -1;
    VariablesGuard guard(variablesMutex_);
    Installer* owner = nullptr;
    int32_t result = getEmbeddedVariable(name, nullptr, 0, &owner);
    const bool embedded = result != -1;
    if (!embedded) {
        owner = this;
        result = GetVariable(name, nullptr, 0);
    }
    if (result >= 0 && owner != nullptr) {
        VariablesGuard ownerGuard(owner->variablesMutex_);
        copyBounded(buffer, owner->variables_[result].defaultValue, size);
    } else if (result == -2) {
        // The value is all that such a name has.
        if (embedded)
            getEmbeddedVariable(name, buffer, size, &owner);
        else
            GetVariable(name, buffer, size);
    }
    return result;
}
