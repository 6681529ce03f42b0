// Wall-clock and monotonic time, and sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

// A moment in the machine's local time zone.
struct LocalTime {
    int year = 0;    // four digits, e.g. 2021
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-60 (a leap second reads as 60)
};

// The current local time; false when it cannot be obtained. Safe on any thread.
bool localTime(LocalTime& time);

// For tests: replaces where localTime reads the time (the source fills the fields, or fails)
// and returns the source it replaces; empty brings the machine's clock back.
using LocalTimeSource = std::function<bool(LocalTime& time)>;
LocalTimeSource setLocalTimeSource(LocalTimeSource source);

// Milliseconds since an arbitrary fixed point; never goes backwards and does not wrap,
// so the difference of two readings is the time that passed between them.
uint64_t monotonicMilliseconds();

// Suspends the calling thread for at least the given time (0 only yields).
void sleepMilliseconds(uint32_t milliseconds);

}  // namespace host
