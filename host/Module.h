// Facts about the running program.
#pragma once

#include <cstdint>
#include <string>

#include "host/Result.h"

namespace host {

// The native path of the running executable.
Result modulePath(std::string& path);

// The native path of another process's executable; kErrorInvalidParameter when there is no
// such process, kErrorAccessDenied when it may not be looked at.
Result processModulePath(uint32_t processId, std::string& path);

}  // namespace host
