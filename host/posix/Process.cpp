#include "host/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
// This C library's header declares its functions without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <mutex>

#include "host/CommandLine.h"
#include "host/Environment.h"
#include "host/PathMapping.h"
#include "host/posix/Descriptor.h"
#include "host/posix/Spawn.h"

namespace host {

struct Process::State {
    std::mutex mutex;
    pid_t pid = -1;
    // Started by this handle, so collected by it; an opened process is someone else's to collect.
    bool child = true;
    // A descriptor that becomes readable when the program ends, so that a wait with a time-out
    // needs no polling; -1 where the system gives none.
    int pidfd = -1;
    bool ended = false;  // the end was collected; pid may belong to another process now
    int status = 0;
    bool terminated = false;
    uint32_t terminationCode = 0;

    ~State() {
        if (pidfd >= 0) ::close(pidfd);
    }

    // Collects the end of the program when it has ended. Call with the mutex held.
    bool collect() {
        if (ended) return true;
        if (!child) {
            struct pollfd entry = {pidfd, POLLIN, 0};
            int r;
            while ((r = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) {
            }
            if (r <= 0) return false;
            ended = true;
            status = -1;
            return true;
        }
        int s = 0;
        pid_t r;
        while ((r = ::waitpid(pid, &s, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r == 0) return false;
        // ECHILD: something else in this process collected it (SIGCHLD ignored, say); the code
        // is lost, but the program has ended.
        ended = true;
        status = r == pid ? s : -1;
        return true;
    }

    uint32_t code() const {
        if (!child) return terminated ? terminationCode : 0xFFFFFFFFu;
        if (status == -1) return 0xFFFFFFFFu;
        if (terminated && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return terminationCode;
        return static_cast<uint32_t>(exitCodeOfStatus(status));
    }
};

Process::Process() = default;

Process::~Process() {
    if (!state_) return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->child && !state_->collect()) collectInBackground(state_->pid);
}

Process::Process(Process&& other) noexcept : state_(std::move(other.state_)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Process dropped(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

// The ended program stays in the process table until this process ends; then the process that
// adopts it collects it.
void Process::release() { state_.reset(); }

uint32_t Process::id() const { return state_ ? static_cast<uint32_t>(state_->pid) : 0; }

Result Process::wait(uint32_t timeoutMilliseconds) {
    if (!state_) return Result::error(kErrorInvalidHandle);
    State& state = *state_;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.collect()) return Result::success();
    }
    if (timeoutMilliseconds == 0) return Result::error(kErrorWaitTimeout);
    const bool forever = timeoutMilliseconds == kWaitInfinite;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    int pause = 1;  // milliseconds between looks, without a pidfd
    for (;;) {
        int wait = -1;
        if (!forever) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Rounded up, so that the wait never ends a little before its time.
            wait = static_cast<int>(std::max<int64_t>(0, left.count() + 1));
        }
        if (state.pidfd >= 0) {
            struct pollfd entry = {state.pidfd, POLLIN, 0};
            if (::poll(&entry, 1, wait) < 0 && errno != EINTR) return Result::fromErrno(errno);
        } else {
            int step = forever ? pause : std::min(pause, wait);
            struct timespec nap = {step / 1000, (step % 1000) * 1000000L};
            ::nanosleep(&nap, nullptr);
            pause = std::min(pause * 2, 50);
        }
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            if (state.collect()) return Result::success();
        }
        if (!forever && std::chrono::steady_clock::now() >= deadline) return Result::error(kErrorWaitTimeout);
    }
}

Result Process::exitCode(uint32_t& code) {
    if (!state_) return Result::error(kErrorInvalidHandle);
    std::lock_guard<std::mutex> lock(state_->mutex);
    code = state_->collect() ? state_->code() : kStillActive;
    return Result::success();
}

Result Process::terminate(uint32_t exitCode) {
    if (!state_) return Result::error(kErrorInvalidHandle);
    State& state = *state_;
    std::lock_guard<std::mutex> lock(state.mutex);
    // Once the end is collected the id is free for another process, which must never get the
    // signal; until then the ended program holds it. An opened process may have ended unseen: the
    // signal would then reach nothing and be reported as ending it.
    if (!state.child) state.collect();
    if (state.ended) return Result::error(kErrorAccessDenied);
    int rc = state.pidfd >= 0 ? ::pidfd_send_signal(state.pidfd, SIGKILL, nullptr, 0) : ::kill(state.pid, SIGKILL);
    if (rc != 0) return Result::fromErrno(errno);
    if (!state.terminated) {
        state.terminated = true;
        state.terminationCode = exitCode;
    }
    return Result::success();
}

namespace {

// Opens a file that becomes a standard stream of the program, above the three standard
// descriptors, so that handing it to the program never replaces one of the others first.
Result openStreamFile(const StandardStream& stream, Descriptor& fd) {
    const bool reading = stream.open == StreamOpen::ReadExisting;
    int opened = -1;
    bool existed = false;
    Result r = openDescriptor(stream.path, reading ? kAccessRead : kAccessWrite,
                              reading ? Disposition::OpenExisting : Disposition::CreateAlways, 0, opened, existed);
    if (!r.ok()) return r;
    if (opened < 3) {
        int moved = ::fcntl(opened, F_DUPFD_CLOEXEC, 3);
        int err = errno;
        ::close(opened);
        if (moved < 0) return Result::fromErrno(err, stream.path);
        opened = moved;
    }
    fd.reset(opened);
    return Result::success();
}

// The replacing environment with the machine root added, unless it names a root of its own.
std::vector<std::string> withMachineRoot(const std::vector<std::string>& environment) {
    const std::string prefix = std::string(kMachineRootVariable) + "=";
    std::vector<std::string> texts = environment;
    bool named = std::any_of(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.compare(0, prefix.size(), prefix) == 0; });
    if (!named) texts.push_back(prefix + machineRoot());
    return texts;
}

}  // namespace

Result startProcess(const std::vector<std::string>& arguments, const ProcessOptions& options, Process& process) {
    process = Process();
    if (arguments.empty() || arguments[0].empty()) return Result::error(kErrorInvalidParameter);
    SpawnRequest request;
    request.arguments = arguments;
    // A program named by a path is the machine's: one that names no place of it fails with why.
    if (arguments[0].find_first_of("/\\") != std::string::npos) {
        std::string program;
        if (Result r = resolvePathLexically(arguments[0], program); !r.ok()) return r;
    }
    if (!options.workingDirectory.empty()) {
        if (Result r = resolvePath(options.workingDirectory, request.directory); !r.ok()) return r;
        struct stat st;
        if (::stat(request.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Result::error(kErrorDirectory, options.workingDirectory);
    }
    std::vector<std::string> environment;
    if (options.environment) {
        environment = withMachineRoot(*options.environment);
        request.environment = &environment;
    }
    const StandardStream* streams[3] = {&options.input, &options.output, &options.error};
    Descriptor files[3];
    for (int i = 0; i < 3; ++i) {
        switch (streams[i]->kind) {
            case StandardStream::Kind::Inherit:
                break;
            case StandardStream::Kind::Closed:
                request.streams[i].kind = ChildStream::Close;
                break;
            case StandardStream::Kind::File: {
                Result opened = openStreamFile(*streams[i], files[i]);
                if (!opened.ok()) return opened;
                request.streams[i] = ChildStream{ChildStream::Descriptor, files[i].get()};
                break;
            }
        }
    }

    pid_t pid = -1;
    int err = spawnProgram(request, pid);
    if (err != 0) return Result::fromErrno(err, arguments[0]);
    auto state = std::make_unique<Process::State>();
    state->pid = pid;
    // The child cannot be collected before this, so the id is still its own.
    state->pidfd = ::pidfd_open(pid, 0);
    process.state_ = std::move(state);
    return Result::success();
}

Result adoptOrphanedDescendants() {
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return Result::fromErrno(errno, "the child subreaper");
    return Result::success();
}

Result waitForAdoptedChild(uint32_t& id, uint32_t& code) {
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, 0)) < 0 && errno == EINTR) {
    }
    if (pid < 0) return Result::error(errno == ECHILD ? kErrorNoMoreItems : errorFromErrno(errno));
    id = static_cast<uint32_t>(pid);
    code = static_cast<uint32_t>(exitCodeOfStatus(status));
    return Result::success();
}

