#include "host/ConsoleInput.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/posix/Descriptor.h"

#ifdef OSTRA_TEST_HOOKS
#include <stdlib.h>

#include "host/StandardInputSubstitute.h"
#endif

namespace host {

namespace {

// What the signal handlers use: the terminal whose attributes they give back, those attributes
// (written only while no terminal is published), and the pipe that asks the reader to stop.
std::atomic<int> restoreTerminal{-1};
struct termios restoreAttributes = {};
std::atomic<int> stopRequests{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need lock-free descriptors");

// The signals whose default action ends the process (the faults among them come back by
// themselves when the instruction runs again).
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
                                  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,  SIGSTKFLT, SIGPWR};
constexpr size_t kMostHandled = sizeof kEndingSignals / sizeof kEndingSignals[0] + 1 + 64;

bool isFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL || signal == SIGTRAP;
}

// Async-signal-safe: gives the terminal its attributes back, once.
void giveTerminalBack() {
    const int terminal = restoreTerminal.exchange(-1);
    if (terminal >= 0) (void)::tcsetattr(terminal, TCSANOW, &restoreAttributes);
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    giveTerminalBack();
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Raised again, it is taken with its default action as soon as this handler returns.
    if (!(isFault(signal) && info != nullptr && info->si_code > 0)) ::raise(signal);
    errno = saved;
}

void onStopSignal(int) {
    const int saved = errno;
    const int fd = stopRequests.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char request = 1;
        ssize_t n = ::write(fd, &request, 1);  // non-blocking: a full pipe asks already
        (void)n;
    }
    errno = saved;
}

// The state of standard input, made once and never destroyed: the console control thread may
// use it while the process ends.
struct ConsoleInputState {
    // Serialises the readers; held while a read waits, so the abort never takes it.
    std::mutex readMutex;
    InputBuffer buffer;

    std::atomic<bool> aborted{false};
    std::once_flag pipesCreated;
    int wakeRead = -1;
    int wakeWrite = -1;
    int stopRead = -1;

    // Guards the key mode; never held across a wait.
    std::mutex modeMutex;
    // Its users: the hidden mode, and a line being read.
    bool hidden = false;
    bool typing = false;
    // While it has a user: a duplicate of descriptor 0 taken when the mode began (the
    // attributes are given back through it, also after an abort has replaced descriptor 0),
    // and the terminal opened for writing what the keys show. Closed by the reading thread
    // alone: an abort gives the attributes back and leaves them open.
    int terminal = -1;
    int echo = -1;
    // The key mode's attributes are on the terminal.
    bool applied = false;
    struct termios saved = {};
    uint8_t endKey = 0;
    std::string prompt;
    // The line being read when it is shown, to show again after a stop; the reading thread's.
    const std::string* typed = nullptr;
    int handled[kMostHandled] = {};
    size_t handledCount = 0;
};

ConsoleInputState& state() {
    static ConsoleInputState* s = new ConsoleInputState;
    return *s;
}

// The wake pipe and the stop pipe, made at the first read or abort. Without the wake pipe (no
// descriptors left) an abort still ends every later read, but not one already blocked; without
// the stop pipe Ctrl+Z keeps its default action.
void makePipes(ConsoleInputState& s) {
    std::call_once(s.pipesCreated, [&s] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            s.wakeRead = fds[0];
            s.wakeWrite = fds[1];
        }
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            s.stopRead = fds[0];
            stopRequests.store(fds[1]);
        }
        std::atexit(giveTerminalBack);
    });
}

// Whether a stop was asked for; the requests are taken.
bool takeStopRequests(ConsoleInputState& s) {
    bool asked = false;
    char requests[16];
    while (s.stopRead >= 0 && ::read(s.stopRead, requests, sizeof requests) > 0) asked = true;
    return asked;
}

