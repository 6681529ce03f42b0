// An environment variable set for one scope and put back as it was afterwards.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "host/Environment.h"

namespace ostra_test {

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value)
        : name_(std::move(name)), previous_(host::getEnv(name_)) {
        host::setEnv(name_, value);
    }
    ~ScopedEnvironment() {
        if (previous_)
            host::setEnv(name_, *previous_);
        else
            host::unsetEnv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace ostra_test
