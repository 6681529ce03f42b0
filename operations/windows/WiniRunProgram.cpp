// Every program that the installer starts and every document it opens: on this thread, on a
// worker while the front end stays alive, or with its output read back.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/OpenDocument.h"
#include "host/Process.h"
#include "host/Security.h"
#include "host/Time.h"
#include "model/InstallerRecords.h"
#include "model/InstallerUI.h"
#include "operations/windows/RunProgram.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/StringBuilder.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/threads/ThreadManager.h"

namespace {

constexpr const char* kRunLocation = "Wini::runProgram";
constexpr const char* kCreateLocation = "Wini::createProcess";
constexpr const char* kPipeProcessLocation = "Wini::pipeProcess";
// A command line, with its end, must fit a signed 32-bit length.
constexpr int64_t kLongestCommandLine = 2147483646;
// How long an asynchronous run's result is looked for once it is finished or cut.
constexpr int32_t kResultWaitMilliseconds = 100;
// The pause between two looks at a "-stop" run.
constexpr int32_t kStopRequestPollMilliseconds = 100;
constexpr const char* kStopArgument = "-stop";

#ifdef OSTRA_TEST_HOOKS
std::atomic<void (*)(uint32_t)> pauseSeam{nullptr};
std::atomic<int64_t> longestCommandLineSeam{0};
std::atomic<uint32_t> stopRequestSeam{0};
#endif

void pause(uint32_t milliseconds) {
#ifdef OSTRA_TEST_HOOKS
    if (void (*seam)(uint32_t) = pauseSeam.load()) return seam(milliseconds);
#endif
    host::sleepMilliseconds(milliseconds);
}

int64_t longestCommandLine() {
#ifdef OSTRA_TEST_HOOKS
    if (const int64_t seam = longestCommandLineSeam.load()) return seam;
#endif
    return kLongestCommandLine;
}

uint32_t stopRequestLimit() {
#ifdef OSTRA_TEST_HOOKS
    if (const uint32_t seam = stopRequestSeam.load()) return seam;
#endif
    return Wini::kStopRequestMilliseconds;
}

// A failed start as the system words it: "(n) text", or "(n) <unknown>" for a number without a
// text.
void makeStartError(ErrorChain** error, const char* location, const host::Result& failed, const char* what) {
    makeHostError(error, location, failed, "%s: %s%s", what, HostErrorText(failed).c_str(),
                  host::findErrorText(failed.code) != nullptr ? "" : "<unknown>");
}

// The process's error mode for the program's start, put back on every way out.
class ErrorModeScope {
public:
    explicit ErrorModeScope(const RunProgramDesc* extended) {
        if (extended == nullptr || !extended->errorModeGiven) return;
        previous_ = host::setErrorMode(static_cast<uint32_t>(extended->errorMode));
        changed_ = true;
    }
    ~ErrorModeScope() {
        if (changed_) (void)host::setErrorMode(previous_);
    }
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;

private:
    uint32_t previous_ = 0;
    bool changed_ = false;
};

// The standard streams of the entries: the first file entry of each stream that can be opened.
// Once one is, the program gets no stream but the opened ones; otherwise it keeps the caller's.
void applyPipes(host::ProcessOptions& options, const RunProgramDesc& extended) {
    FilePipe pipes[4];  // by the entries' stream numbers; 0 is not one
    bool anyOpened = false;
    for (const RunProgramPipe& entry : extended.pipes) {
        if (entry.destination != RunProgramPipe::kFile) continue;
        if (entry.stream < RunProgramPipe::kStdout || entry.stream > RunProgramPipe::kStdin) continue;
        FilePipe& pipe = pipes[entry.stream];
        if (pipe.opened()) continue;
        // A file that cannot be opened leaves its stream as it is; its error is not wanted.
        ScopedErrorChain dropped;
        pipe.init(dropped.out(), entry.file.c_str(), entry.stream == RunProgramPipe::kStdin);
        anyOpened = anyOpened || pipe.opened();
    }
    if (!anyOpened) return;
    auto streamOf = [&](int32_t stream) {
        return pipes[stream].opened() ? pipes[stream].stream() : host::StandardStream::closed();
    };
    options.output = streamOf(RunProgramPipe::kStdout);
    options.error = streamOf(RunProgramPipe::kStderr);
    options.input = streamOf(RunProgramPipe::kStdin);
}

}  // namespace

#ifdef OSTRA_TEST_HOOKS
void Wini::setRunProgramSeams(const RunProgramSeams& seams) {
    pauseSeam.store(seams.pause);
    longestCommandLineSeam.store(seams.longestCommandLine);
    stopRequestSeam.store(seams.stopRequestMilliseconds);
}
#endif

void Wini::runProgram(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                      const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds, String* output,
                      RunProgramDesc* extended) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (program == nullptr || program[0] == '\0') {
        makeError(error, kRunLocation, -1, "No file to run was supplied!");
        return;
    }
    const bool capture = (flags & kRunCapture) != 0 && output != nullptr;
    if ((flags & kRunDocument) != 0) {
        const host::Result opened = host::openDocument(program);
        if (!opened.ok()) makeStartError(error, kRunLocation, opened, "Could not start ShellExecute");
        return;
    }
    if ((flags & kRunAsynchronous) != 0 && !capture) {
        runAsynchronously(error, program, arguments, flags, workingDirectory, ui, pollMilliseconds, extended, 0);
        return;
    }
    std::string commandLine = runCommandLine(program, arguments, flags, false);
    if (!capture) {
        createProcess(error, commandLine.c_str(), workingDirectory, flags, extended);
        return;
    }
    if (extended != nullptr) {
        debugLine("WARNING: Extended RunProgram params are not supported for piped programs");
        for (const String& argument : extended->arguments) {
            commandLine += ' ';
            commandLine += argument.c_str() != nullptr ? argument.c_str() : "";
        }
    }
    pipeProcess(error, commandLine.c_str(), output, workingDirectory);
}

