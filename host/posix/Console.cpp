#include "host/Console.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/ConsoleInput.h"

namespace host {

namespace {

int descriptorOf(ConsoleStream stream) { return stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO; }
FILE* fileOf(ConsoleStream stream) { return stream == ConsoleStream::Output ? stdout : stderr; }

std::atomic<uint16_t>& attributesOf(ConsoleStream stream) {
    static std::atomic<uint16_t> attributes[2] = {{kDefaultConsoleAttributes}, {kDefaultConsoleAttributes}};
    return attributes[stream == ConsoleStream::Output ? 0 : 1];
}

// ANSI numbers its colours red 1, green 2, blue 4; Windows has blue in the lowest bit.
int ansiColour(unsigned bits) { return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0); }

// The console control handler. Signals only write their number into a pipe; a thread of
// our own reads it and calls the handler, where locks and allocation are allowed.
constexpr int kControlSignals[] = {SIGINT, SIGHUP, SIGTERM};
constexpr size_t kControlSignalCount = sizeof kControlSignals / sizeof kControlSignals[0];

std::atomic<int> controlWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free descriptor");

struct ControlState {
    std::mutex mutex;
    ConsoleControlHandler handler;
    // A handler call in progress; a new registration waits for it, so that its owner may
    // free what the old handler uses as soon as the registration returns.
    bool calling = false;
    std::condition_variable callDone;
    std::thread::id dispatcher;
    bool dispatcherStarted = false;
    bool installed = false;
    struct sigaction previous[kControlSignalCount];
};

// Never destroyed: the dispatcher thread uses it until the process has ended.
ControlState& controlState() {
    static ControlState* state = new ControlState;
    return *state;
}

uint32_t eventOf(int signal) {
    switch (signal) {
        case SIGINT: return kCtrlCEvent;
        case SIGHUP: return kCtrlCloseEvent;
        default: return kCtrlShutdownEvent;
    }
}

void onControlSignal(int signal) {
    int saved = errno;
    int fd = controlWakeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        unsigned char number = static_cast<unsigned char>(signal);
        // The pipe is non-blocking: when it is full, enough events wait already.
        ssize_t n = ::write(fd, &number, 1);
        (void)n;
    }
    errno = saved;
}

sigset_t controlSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kControlSignals) sigaddset(&set, signal);
    return set;
}

// What the signal would have done without our handler: nothing when it was ignored, else
// its default action, which ends the process. The signal is raised on this thread with
// the default action in place, so the process has ended before raise() could return.
void takeDefaultAction(int signal) {
    ControlState& state = controlState();
    std::lock_guard<std::mutex> lock(state.mutex);
    struct sigaction original;
    if (state.installed) {
        size_t i = 0;
        while (kControlSignals[i] != signal) ++i;
        original = state.previous[i];
    } else {
        ::sigaction(signal, nullptr, &original);
    }
    if (!(original.sa_flags & SA_SIGINFO) && original.sa_handler == SIG_IGN) return;
    // The process ends here: a terminal left without echo would stay so for the shell.
    giveConsoleTerminalBack();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

void dispatchControlEvents(int readFd) {
    sigset_t blocked = controlSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    for (;;) {
        unsigned char number = 0;
        ssize_t n = ::read(readFd, &number, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        int signal = number;
        ControlState& state = controlState();
        ConsoleControlHandler handler;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            handler = state.handler;
            state.calling = bool(handler);
        }
        bool handled = handler && handler(eventOf(signal));
        handler = nullptr;  // its captures go before the registration may return
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.calling = false;
        }
        state.callDone.notify_all();
        if (!handled) takeDefaultAction(signal);
    }
}

