// A process-wide function that tests may replace (the CPUID provider, the debugger-output
// capture, the source of temporary names, the local time). Made once and never destroyed, so
// that threads still running while the process ends may use it.
#pragma once

#include <mutex>
#include <utility>

namespace host {

template <class Function>
class ReplaceableHook {
public:
    static ReplaceableHook& instance() {
        static ReplaceableHook* hook = new ReplaceableHook;
        return *hook;
    }

    // A copy of the installed function (empty when none is installed), so that calling it
    // needs no lock.
    Function get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return function_;
    }

    // Installs the function and returns the one it replaces.
    Function replace(Function function) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(function_, function);
        return function;
    }

    // Calls the installed function, if any, under the lock, so that calls never overlap.
    template <class... Args>
    void callSerialised(Args&&... args) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (function_) function_(std::forward<Args>(args)...);
    }

private:
    ReplaceableHook() = default;

    std::mutex mutex_;
    Function function_;
};

}  // namespace host
