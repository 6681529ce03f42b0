// The expansion of %NAME% references.
#include "host/Environment.h"
#include "host/KnownFolders.h"

namespace host {

namespace {

// Windows names its variables without regard to case; a Linux environment may not.
std::optional<std::string> lookUp(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (auto v = getEnvNoCase(name)) return v;
    return machineVariable(name);
}

}  // namespace

std::string expandEnvironmentStrings(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t percent = text.find('%', i);
        out.append(text.substr(i, percent - i));
        if (percent == std::string_view::npos) break;
        size_t close = text.find('%', percent + 1);
        if (close != std::string_view::npos) {
            if (auto value = lookUp(text.substr(percent + 1, close - percent - 1))) {
                out += *value;
                i = close + 1;
                continue;
            }
        }
        // Not a reference: the '%' stays, and the next '%' may open one.
        out += '%';
        i = percent + 1;
    }
    return out;
}

}  // namespace host
