// The VARIABLE_<name> arguments, the last and strongest source of the variables' values.
#include "model/defaults/CommandLineVariables.h"

#include <cstring>

#include "model/Installer.h"
#include "support/strings/CString.h"
#include "support/tutils/process/ParamList.h"

namespace {

constexpr const char* kVariablePrefix = "VARIABLE_";
constexpr int32_t kVariablePrefixLength = 9;

// Both texts belong to the argument list, which outlives the reading.
struct TakenVariable {
    const char* name;
    const char* value;
};

}  // namespace

const char* variableOfArgument(const char* argumentName) {
    if (argumentName == nullptr || !equalsIgnoringCaseN(argumentName, kVariablePrefix, kVariablePrefixLength))
        return nullptr;
    if (std::strlen(argumentName) <= static_cast<size_t>(kVariablePrefixLength)) return nullptr;
    return argumentName + kVariablePrefixLength;
}

int32_t Installer::readCommandLineVariables() {
    if (arguments_ == nullptr) return 0;
    // Taken whole first: the first argument of a name wins over a later one.
    GrowableArray<TakenVariable> taken;
    for (int32_t i = 0; i < arguments_->count(); ++i) {
        const ParamInfo* argument = arguments_->at(i);
        const char* variable = variableOfArgument(argument->name());
        if (variable == nullptr) continue;
        bool seen = false;
        for (const TakenVariable& pair : taken) seen = seen || std::strcmp(pair.name, variable) == 0;
        if (seen) continue;
        if (!taken.append(TakenVariable{variable, argument->value()[0] != '\0' ? argument->value() : "1"})) break;
    }
    for (const TakenVariable& pair : taken) {
        const char* variable = pair.name;
        const int32_t known = GetVariable(variable, nullptr, 0);
        // A predefined name, an environment form or a test cannot be set.
        if (known == -2) continue;
        // A variable that only the command line makes belongs to this run alone.
        if (known == -1) addExclusion(variable, kActionLog | kAnswerFile);
        static_cast<void>(SetVariable(variable, pair.value));
    }
    return 0;
}
