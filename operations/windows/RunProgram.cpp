/*
 * Turns the description of a run into what starting a process takes, and carries a run on a worker
 * from start to result. RunProgramThread::run builds the command line, lets Wini::createProcess
 * start the program and wait for it, then stores the error and the finished flag together. Its
 * ProcessWatch goes along into that call, so another thread can end the program during the wait.
 * Two separate locks are in play: one guards the flag and the result, the other the watched
 * process.
 */
#include "operations/windows/RunProgram.h"

#include "host/File.h"
#include "host/Time.h"
#include "model/Installer.h"
#include "model/InstallerRecords.h"
#include "operations/windows/Wini.h"
#include "support/containers/Ownership.h"
#include "support/errors/HostError.h"
#include "support/tutils/process/ProcessEnvironment.h"

namespace {

}  // namespace

std::string runCommandLine(const char* program, const char* arguments, int32_t flags, bool onWorker) {
    std::string line;
    const bool quoted = (flags & Installer::kRunUnquoted) == 0;
    if (quoted) line += '"';
    line += program != nullptr ? program : "";
    if (quoted) line += '"';
    // With a.exe and empty arguments, the caller's thread gets "a.exe" in quotes followed by one
    // blank, a worker the same without the blank. Null arguments add nothing in either case.
    if (arguments != nullptr && (!onWorker || arguments[0] != '\0')) {
        line += ' ';
        line += arguments;
    }
    return line;
}

void buildEnvironmentBlock(std::optional<std::vector<std::string>>& environment, const RunProgramDesc& extended) {
    environment.reset();
    if (extended.environment.count() == 0) return;
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(extended.environment.count()));
    for (const RunProgramEnvironment& entry : extended.environment) {
        const char* name = entry.name.text();
        std::string text = std::string(name) + "=";
        String current;
        if ((entry.flags & (RunProgramEnvironment::kKeepCurrent | RunProgramEnvironment::kAppend |
                            RunProgramEnvironment::kPrepend)) != 0) {
            getEnvironmentVariableUtf8(current, name);
        }
        // When several flags are set, KeepCurrent wins over Append, and Append over Prepend. The
        // parts are joined without a separator: a current value C:\A and an entry ;C:\B with
        // Append give NAME=C:\A;C:\B, so the entry must bring its own semicolon.
        if ((entry.flags & RunProgramEnvironment::kKeepCurrent) != 0) {
            text += current.text();
        } else if ((entry.flags & RunProgramEnvironment::kAppend) != 0) {
            text += current.text();
            text += entry.value.text();
        } else if ((entry.flags & RunProgramEnvironment::kPrepend) != 0) {
            text += entry.value.text();
            text += current.text();
        } else {
            text += entry.value.text();
        }
        texts.push_back(std::move(text));
    }
    environment = std::move(texts);
}

void FilePipe::init(ErrorChain** error, const char* file, bool forReading) {
    // Set before the attempt, so that a failed init leaves the inherited stream even when an
    // earlier one had opened a file.
    stream_ = host::StandardStream::inherit();
    const char* path = file != nullptr ? file : "";
    host::File opened;
    const host::Result r =
        forReading ? opened.open(path, host::kAccessRead, host::Disposition::OpenExisting)
                   : opened.open(path, host::kAccessWrite, host::Disposition::CreateAlways);
    if (!r.ok()) {
        makeHostError(error, "FilePipe::init", r, "Failed to open file pipe");
        return;
    }
    // The stream gets the path, not the handle tried above. For writing, that trial has already
    // emptied the file.
    stream_ = host::StandardStream::file(path, forReading ? host::StreamOpen::ReadExisting
                                                          : host::StreamOpen::CreateOrTruncate);
}

void ProcessWatch::started(host::Process& process) {
    ScopedCriticalSection lock(&lock_);
    process_ = &process;
    // The cut may come before the process exists; the flag keeps it until now. It is never reset,
    // so one watch serves one run.
    if (cut_) (void)process_->terminate(host::kErrorWaitTimeout);
}

void ProcessWatch::ended() {
    // Waits for a cut in progress, which holds the lock while it terminates. The creator must call
    // this before the process object goes away, since only a plain pointer to it is kept.
    ScopedCriticalSection lock(&lock_);
    process_ = nullptr;
}

void ProcessWatch::cut() {
    ScopedCriticalSection lock(&lock_);
    cut_ = true;
    if (process_ != nullptr) (void)process_->terminate(host::kErrorWaitTimeout);
}

namespace AsynchronousRunProgram {

RunProgramThread::~RunProgramThread() { ErrorChain::release(&result_); }

void RunProgramThread::run(void* data) {
    ErrorChain* error = nullptr;
    if (const RunProgramParams* params = static_cast<const RunProgramParams*>(data)) {
        const std::string commandLine =
            runCommandLine(params->program.text(), params->arguments.text(), params->flags, true);
        const char* directory = params->workingDirectory.text();
        Wini::createProcess(&error, commandLine.c_str(), directory[0] != '\0' ? directory : nullptr,
                            params->flags | Installer::kRunWait, params->extended, &watch_);
    }
    // Taken only after the program's end, so isFinished never blocks for the length of the run.
    ScopedCriticalSection lock(&lock_);
    finished_ = true;
    ErrorChain::release(&result_);
    result_ = error;
}

bool RunProgramThread::isFinished() {
    ScopedCriticalSection lock(&lock_);
    return finished_;
}

void RunProgramThread::waitResult(ErrorChain** out, int32_t milliseconds) {
    while (!isFinished()) host::sleepMilliseconds(static_cast<uint32_t>(milliseconds > 0 ? milliseconds : 0));
    ScopedCriticalSection lock(&lock_);
    ErrorChain::assign(out, result_);
}

}  // namespace AsynchronousRunProgram
