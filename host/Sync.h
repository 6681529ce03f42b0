// Locks shared by threads of one process.
#pragma once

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

}  // namespace host
