// The pieces that the back end puts together to run a program (WiniRunProgram.cpp): its command
// line, its environment, the files of its standard streams, and the worker of a run that goes on
// while the caller keeps the front end alive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/Process.h"
#include "host/Sync.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"
#include "support/tutils/threads/ThreadProcedure.h"

struct RunProgramDesc;

// The command line of a run: the program in double quotes (as it is with Installer::kRunUnquoted),
// then one blank and the arguments. A run on the caller's thread adds them whenever they are
// given, also when they are empty; a run on a worker only when they are not empty.
std::string runCommandLine(const char* program, const char* arguments, int32_t flags, bool onWorker);

// The whole environment of a program started with the description's entries: one "NAME=value"
// per entry, in their order (KeepCurrent: the installer's own value; Append: that value and the
// entry's; Prepend: the entry's and that value; else the entry's), and no other variable of the
// installer's. Without entries nothing is made: the program gets the installer's environment.
void buildEnvironmentBlock(std::optional<std::vector<std::string>>& environment, const RunProgramDesc& extended);

// A file that becomes a standard stream of a started program.
class FilePipe {
public:
    // Opens the file as the program will have it, to know beforehand that it can: for reading, a
    // file that exists; for writing, made when missing and emptied when it exists. A failure is
    // "Failed to open file pipe" (location "FilePipe::init") with the host's error number, and the
    // pipe stays unopened.
    void init(ErrorChain** error, const char* file, bool forReading);
    bool opened() const { return stream_.kind == host::StandardStream::Kind::File; }
    // The stream to give the program: the file once opened, else inherited.
    const host::StandardStream& stream() const { return stream_; }

private:
    host::StandardStream stream_;
};

// What an asynchronous run hands its worker; it lives on the caller's stack, and the caller does
// not return before the worker is done with it.
struct RunProgramParams {
    String program;
    String arguments;
    String workingDirectory;  // empty: the caller's
    int32_t flags = 0;
    RunProgramDesc* extended = nullptr;  // borrowed
};

// A started program that another thread may end while its creator waits for it.
class ProcessWatch {
public:
    // By the creator, around its wait. A program shown after cut() is ended at once.
    void started(host::Process& process);
    void ended();
    // By the other thread: ends the program being waited for, or the one shown next, with the
    // exit code of a wait that timed out.
    void cut();

private:
    host::CriticalSection lock_;
    host::Process* process_ = nullptr;
    bool cut_ = false;
};

namespace AsynchronousRunProgram {

// One asynchronous run on a worker of the back end's thread manager: the worker creates the
// process and waits for it, the caller polls isFinished. The finished flag and the result are
// read and written under the critical section only.
class RunProgramThread : public TUtils::ThreadProcedure {
public:
    RunProgramThread() = default;
    ~RunProgramThread() override;
    RunProgramThread(const RunProgramThread&) = delete;
    RunProgramThread& operator=(const RunProgramThread&) = delete;

    // data: the RunProgramParams. Creates the process with Installer::kRunWait added, so the worker
    // waits for it, and keeps its error; without params it only marks itself finished.
    void run(void* data) override;
    const char* getName() override { return "InstallerRunProgramThread"; }
    bool isFinished();
    // Looks every milliseconds until the run is finished, then gives a reference of its result
    // (null on success).
    void waitResult(ErrorChain** out, int32_t milliseconds);
    // Ends the program of the run, so that the worker's wait returns; the run then finishes.
    void cut() { watch_.cut(); }

private:
    host::CriticalSection lock_;
    bool finished_ = false;
    ErrorChain* result_ = nullptr;
    ProcessWatch watch_;
};

}  // namespace AsynchronousRunProgram
