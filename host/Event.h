// Events shared between processes, known by name: how an installer learns that an uninstaller it
// started has begun and has finished. The events of one process's threads are in Sync.h.
//
// A named event resets itself: a wait that sees it set takes the signal, so one set releases one
// wait. A set stays in force until a wait takes it, also after the setting process has ended, so
// a set that comes before the wait is never lost; a second set before any wait changes nothing.
// Names belong to the machine root: two machine roots never see each other's events. Only the
// user who made an event may open it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Result.h"
#include "host/Sync.h"

namespace host {

enum class NamedEventOpen {
    CreateOrOpen,  // made unset when there is none of that name, else the existing one
    OpenExisting,  // kErrorFileNotFound when there is none
};

class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(NamedEvent&& other) noexcept;
    NamedEvent& operator=(NamedEvent&& other) noexcept;
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Opens the event of that name (any text but the empty one; names compare exactly); an
    // event held before is closed first. kErrorInvalidName for an empty name, kErrorAccessDenied
    // for an event of another user.
    Result open(std::string_view name, NamedEventOpen how = NamedEventOpen::CreateOrOpen);
    bool isOpen() const { return semaphore_ != nullptr; }

    Result set();
    // Waits until the event is set and takes the signal, or until the time has passed (0 only
    // tests, kWaitInfinite waits for ever): success, or kErrorWaitTimeout. The time is measured
    // on the monotonic clock.
    Result wait(uint32_t timeoutMilliseconds);

    // Closes this handle. The event and its state stay for every other process that opens the
    // name, until removeNamedEvent.
    void close();

private:
    void* semaphore_ = nullptr;
};

// Takes the name away, as Windows forgets an event when its last handle closes: the side that
// made an event for a wait removes it when it has done waiting. Handles still open keep working
// among themselves; a later open makes a new event. kErrorFileNotFound when there is none.
Result removeNamedEvent(std::string_view name);

// The name the system knows the event by in the machine root in force (the system keeps it as a
// file of that name, after "sem.", in /dev/shm).
std::string namedEventSystemName(std::string_view name);

}  // namespace host
