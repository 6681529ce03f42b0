// The message that tells every running program that a system setting changed, so that it reads
// the setting again (after an environment change the parameter is "Environment").
#pragma once

#include <string_view>

#include "host/Result.h"

namespace host {

// No program here listens for the message, so the broadcast is recorded instead: each one
// appends the line "<local time> TAB <parameter> LF" to <machine root>/broadcast.log, the time
// as "YYYY-MM-DD hh:mm:ss", in one write, so that broadcasts of several processes never mix
// inside a line. A parameter holding a line break or a zero byte is kErrorInvalidParameter.
Result broadcastSettingChange(std::string_view parameter);

}  // namespace host
