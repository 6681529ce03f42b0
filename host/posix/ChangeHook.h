// The change hook of a test build: every host call that changes the machine (a file created,
// written, truncated, renamed or removed; a directory made or removed; a hive written; a link
// saved; a broadcast recorded) announces itself here before it changes anything, so that a test
// can see every change a program makes and kill the program before any one of them.
//
// With OSTRA_HOST_CHANGE_TRACE=<file> each announcement appends the line "n TAB call TAB path"
// to that file, n counting from 1 in this process; with OSTRA_HOST_CRASH_AT=<n> the process sends
// itself SIGKILL at announcement n, before that change, so a kill never falls inside one host
// call. Both are read once. A build without the tests has no hook: the call is empty.
#pragma once

#include <string_view>

namespace host {

#ifdef OSTRA_TEST_HOOKS
void beforeChange(const char* call, std::string_view path);
#else
inline void beforeChange(const char*, std::string_view) {}
#endif

}  // namespace host
