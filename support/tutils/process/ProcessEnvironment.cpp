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
    std::optional<std::string> value;
    if (name != nullptr && *name != '\0') value = host::getEnv(name);
    out.assign(value ? value->c_str() : "");
}
