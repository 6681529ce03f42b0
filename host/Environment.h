// The process environment, the emulated machine's own variables, and the expansion of %NAME%
// references in texts. Nothing outside the host layer reads the environment directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// The variable's value, or nothing when it is not set.
std::optional<std::string> getEnv(std::string_view name);
Result setEnv(std::string_view name, std::string_view value);
Result unsetEnv(std::string_view name);

// Replaces each %NAME% whose name is set with its value, as ExpandEnvironmentStrings does:
// names are looked up in the process environment (exactly, then without regard to case), then
// among the machine's well-known variables (machineVariable). A name that is set nowhere stays
// as written and its closing '%' may open the next reference; "%%" and a lone '%' stay as
// they are.
std::string expandEnvironmentStrings(std::string_view text);

// The emulated Windows machine's own value of a well-known environment variable (SystemRoot,
// windir, SystemDrive, ProgramFiles, ProgramFiles(x86), ProgramW6432, CommonProgramFiles,
// CommonProgramFiles(x86), ProgramData, ALLUSERSPROFILE, PUBLIC, USERPROFILE, APPDATA,
// LOCALAPPDATA, TEMP, TMP), as an engine path on drive C:; names compare without regard to
// case. The user's folders are C:\Users\<name> with the login name of the effective user.
std::optional<std::string> machineVariable(std::string_view name);

}  // namespace host