Result startDispatcher(ControlState& state) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Result::fromErrno(errno, "console control pipe");
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    try {
        std::thread dispatcher(dispatchControlEvents, fds[0]);
        state.dispatcher = dispatcher.get_id();
        dispatcher.detach();
    } catch (const std::system_error&) {
        ::close(fds[0]);
        ::close(fds[1]);
        return Result::error(kErrorNoSystemResources, "console control thread");
    }
    controlWakeFd.store(fds[1]);
    state.dispatcherStarted = true;
    return Result::success();
}

void restoreDispositions(ControlState& state, size_t count) {
    for (size_t i = 0; i < count; ++i) ::sigaction(kControlSignals[i], &state.previous[i], nullptr);
}

}  // namespace

bool consoleStreamValid(ConsoleStream stream) { return ::fcntl(descriptorOf(stream), F_GETFD) != -1; }

bool isTerminal(ConsoleStream stream) { return ::isatty(descriptorOf(stream)) == 1; }

Result consoleWrite(ConsoleStream stream, std::string_view bytes) {
    if (bytes.empty()) return Result::success();
    FILE* file = fileOf(stream);
    // Through stdio, so that our text and the C library's printf keep their order.
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    int flushed = std::fflush(file);
    if (written != bytes.size() || flushed != 0) {
        int err = errno;
        std::clearerr(file);
        const char* name = stream == ConsoleStream::Output ? "standard output" : "standard error";
        return Result::fromErrno(err ? err : EIO, name);
    }
    return Result::success();
}

uint16_t consoleAttributes(ConsoleStream stream) { return attributesOf(stream).load(); }

Result setConsoleAttributes(ConsoleStream stream, uint16_t attributes) {
    Result r = consoleWrite(stream, ansiSequence(attributes));
    if (r.ok()) attributesOf(stream).store(attributes);
    return r;
}

std::string ansiSequence(uint16_t attributes) {
    attributes &= 0xFF;
    if (attributes == kDefaultConsoleAttributes) return "\x1b[0m";
    unsigned foreground = attributes & 0xF;
    unsigned background = (attributes >> 4) & 0xF;
    std::string sequence = "\x1b[0";
    if (foreground != kDefaultConsoleAttributes) {
        int base = (foreground & kForegroundIntensity) ? 90 : 30;
        sequence += ";" + std::to_string(base + ansiColour(foreground));
    }
    if (background != 0) {
        int base = (background & (kBackgroundIntensity >> 4)) ? 100 : 40;
        sequence += ";" + std::to_string(base + ansiColour(background));
    }
    sequence += "m";
    return sequence;
}

Result consoleWindowSize(int& columns, int& rows) {
    struct winsize size = {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return Result::fromErrno(errno == ENOTTY ? EBADF : errno, "standard output");
    if (size.ws_col == 0 || size.ws_row == 0) return Result::error(kErrorInvalidHandle, "standard output");
    columns = size.ws_col;
    rows = size.ws_row;
    return Result::success();
}

Result setConsoleControlHandler(ConsoleControlHandler handler) {
    ControlState& state = controlState();
    std::unique_lock<std::mutex> lock(state.mutex);
    // A handler that registers another from inside its call cannot wait for itself.
    if (std::this_thread::get_id() != state.dispatcher) state.callDone.wait(lock, [&] { return !state.calling; });
    if (!handler) {
        state.handler = nullptr;
        if (state.installed) restoreDispositions(state, kControlSignalCount);
        state.installed = false;
        return Result::success();
    }
    if (!state.dispatcherStarted) {
        Result r = startDispatcher(state);
        if (!r.ok()) return r;
    }
    state.handler = std::move(handler);
    if (state.installed) return Result::success();

    struct sigaction action = {};
    action.sa_handler = onControlSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kControlSignalCount; ++i) {
        if (::sigaction(kControlSignals[i], &action, &state.previous[i]) != 0) {
            int err = errno;
            restoreDispositions(state, i);
            state.handler = nullptr;
            return Result::fromErrno(err, "console control handler");
        }
    }
    state.installed = true;
    return Result::success();
}

}  // namespace host
