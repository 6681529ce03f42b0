// The mapping of an engine path with what its lookup learnt on the way, and the host's own native
// places that the mapping lets through, for the host's own calls.
#pragma once

#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// resolvePath, and whether its lookup found the path missing: a component has no entry in its
// spelling nor in any other case, so the path names nothing and a caller need not ask the system
// about it again. False promises nothing: the path may be missing all the same (a link
// that leads nowhere, an entry gone since).
Result resolvePathOf(std::string_view enginePath, std::string& native, bool& missing);

// The host's temporary folder as temporaryDirectory gives it, without its closing "/" and
// without making it; empty while it is not known to be there (it is then made as it is asked).
std::string hostTemporaryFolder();

// The native path of the running program, read once.
const std::string& runningProgramPath();

// Whether acceptHostFile took the native absolute path.
bool isAcceptedHostFile(const std::string& native);

}  // namespace host