void writeAllTo(int fd, std::string_view bytes) {
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The signals the key mode handles: Ctrl+Z, and those that end the process, where nothing else
// handles or ignores them.
void takeSignalsLocked(ConsoleInputState& s) {
    s.handledCount = 0;
    auto take = [&s](int signal, const struct sigaction& action) {
        struct sigaction current;
        if (s.handledCount == kMostHandled || ::sigaction(signal, nullptr, &current) != 0) return;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
        if (::sigaction(signal, &action, nullptr) == 0) s.handled[s.handledCount++] = signal;
    };
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    if (stopRequests.load() >= 0) take(SIGTSTP, stop);
    struct sigaction ending = {};
    ending.sa_sigaction = onEndingSignal;
    sigemptyset(&ending.sa_mask);
    ending.sa_flags = SA_SIGINFO;
    for (int signal : kEndingSignals) take(signal, ending);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal, ending);
}

// Gives the signals their default actions back, where the handler is still the key mode's.
void releaseSignalsLocked(ConsoleInputState& s) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (size_t i = 0; i < s.handledCount; ++i) {
        struct sigaction current;
        if (::sigaction(s.handled[i], nullptr, &current) != 0) continue;
        const bool ours = (current.sa_flags & SA_SIGINFO) != 0 ? current.sa_sigaction == onEndingSignal
                                                               : current.sa_handler == onStopSignal;
        if (ours) ::sigaction(s.handled[i], &fallback, nullptr);
    }
    s.handledCount = 0;
}

// Puts the key mode's attributes on the terminal, made from those saved.
bool applyKeyModeLocked(ConsoleInputState& s) {
    struct termios keys = s.saved;
    // Signals stay on: Ctrl+C must still reach the console control thread.
    keys.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL);
    keys.c_lflag |= ISIG;
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    restoreAttributes = s.saved;
    restoreTerminal.store(s.terminal);
    takeSignalsLocked(s);
    if (::tcsetattr(s.terminal, TCSANOW, &keys) != 0) {
        restoreTerminal.store(-1);
        releaseSignalsLocked(s);
        return false;
    }
    s.endKey = s.saved.c_cc[VEOF] != _POSIX_VDISABLE ? s.saved.c_cc[VEOF] : 0;
    s.applied = true;
    return true;
}

// Gives the terminal its attributes back; the descriptors stay open.
void giveBackLocked(ConsoleInputState& s) {
    if (!s.applied) return;
    restoreTerminal.store(-1);
    (void)::tcsetattr(s.terminal, TCSANOW, &s.saved);
    releaseSignalsLocked(s);
    s.applied = false;
}

