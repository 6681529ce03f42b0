// Writing the answer file: the variables of this installation as a DefValues document that a
// later run reads with the configFile option to repeat it.
#include "model/Installer.h"
#include "support/xml/PXML.h"

int32_t Installer::writeConfigFile(const char* path) {
    if (path == nullptr || path[0] == '\0') return -1;
    PXML document;
    const int32_t root = document.SetPath(-1, "DefValues", nullptr, false);
    if (root < 0) return 1;
    VariablesGuard guard(variablesMutex_);
    for (const InstallVariable& variable : variables_) {
        if (!isVariableIncluded(variable.name, kAnswerFile)) continue;
        const int32_t value = document.SetPath(root, "Value", variable.value, true);
        // A file that lacks a value would repeat the installation differently: write none.
        if (value < 0 || document.SetAttribute(value, "Name", variable.name) != 0 ||
            document.SetAttribute(value, "DataType", "value") != 0) {
            return 1;
        }
    }
    return document.SaveFile(path);
}
