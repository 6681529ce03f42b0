// Locks and events shared by threads of one process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace host {

// A recursive lock that the owning thread may enter several times, leaving it as often.
class CriticalSection {
public:
    void enter() { mutex_.lock(); }
    bool tryEnter() { return mutex_.try_lock(); }
    void leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

enum class EventReset {
    Auto,    // a wait that sees the event set resets it, so one set wakes one waiter
    Manual,  // stays set, waking every waiter, until reset() is called
};

enum class WaitResult { Signalled, Timeout };

// The timeout that never ends.
constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

// An event as Windows has it: set() stays in force until a waiter takes it (auto reset)
// or until reset() (manual reset), so a set that comes before the wait is never lost.
class Event {
public:
    explicit Event(EventReset reset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Waits until the event is set or the time has passed (0 only tests it). The time is
    // measured on the monotonic clock, so a change of the wall clock does not shorten or
    // lengthen it.
    WaitResult wait(uint32_t timeoutMilliseconds = kWaitInfinite);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const bool manual_;
    bool set_;
};

}  // namespace host