// Turns the key mode on for a user, unless it is on; false when it cannot be (not a terminal,
// or aborted), and the reads go on as they would without it.
bool enterKeyModeLocked(ConsoleInputState& s, std::string_view prompt) {
    if (s.terminal >= 0) return s.applied;
    if (s.aborted.load() || ::isatty(STDIN_FILENO) != 1) return false;
    Descriptor terminal(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
    if (terminal.get() < 0 || ::tcgetattr(terminal.get(), &s.saved) != 0) return false;
    // A terminal opened for reading alone is written through a description of its own.
    Descriptor echo(::open("/proc/self/fd/0", O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (echo.get() < 0) echo.reset(::fcntl(terminal.get(), F_DUPFD_CLOEXEC, 3));
    s.terminal = terminal.get();
    if (!applyKeyModeLocked(s)) {
        s.terminal = -1;
        return false;
    }
    terminal.release();
    s.echo = echo.get();
    echo.release();
    s.prompt.assign(prompt.data(), prompt.size());
    return true;
}

// Turns the key mode off when it has no user left: true when a stop was asked for that is
// still to be taken, now that Ctrl+Z has its default action again. The reading thread's.
bool leaveKeyModeLocked(ConsoleInputState& s) {
    if (s.hidden || s.typing || s.terminal < 0) return false;
    giveBackLocked(s);
    ::close(s.terminal);
    if (s.echo >= 0) ::close(s.echo);
    s.terminal = s.echo = -1;
    s.prompt.clear();
    return takeStopRequests(s);
}

void leaveKeyMode(ConsoleInputState& s) {
    bool stop;
    {
        std::lock_guard<std::mutex> lock(s.modeMutex);
        stop = leaveKeyModeLocked(s);
    }
    if (stop) ::raise(SIGTSTP);
}

// Ctrl+Z in the key mode, on the reading thread: the terminal's attributes back, the process
// stopped as the key would have stopped it, and at its continuation the key mode again (made
// from the attributes the terminal has then) and the prompt shown again.
void stopAndGoOn(ConsoleInputState& s) {
    (void)takeStopRequests(s);
    {
        std::lock_guard<std::mutex> lock(s.modeMutex);
        if (!s.applied) return;
        restoreTerminal.store(-1);
        (void)::tcsetattr(s.terminal, TCSANOW, &s.saved);
        // The shell's word about the stopped job starts a line of its own.
        writeAllTo(s.echo, "\n");
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    struct sigaction ours;
    ::sigaction(SIGTSTP, &fallback, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(SIGTSTP);
    // Continued.
    std::lock_guard<std::mutex> lock(s.modeMutex);
    // An abort meanwhile gave the terminal back for good.
    if (!s.applied) return;
    ::sigaction(SIGTSTP, &ours, nullptr);
    struct termios now;
    if (::tcgetattr(s.terminal, &now) == 0) s.saved = now;
    s.applied = false;
    releaseSignalsLocked(s);
    if (!applyKeyModeLocked(s)) return;
    std::string shown = s.prompt;
    if (s.typed != nullptr) shown += *s.typed;
    writeAllTo(s.echo, shown);
}

// Descriptor 0 as an InputSource: waits on it and on the wake pipe, and takes Ctrl+Z.
class StandardInput : public InputSource {
public:
    // A terminal is read through a description of its own that never blocks: the line the wait
    // saw can be gone by the time it is read (Ctrl+C flushes the terminal's input), and a read
    // blocked on the terminal would not see the abort that follows. Where the terminal cannot
    // be opened again, descriptor 0 is read as it is.
    explicit StandardInput(ConsoleInputState& s)
        : s_(s),
          own_(::isatty(STDIN_FILENO) == 1 ? ::open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                                           : -1),
          from_(own_.get() >= 0 ? own_.get() : STDIN_FILENO) {}

    InputStatus fill(char* data, size_t room, size_t& got) override {
        for (;;) {
            const Wait waited = wait(-1);
            if (waited == Wait::Aborted) return InputStatus::Aborted;
            if (waited == Wait::End) return InputStatus::End;
            if (waited != Wait::Ready) continue;
            ssize_t n = ::read(from_, data, room);
            if (n > 0) {
                got = size_t(n);
                return InputStatus::Read;
            }
            // Another user of the descriptor may have made it non-blocking, or taken the bytes.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // The end, or a terminal that went away (EIO).
            return InputStatus::End;
        }
    }

    bool arrives(int32_t milliseconds) override { return wait(milliseconds) != Wait::Nothing; }

private:
    enum class Wait { Ready, Nothing, End, Aborted };

    // Waits for descriptor 0 (or an abort) at most the milliseconds (-1: without end).
    Wait wait(int32_t milliseconds) {
        for (;;) {
            if (s_.aborted.load()) return Wait::Aborted;
            // A pipe that could not be made is -1, which poll passes over.
            struct pollfd waits[3] = {{from_, POLLIN, 0}, {s_.wakeRead, POLLIN, 0}, {s_.stopRead, POLLIN, 0}};
            int ready = ::poll(waits, 3, milliseconds);
            if (s_.aborted.load()) return Wait::Aborted;
            if (ready < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return Wait::End;
            }
            if ((waits[2].revents & POLLIN) != 0) {
                stopAndGoOn(s_);
                if (milliseconds >= 0) return Wait::Nothing;
                continue;
            }
            if (ready == 0) return Wait::Nothing;
            if ((waits[0].revents & POLLNVAL) != 0) return Wait::End;
            if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            return Wait::Ready;
        }
    }

    ConsoleInputState& s_;
    Descriptor own_;
    int from_;
};

// What a line read in the key mode shows: on the terminal, while the mode's attributes are on.
class TerminalEcho : public InputEcho {
public:
    explicit TerminalEcho(ConsoleInputState& s) : s_(s) {}
    void show(std::string_view bytes) override { writeAllTo(s_.echo, bytes); }

private:
    ConsoleInputState& s_;
};

// Opens /dev/null on exactly the descriptor; false when it cannot.
bool openNullOn(int fd, int flags) {
    int null = ::open("/dev/null", flags | O_CLOEXEC);
    if (null < 0) return false;
    if (null == fd) {
        // The lowest free descriptor was the one wanted: stay open in started programs too.
        ::fcntl(fd, F_SETFD, 0);
        return true;
    }
    bool placed = ::dup2(null, fd) == fd;  // dup2 leaves the copy open across exec
    ::close(null);
    return placed;
}

}  // namespace

void beginLineInput(std::string_view prompt) {
    ConsoleInputState& s = state();
    makePipes(s);
    std::lock_guard<std::mutex> lock(s.modeMutex);
    if (s.typing || !enterKeyModeLocked(s, prompt)) return;
    s.typing = true;
    if (!s.hidden) s.prompt.assign(prompt.data(), prompt.size());
}

InputStatus readConsoleLine(std::string& line, size_t max) {
    ConsoleInputState& s = state();
    makePipes(s);
    std::lock_guard<std::mutex> lock(s.readMutex);
    StandardInput input(s);
    bool keys;
    bool shown;
    uint8_t endKey;
    {
        std::lock_guard<std::mutex> mode(s.modeMutex);
        if (!s.typing && enterKeyModeLocked(s, {})) s.typing = true;
        keys = s.typing;
        shown = !s.hidden;
        endKey = s.endKey;
        s.typed = keys && shown ? &line : nullptr;
    }
    if (!keys) return s.buffer.readLine(input, line, max);
    TerminalEcho echo(s);
    const InputStatus status = s.buffer.readTypedLine(input, line, max, shown ? &echo : nullptr, endKey);
    {
        std::lock_guard<std::mutex> mode(s.modeMutex);
        s.typed = nullptr;
        s.typing = false;
    }
    leaveKeyMode(s);
    return status;
}

InputStatus readConsoleKey(uint8_t& key) {
    ConsoleInputState& s = state();
    makePipes(s);
    std::lock_guard<std::mutex> lock(s.readMutex);
    StandardInput input(s);
    uint8_t endKey = 0;
    {
        std::lock_guard<std::mutex> mode(s.modeMutex);
        if (s.applied) endKey = s.endKey;
    }
    // On a terminal the line discipline already turns Enter into one byte.
    const InputStatus status = s.buffer.readKey(input, key, ::isatty(STDIN_FILENO) != 1);
    if (status == InputStatus::Read && endKey != 0 && key == endKey) return InputStatus::End;
    return status;
}

void beginHiddenInput(std::string_view prompt) {
    ConsoleInputState& s = state();
    makePipes(s);
    std::lock_guard<std::mutex> lock(s.modeMutex);
    if (s.hidden || !enterKeyModeLocked(s, prompt)) return;
    s.hidden = true;
    s.prompt.assign(prompt.data(), prompt.size());
}

void endHiddenInput() {
    ConsoleInputState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.modeMutex);
        if (!s.hidden) return;
        s.hidden = false;
    }
    leaveKeyMode(s);
}

void abortConsoleInput() {
    ConsoleInputState& s = state();
    makePipes(s);
    // The flag first, so that a read the pipe wakes sees it.
    if (s.aborted.exchange(true)) return;
    if (s.wakeWrite >= 0) {
        const char wake = 1;
        ssize_t n = ::write(s.wakeWrite, &wake, 1);  // never drained: every later wait ends at once
        (void)n;
    }
    (void)openNullOn(STDIN_FILENO, O_RDONLY);
    std::lock_guard<std::mutex> lock(s.modeMutex);
    giveBackLocked(s);
}

bool consoleInputAborted() { return state().aborted.load(); }

void giveConsoleTerminalBack() { giveTerminalBack(); }

void openClosedStandardStreams() {
    const int flags[3] = {O_RDONLY, O_WRONLY, O_WRONLY};
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) (void)openNullOn(fd, flags[fd]);
    }
}

