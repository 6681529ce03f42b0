// Programs run with one end of a pipe: how a caller reads what a program prints, or feeds it
// its input.
#pragma once

#include <cstdio>
#include <string_view>

namespace host {

// Starts the program of a Windows command line (see splitCommandLine) with its standard output
// (mode "r") or its standard input (mode "w") on a pipe and returns the caller's end as a C
// stream; "b" or "t" may follow and change nothing, the bytes pass as they are. The program is
// started directly, never through a shell, so nothing in the line is interpreted beyond its
// quoting. A program named with a separator is an engine path; one without is looked for in the
// PATH of the host's environment, and the program gets that environment (environmentVector).
// Writing to a program that has ended fails with EPIPE instead of ending the caller. A working
// directory (an engine path; empty: the caller's) is set in the program alone, never by changing
// the caller's, which other threads may be using. Null, with errno set, on failure: EINVAL for a
// bad mode, a blank command line or one that holds a zero byte (so does a directory), ENOTDIR
// for a working directory that is no directory, the system's error when the program cannot be
// started (ENOENT when it or the directory is not found).
std::FILE* openPipe(std::string_view commandLine, const char* mode, std::string_view workingDirectory = {});

// Closes the stream, waits for the program and returns its exit code, or 128 + the number of the
// signal that ended it. -1 with errno set for a stream that openPipe did not return (EINVAL) or
// when the wait fails.
int closePipe(std::FILE* pipe);

}  // namespace host
