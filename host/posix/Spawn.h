// The one way the host starts a program: posix_spawn, which is safe in a process with threads,
// from an argument vector. Used only inside the host layer (pipes, processes, the open verb).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace host {

// What the started program gets as one of its standard streams.
struct ChildStream {
    enum Kind { Inherit, Close, Descriptor };
    Kind kind = Inherit;
    int fd = -1;  // for Descriptor: the caller's descriptor that becomes the stream
};

struct SpawnRequest {
    // The program and its arguments. A program named with a separator is an engine path (or, with
    // hostProgram, the host's native path as it stands); one without is looked for in the PATH of
    // the host's environment.
    std::vector<std::string> arguments;
    // Whether the program is one the host chose itself (the opener its environment names), which
    // is no path of the machine.
    bool hostProgram = false;
    // "NAME=value" texts; null: the host's environment (environmentVector).
    const std::vector<std::string>* environment = nullptr;
    // Native path of the working directory, set in the child; empty: the caller's.
    std::string directory;
    ChildStream streams[3];  // standard input, output and error
};

// Starts the program. The child inherits no descriptor beyond its three standard streams, and
// starts with no signal blocked or ignored, whatever the calling thread had. 0 with the pid, or
// the errno value: ENOENT when the program is not found, EACCES when it may not be run, ENOEXEC
// when it is no program the system can run, EINVAL when an argument or an environment text holds
// a zero byte.
int spawnProgram(const SpawnRequest& request, pid_t& pid);

// Waits for a child that nothing else waits for, so that it leaves no trace in the process
// table once it ends, without holding up the caller.
void collectInBackground(pid_t pid);

// The exit code that a wait status stands for: the code, or 128 + the number of the signal that
// ended the program.
int exitCodeOfStatus(int status);

}  // namespace host
