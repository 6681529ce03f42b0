// The process environment. Nothing outside the host layer reads it directly.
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

}  // namespace host
