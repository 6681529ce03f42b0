// The rights of the running program as the installer asks after them.
#pragma once

#include <cstdint>

#include "host/Result.h"

namespace host {

// Whether the program runs with the machine's administrator rights: here, as the user whose
// effective id is 0, who may change everything the installer touches.
bool isAdministrator();

// Turns the right to look into every process of the machine on or off, for the calling thread.
// The process list of this host shows every process without it, so there is nothing to change:
// success, whatever is asked.
Result setDebugPrivilege(bool enabled);

// The error mode of the process (which failures the system would report in a window of its
// own): kept and given back, the previous one returned, with no other effect, since this host
// shows no such windows.
uint32_t setErrorMode(uint32_t mode);

}  // namespace host
