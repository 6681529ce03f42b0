// The process environment, the emulated machine's own variables, and the expansion of %NAME%
// references in texts. Nothing outside the host layer reads the environment directly.
//
// The host keeps the environment in a table of its own, filled from the process's environment
// when it is first used, and guarded by a lock: any thread may read and change variables while
// others start programs. Changes go into the table alone and never into the C library's
// environment, whose setenv is unsafe while other threads read it; the C library therefore keeps
// the environment the process started with, and the programs the host starts get the table's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Result.h"

namespace host {

// The variable's value, or nothing when it is not set. Names compare exactly.
std::optional<std::string> getEnv(std::string_view name);
// The value as Windows finds a variable, without regard to ASCII case: the exact name when it is
// set, else the first name in byte order that matches.
std::optional<std::string> getEnvNoCase(std::string_view name);
// kErrorInvalidParameter for an empty name, or a name or value that cannot be stored (a name
// holding "=", a zero byte in either).
Result setEnv(std::string_view name, std::string_view value);
Result unsetEnv(std::string_view name);

// The environment of a program started now, as "NAME=value" texts in byte order of the names:
// the table's variables, with OSTRA_HOST_ROOT naming the machine root in force (machineRoot),
// so that a program the host starts works on the same emulated machine. Every program start of
// the host takes its environment from here.
std::vector<std::string> environmentVector();

// Points the libraries that this process loads (the graphical toolkit and what it uses) at the
// native folder for the user's settings, caches and data: the C library's own environment gets
// XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and XDG_STATE_HOME below it and
// GSETTINGS_BACKEND=memory, so that they keep nothing in the real home. The host's table above,
// and with it every program the host starts, is left as it is. kErrorInvalidParameter for a
// folder that is empty or holds a zero byte.
Result keepLibraryFilesIn(std::string_view folder);

// Replaces each %NAME% whose name is set with its value, as ExpandEnvironmentStrings does:
// names are looked up in the process environment (exactly, then without regard to case), then
// among the machine's well-known variables (machineVariable in KnownFolders.h). A name that is
// set nowhere stays as written and its closing '%' may open the next reference; "%%" and a lone
// '%' stay as they are.
std::string expandEnvironmentStrings(std::string_view text);

}  // namespace host
