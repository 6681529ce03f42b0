// A volume hook (host/File.h) installed for one scope and the one before it put back afterwards,
// so that a failing test leaves the file system's own answers to the tests after it.
#pragma once

#include <utility>

#include "host/File.h"

namespace ostra_test {

class ScopedVolumeHook {
public:
    explicit ScopedVolumeHook(host::VolumeHook hook) : previous_(host::setVolumeHook(std::move(hook))) {}
    ~ScopedVolumeHook() { host::setVolumeHook(std::move(previous_)); }
    ScopedVolumeHook(const ScopedVolumeHook&) = delete;
    ScopedVolumeHook& operator=(const ScopedVolumeHook&) = delete;

private:
    host::VolumeHook previous_;
};

}  // namespace ostra_test
