// A fault hook for the host's file replacements (host/File.h) for one scope, removed even when
// a test fails half-way.
#pragma once

#include <utility>

#include "host/File.h"

namespace ostra_test {

class ScopedReplaceFault {
public:
    explicit ScopedReplaceFault(host::ReplaceFaultHook hook) { host::setReplaceFaultHook(std::move(hook)); }
    ~ScopedReplaceFault() { host::setReplaceFaultHook({}); }
    ScopedReplaceFault(const ScopedReplaceFault&) = delete;
    ScopedReplaceFault& operator=(const ScopedReplaceFault&) = delete;
};

// Fails the one step with the error and lets every other step go on.
inline host::ReplaceFaultHook failingStep(host::ReplaceStep failing, uint32_t code) {
    return [failing, code](host::ReplaceStep step) {
        return step == failing ? host::Result::error(code) : host::Result::success();
    };
}

}  // namespace ostra_test
