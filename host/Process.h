// Programs started as processes of their own, the handle that waits for one, ends it and reads
// its exit code, and the list of the machine's processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Result.h"
#include "host/Sync.h"

namespace host {

// What the machine tells of one running process.
struct ProcessInfo {
    uint32_t id = 0;
    // The full path of its main module (the program it runs) as an engine path: a file under a
    // drive of the machine root is "C:\..."; any other is its native path. Empty when the path
    // could not be read.
    std::string path;
    // The file name of the main module ("sleep"); known also when the path is not, from what
    // the system says of every process.
    std::string baseName;
    // False when the main module's path could not be read: the process of another user, for
    // one, or a process that is just ending.
    bool pathReadable = false;
};

// Every process of the machine, by ascending id, at most maxCount of them (the first ones).
// Fails only when the system's list of processes cannot be read at all; a process that ends
// while it is read is left out.
Result listProcesses(std::vector<ProcessInfo>& processes,
                     size_t maxCount = std::numeric_limits<size_t>::max());

// The exit code of a process that is still running.
constexpr uint32_t kStillActive = 259;

// How a file given as a standard stream of a started program is opened.
enum class StreamOpen {
    ReadExisting,      // for reading; the file must exist
    CreateOrTruncate,  // for writing; made when missing, emptied when it exists
};

// One standard stream of a started program.
struct StandardStream {
    enum class Kind {
        Inherit,  // the caller's own stream
        Closed,   // none: the program finds the descriptor closed
        File,     // a file, opened before the program starts
    };
    Kind kind = Kind::Inherit;
    std::string path;  // engine path of the file
    StreamOpen open = StreamOpen::ReadExisting;

    static StandardStream inherit() { return StandardStream(); }
    static StandardStream closed() {
        StandardStream s;
        s.kind = Kind::Closed;
        return s;
    }
    static StandardStream file(std::string path, StreamOpen open) {
        StandardStream s;
        s.kind = Kind::File;
        s.path = std::move(path);
        s.open = open;
        return s;
    }
};

struct ProcessOptions {
    // The program's working directory as an engine path; empty: the caller's. It is set in the
    // program alone, never by changing the caller's directory.
    std::string workingDirectory;
    // "NAME=value" texts that make the program's whole environment; nothing: the host's
    // environment (environmentVector). OSTRA_HOST_ROOT is added when the texts do not name it,
    // so that the program works on the same machine whatever its environment.
    std::optional<std::vector<std::string>> environment;
    StandardStream input;
    StandardStream output;
    StandardStream error;
};

// A started program, or a running process opened by its id. The handle may be used from several
// threads at once (one waiting while another ends the program). Dropping the handle of a program
// that still runs leaves the program running; the host collects the end of a program it started
// in the background.
class Process {
public:
    Process();
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool valid() const { return state_ != nullptr; }
    // The process id; 0 for an empty handle.
    uint32_t id() const;

    // Waits until the program has ended or the time has passed (0 only tests; kWaitInfinite
    // waits for ever). Success when it has ended, kErrorWaitTimeout when it still runs,
    // kErrorInvalidHandle for an empty handle.
    Result wait(uint32_t timeoutMilliseconds = kWaitInfinite);

    // kStillActive while the program runs; afterwards the code it ended with, or 128 + n for a
    // program ended by signal n, or the code given to terminate when that ended it; 0xFFFFFFFF
    // when something else in this process took the program's end (SIGCHLD set to be ignored).
    // Of an opened process the system tells this host no code: after its end it is the code
    // given to terminate when this handle ended it, else 0xFFFFFFFF.
    Result exitCode(uint32_t& code);

    // Ends the program at once (it gets no chance to clean up); a later wait sees it end with the
    // given code. kErrorAccessDenied when it has ended and its end was already seen.
    Result terminate(uint32_t exitCode);

    // Lets go of a program this handle started without collecting its end, as a handle closed on
    // Windows leaves the code to whoever else waits: the program runs on, and once this process
    // has ended, the process that adopts it (adoptOrphanedDescendants) collects its end with its
    // code. A dropped handle collects the end itself, so a program handed over to, whose end
    // someone else waits for, is let go of so. The handle is empty afterwards.
    void release();

private:
    struct State;
    friend Result startProcess(const std::vector<std::string>& arguments, const ProcessOptions& options,
                               Process& process);
    friend Result openProcess(uint32_t id, Process& process);

    std::unique_ptr<State> state_;
};

// Starts a program from an argument vector, never through a shell: the first word is the
// program, the rest reach it as its arguments, as they are. A program named with a separator is
// an engine path; one without is looked for in the PATH of the host's environment, whatever
// environment the options give the program. A program that cannot be started is
// kErrorFileNotFound, kErrorAccessDenied (a file that may not be run, or a directory) or
// kErrorBadExeFormat (not a program the machine can run); a missing working directory is
// kErrorDirectory; a stream file that cannot be opened is the error of its open; an argument or
// environment text that holds a zero byte, which would end it early, is kErrorInvalidParameter.
// On failure nothing was started and the handle is left empty.
Result startProcess(const std::vector<std::string>& arguments, const ProcessOptions& options, Process& process);

// The same from a Windows command line, split as splitCommandLine splits it (CommandLine.h).
// A blank line is kErrorInvalidParameter.
Result startProcess(std::string_view commandLine, const ProcessOptions& options, Process& process);

// Makes this process the one that adopts the programs its descendants leave behind (a child
// subreaper): a program whose parent ends becomes this process's child, so that a tool that
// starts a program which hands over to a child of its own and ends can still wait for that
// child. Holds for the rest of the process; it changes nothing for the handles above.
Result adoptOrphanedDescendants();

// Waits for the end of a child of this process that no Process handle collects (one adopted
// after adoptOrphanedDescendants) and gives its id and its exit code, as exitCode gives a
// code. kErrorNoMoreItems when this process has no child left to wait for; wait for the
// programs started here through their handles first, since this wait may also collect them.
Result waitForAdoptedChild(uint32_t& id, uint32_t& code);

// Opens a running process of the machine by its id (one of listProcesses), to wait for its end
// or to end it; the process need not be one this program started. kErrorInvalidParameter when no
// process has that id, kErrorAccessDenied when this program may not end it (a process of another
// user). On failure the handle is left empty.
Result openProcess(uint32_t id, Process& process);

}  // namespace host
