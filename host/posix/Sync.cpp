/*
 * A flag guarded by a mutex, with a condition variable to sleep on: setting it wakes all waiters
 * of a manual event but one of an automatic event, and a successful wait clears only the automatic
 * one.
 */
#include "host/Sync.h"

#include <chrono>

namespace host {

Event::Event(EventReset reset, bool initiallySet) : manual_(reset == EventReset::Manual), set_(initiallySet) {}

void Event::set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    if (manual_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

WaitResult Event::wait(uint32_t timeoutMilliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto isSet = [this] { return set_; };
    if (timeoutMilliseconds == kWaitInfinite) {
        changed_.wait(lock, isSet);
    } else {
        // The deadline is fixed once, so early wake-ups cannot lengthen the wait; a timeout of 0
        // just tests the flag.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
        if (!changed_.wait_until(lock, deadline, isSet)) return WaitResult::Timeout;
    }
    if (!manual_) set_ = false;
    return WaitResult::Signalled;
}

}  // namespace host
