// An environment variable set (or removed) for one scope and put back as it was afterwards.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "host/Environment.h"

namespace ostra_test {

class ScopedEnvironment {
public:
    // Sets the variable to the value, or removes it when there is none.
    ScopedEnvironment(std::string name, std::optional<std::string> value)
        : name_(std::move(name)), previous_(host::getEnv(name_)) {
        apply(value);
    }
    // The same with a C string; null removes the variable.
    ScopedEnvironment(std::string name, const char* value)
        : ScopedEnvironment(std::move(name), value != nullptr ? std::optional<std::string>(value) : std::nullopt) {}
    ~ScopedEnvironment() { apply(previous_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value)
            host::setEnv(name_, *value);
        else
            host::unsetEnv(name_);
    }

    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace ostra_test
