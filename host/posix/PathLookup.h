// The mapping of an engine path with what its lookup learnt on the way, for the host's own calls.
#pragma once

#include <string>
#include <string_view>

namespace host {

// nativePath, and whether its lookup found the path missing: a component has no entry in its
// spelling nor in any other case, so the path names nothing and a caller need not ask the system
// about it again. False promises nothing: the path may be missing all the same (a link
// that leads nowhere, an entry gone since).
std::string nativePathOf(std::string_view enginePath, bool& missing);

}  // namespace host
