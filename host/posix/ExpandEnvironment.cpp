// The emulated machine's own variables and the expansion of %NAME% references.
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "host/Environment.h"
#include "host/PathMapping.h"

namespace host {

namespace {

// The login name of the effective user, which names the emulated user's profile folder.
const std::string& userName() {
    static const std::string name = [] {
        struct passwd pw;
        struct passwd* found = nullptr;
        std::vector<char> buf(16384);
        if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name &&
            *found->pw_name)
            return std::string(found->pw_name);
        if (auto user = getEnv("USER"); user && !user->empty()) return *user;
        return std::string("User");
    }();
    return name;
}

struct MachineVariable {
    const char* name;
    const char* value;
    bool inProfile;  // the value follows the user's profile folder
};

constexpr MachineVariable kMachineVariables[] = {
    {"SystemDrive", "C:", false},
    {"SystemRoot", "C:\\Windows", false},
    {"windir", "C:\\Windows", false},
    {"ProgramFiles", "C:\\Program Files", false},
    {"ProgramW6432", "C:\\Program Files", false},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)", false},
    {"CommonProgramFiles", "C:\\Program Files\\Common Files", false},
    {"CommonProgramFiles(x86)", "C:\\Program Files (x86)\\Common Files", false},
    {"ProgramData", "C:\\ProgramData", false},
    {"ALLUSERSPROFILE", "C:\\ProgramData", false},
    {"PUBLIC", "C:\\Users\\Public", false},
    {"USERPROFILE", "", true},
    {"APPDATA", "\\AppData\\Roaming", true},
    {"LOCALAPPDATA", "\\AppData\\Local", true},
    {"TEMP", "\\AppData\\Local\\Temp", true},
    {"TMP", "\\AppData\\Local\\Temp", true},
};

// Windows names its variables without regard to case; a Linux environment may not.
std::optional<std::string> lookUp(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (auto v = getEnvNoCase(name)) return v;
    return machineVariable(name);
}

}  // namespace

std::optional<std::string> machineVariable(std::string_view name) {
    for (const MachineVariable& v : kMachineVariables) {
        if (!equalsNoCase(name, v.name)) continue;
        if (!v.inProfile) return std::string(v.value);
        return "C:\\Users\\" + userName() + v.value;
    }
    return std::nullopt;
}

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