void Wini::runAsynchronously(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                             const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds,
                             RunProgramDesc* extended, uint32_t timeLimit) {
    RunProgramParams params;
    params.program.assign(program);
    params.arguments.assign(arguments != nullptr ? arguments : "");
    params.workingDirectory.assign(workingDirectory != nullptr ? workingDirectory : "");
    params.flags = flags;
    params.extended = extended;
    if (threadManager_ == nullptr) threadManager_ = TUtils::createThreadManager();
    if (threadManager_ == nullptr) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    AsynchronousRunProgram::RunProgramThread thread;
    if (const int32_t refused = threadManager_->startProcedure(&thread, &params); refused != 0) {
        makeStartError(error, kRunLocation, host::Result::error(static_cast<uint32_t>(refused)),
                       "Could not start the program's worker");
        return;
    }
    const uint32_t poll = pollMilliseconds > 0 ? static_cast<uint32_t>(pollMilliseconds) : 0;
    const uint64_t begun = host::monotonicMilliseconds();
    int32_t progress = 0;
    bool cut = false;
    while (!thread.isFinished()) {
        if (ui != nullptr) {
            ui->processEvents();
            if ((flags & kRunProgress) != 0) {
                (void)ui->setProgress(progress);
                if (progress < 100) ++progress;
            }
        }
        if (timeLimit != 0 && host::monotonicMilliseconds() - begun >= timeLimit) {
            // The worker waits for its program without limit: ending the program ends its wait,
            // so the worker is free again and never left to the thread manager's stop.
            thread.cut();
            cut = true;
            break;
        }
        if (poll != 0) pause(poll);
    }
    // The worker is done with the params before the run is finished; this thread never returns
    // before that.
    thread.waitResult(error, kResultWaitMilliseconds);
    if (cut) {
        makeHostError(error, kRunLocation, host::Result::error(host::kErrorWaitTimeout),
                      "%s did not end within %u ms and was ended: %s", program, timeLimit,
                      HostErrorText(host::Result::error(host::kErrorWaitTimeout)).c_str());
    }
}

void Wini::createProcess(ErrorChain** error, const char* commandLine, const char* workingDirectory, int32_t flags,
                         RunProgramDesc* extended, ProcessWatch* watch) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (commandLine == nullptr || commandLine[0] == '\0') {
        makeError(error, kCreateLocation, -1, "Empty command line!");
        return;
    }
    // The line's own words first; each argument of the description is one more word, whole, so
    // a path with blanks or quotes in it reaches the program as it was given.
    std::vector<std::string> words = host::splitCommandLine(commandLine);
    int64_t length = static_cast<int64_t>(std::strlen(commandLine));
    host::ProcessOptions options;
    if (workingDirectory != nullptr) options.workingDirectory = workingDirectory;
    const ErrorModeScope errorMode(extended);
    if (extended != nullptr) {
        buildEnvironmentBlock(options.environment, *extended);
        applyPipes(options, *extended);
        for (const String& argument : extended->arguments) {
            words.emplace_back(argument.c_str() != nullptr ? argument.c_str() : "");
            length += 1 + static_cast<int64_t>(words.back().size());
        }
    }
    if (length > longestCommandLine()) {
        makeError(error, kCreateLocation, -1, "Command line is too long");
        return;
    }
    host::Process process;
    const host::Result started = host::startProcess(words, options, process);
    if (!started.ok()) {
        makeStartError(error, kCreateLocation, started, "CreateProcess(..) failed");
        return;
    }
    if ((flags & kRunWait) == 0) return;
    if (watch != nullptr) watch->started(process);
    const host::Result waited = process.wait(host::kWaitInfinite);
    if (watch != nullptr) watch->ended();
    uint32_t code = 0xFFFFFFFFu;
    if (!waited.ok() || !process.exitCode(code).ok()) code = 0xFFFFFFFFu;
    const int32_t exitCode = static_cast<int32_t>(code);
    if (exitCode != 0) makeError(error, kCreateLocation, exitCode, "Created process exit code: %d", exitCode);
}

void Wini::pipeProcess(ErrorChain** error, const char* commandLine, String* output, const char* workingDirectory) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (commandLine == nullptr || commandLine[0] == '\0') {
        makeError(error, kPipeProcessLocation, -1, "Empty command line!");
        return;
    }
    // The working directory is set in the program alone: this process's own is never changed, so
    // other threads never see it move, and it need not be read first (so "Failed to determine
    // current directory!" cannot happen).
    errno = 0;
    std::FILE* pipe = InstallerFileUtils::openPipe(commandLine, "r", workingDirectory);
    if (pipe == nullptr) {
        makeError(error, kPipeProcessLocation, errno, "Failed to open process pipe");
        return;
    }
    StringBuilder text(2048, 1.5f);
    char piece[2048];
    while (std::fgets(piece, sizeof piece, pipe) != nullptr) text.append(piece);
    (void)InstallerFileUtils::closePipe(pipe);
    if (output != nullptr) *output = text.toString();
}

void Wini::requestStop(ErrorChain** error, const char* program) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (program == nullptr || program[0] == '\0') {
        makeError(error, kRunLocation, -1, "No file to run was supplied!");
        return;
    }
    runAsynchronously(error, program, kStopArgument, kRunAsynchronous, nullptr, nullptr, kStopRequestPollMilliseconds,
                      nullptr, stopRequestLimit());
}