Result openProcess(uint32_t id, Process& process) {
    process = Process();
    if (id == 0 || id > uint32_t(std::numeric_limits<pid_t>::max())) return Result::error(kErrorInvalidParameter);
    // The descriptor names this one process for as long as it is held, so a signal never reaches
    // another process that got the id after this one ended. The state closes it on every road.
    auto state = std::make_unique<Process::State>();
    state->pid = pid_t(id);
    state->child = false;
    state->pidfd = ::pidfd_open(state->pid, 0);
    if (state->pidfd < 0) {
        // EINVAL: a thread of a process, not the process.
        if (errno == ESRCH || errno == EINVAL) return Result::error(kErrorInvalidParameter);
        return Result::fromErrno(errno);
    }
    // Signal 0 is never sent: it only asks whether this program may end the process.
    if (::pidfd_send_signal(state->pidfd, 0, nullptr, 0) != 0) {
        if (errno == EPERM) return Result::error(kErrorAccessDenied);
        if (errno == ESRCH) return Result::error(kErrorInvalidParameter);
        return Result::fromErrno(errno);
    }
    process.state_ = std::move(state);
    return Result::success();
}

Result startProcess(std::string_view commandLine, const ProcessOptions& options, Process& process) {
    std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty()) {
        process = Process();
        return Result::error(kErrorInvalidParameter);
    }
    return startProcess(words, options, process);
}

}  // namespace host
