/*
 * Copies program entries, filtering which state bits travel with them.
 */
#include "model/InstallerRecords.h"

RunningAppEntry::RunningAppEntry(const RunningAppEntry& other)
    : application(other.application), directory(other.directory), state(other.state & kCopiedStates) {}

// State 6 assigned from 1 becomes 5: bit 4 stays, the rest is replaced.
RunningAppEntry& RunningAppEntry::operator=(const RunningAppEntry& other) {
    application = other.application;
    directory = other.directory;
    state = static_cast<uint8_t>((state & ~kCopiedStates) | (other.state & kCopiedStates));
    return *this;
}
