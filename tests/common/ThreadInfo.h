// What the kernel reports about a thread of this process (from /proc/self/task), for tests that
// check what thread code did to its threads.
#pragma once

#include <cstdint>
#include <string>

namespace ostra_test {

// The whole file /proc/self/task/<tid>/<name>; empty when it cannot be read.
std::string taskFile(uint32_t tid, const char* name);
// The thread's nice value.
int niceOf(uint32_t tid);
// The value of the "key:" line of the thread's status file, without the blanks in front of it;
// empty when there is no such line.
std::string statusLine(uint32_t tid, const std::string& key);
// Whether the thread has not ended yet.
bool threadExists(uint32_t tid);
// Waits up to ten seconds for the thread to end; true once it has.
bool waitForThreadExit(uint32_t tid);
// Waits up to ten seconds for the thread to sleep (blocked in a wait of the system); true once it
// does. Only a hint of where it waits: a test must not depend on it for its result.
bool waitUntilSleeping(uint32_t tid);

}  // namespace ostra_test
