// Facts about the running program.
#pragma once

#include <string>

#include "host/Result.h"

namespace host {

// The native path of the running executable.
Result modulePath(std::string& path);

}  // namespace host