#ifdef OSTRA_TEST_HOOKS

struct StandardInputSubstitute::Descriptors {
    int original = -1;  // descriptor 0 as it was
    int writer = -1;    // the pipe's writing end, or the terminal's master
    int terminal = -1;  // the terminal's own side, kept for its attributes
};

namespace {

void forgetBufferedInput() {
    ConsoleInputState& s = state();
    std::lock_guard<std::mutex> lock(s.readMutex);
    s.buffer.clear();
}

bool terminalModesOf(int fd, StandardInputSubstitute::Modes& modes) {
    struct termios attributes;
    if (::tcgetattr(fd, &attributes) != 0) return false;
    modes.echo = (attributes.c_lflag & ECHO) != 0;
    modes.canonical = (attributes.c_lflag & ICANON) != 0;
    modes.signals = (attributes.c_lflag & ISIG) != 0;
    return true;
}

}  // namespace

StandardInputSubstitute::StandardInputSubstitute(Kind kind) : fds_(new Descriptors) {
    fds_->original = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    int reader = -1;
    if (kind == Kind::Pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        reader = fds[0];
        fds_->writer = fds[1];
    } else {
        fds_->writer = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fds_->writer < 0 || ::grantpt(fds_->writer) != 0 || ::unlockpt(fds_->writer) != 0) return;
        const char* name = ::ptsname(fds_->writer);
        if (name == nullptr) return;
        reader = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        fds_->terminal = ::fcntl(reader, F_DUPFD_CLOEXEC, 3);
    }
    if (reader < 0) return;
    ready_ = ::dup2(reader, STDIN_FILENO) == STDIN_FILENO;
    ::close(reader);
    forgetBufferedInput();
}

