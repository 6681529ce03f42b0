/*
 * Guards the host's environment calls against missing names and converts between their results and
 * the support strings.
 */
#include "support/tutils/process/ProcessEnvironment.h"

#include <optional>
#include <string>

#include "host/Environment.h"

int32_t putEnvUtf8(const char* name, const char* value) {
    if (name == nullptr || *name == '\0') return -1;
    host::Result r = value == nullptr || *value == '\0' ? host::unsetEnv(name) : host::setEnv(name, value);
    return r.ok() ? 0 : -1;
}

void getEnvironmentVariableUtf8(String& out, const char* name) {
    // The lookup leaves out untouched when it finds nothing, so an old text must be replaced here.
    if (!findEnvironmentVariableUtf8(out, name)) out.assign("");
}

bool findEnvironmentVariableUtf8(String& out, const char* name) {
    if (name == nullptr || *name == '\0') return false;
    std::optional<std::string> value = host::getEnv(name);
    if (!value) return false;
    out.assign(value->c_str());
    return true;
}
