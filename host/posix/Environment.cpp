#include "host/Environment.h"

#include <cerrno>
#include <cstdlib>

namespace host {

namespace {

bool validName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> getEnv(std::string_view name) {
    if (!validName(name)) return std::nullopt;
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

Result setEnv(std::string_view name, std::string_view value) {
    if (!validName(name) || value.find('\0') != std::string_view::npos)
        return Result::error(kErrorInvalidParameter, name);
    if (::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0) return Result::fromErrno(errno, name);
    return Result::success();
}

Result unsetEnv(std::string_view name) {
    if (!validName(name)) return Result::error(kErrorInvalidParameter, name);
    if (::unsetenv(std::string(name).c_str()) != 0) return Result::fromErrno(errno, name);
    return Result::success();
}

}  // namespace host