StandardInputSubstitute::~StandardInputSubstitute() {
    forgetBufferedInput();
    if (fds_->original >= 0) {
        ::dup2(fds_->original, STDIN_FILENO);
        ::close(fds_->original);
    }
    if (fds_->writer >= 0) ::close(fds_->writer);
    if (fds_->terminal >= 0) ::close(fds_->terminal);
}

bool StandardInputSubstitute::type(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fds_->writer, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string StandardInputSubstitute::shown(size_t bytes) {
    std::string text;
    if (fds_->terminal < 0 || fds_->writer < 0) return text;
    // The terminal passes what was written on to this side a moment later.
    for (int waited = 0; text.size() < bytes && waited < 200; ++waited) {
        struct pollfd wait = {fds_->writer, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0) continue;
        char chunk[256];
        ssize_t n = ::read(fds_->writer, chunk, sizeof chunk);
        if (n > 0) text.append(chunk, size_t(n));
    }
    return text;
}

void StandardInputSubstitute::endInput() {
    if (fds_->writer >= 0) ::close(fds_->writer);
    fds_->writer = -1;
}

std::string StandardInputSubstitute::terminalAttributes() const {
    struct termios attributes;
    if (fds_->terminal < 0 || ::tcgetattr(fds_->terminal, &attributes) != 0) return std::string();
    // Field by field: the structure's padding holds whatever the stack held.
    std::string bytes;
    auto add = [&bytes](const void* field, size_t size) { bytes.append(static_cast<const char*>(field), size); };
    add(&attributes.c_iflag, sizeof attributes.c_iflag);
    add(&attributes.c_oflag, sizeof attributes.c_oflag);
    add(&attributes.c_cflag, sizeof attributes.c_cflag);
    add(&attributes.c_lflag, sizeof attributes.c_lflag);
    add(attributes.c_cc, sizeof attributes.c_cc);
    const speed_t speeds[2] = {::cfgetispeed(&attributes), ::cfgetospeed(&attributes)};
    add(speeds, sizeof speeds);
    return bytes;
}

bool StandardInputSubstitute::terminalModes(Modes& modes) const {
    return fds_->terminal >= 0 && terminalModesOf(fds_->terminal, modes);
}

bool StandardInputSubstitute::standardInputModes(Modes& modes) { return terminalModesOf(STDIN_FILENO, modes); }

#endif

}  // namespace host
