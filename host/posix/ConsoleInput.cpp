#include "host/ConsoleInput.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "host/posix/Descriptor.h"

#ifdef OSTRA_TEST_HOOKS
#include <stdlib.h>

#include "host/StandardInputSubstitute.h"
#endif

namespace host {

InputStatus InputBuffer::more(InputSource& source) {
    if (start_ < end_) return InputStatus::Read;
    start_ = end_ = 0;
    size_t got = 0;
    InputStatus status = source.fill(bytes_, kSize, got);
    if (status != InputStatus::Read) return status;
    end_ = got < kSize ? got : kSize;
    return end_ > 0 ? InputStatus::Read : InputStatus::End;
}

InputStatus InputBuffer::readLine(InputSource& source, std::string& line, size_t max) {
    line.clear();
    bool any = false;       // a byte of this line was read
    bool lastWasCr = false;  // the line's last byte so far, kept or not, is a CR
    bool cut = false;        // a byte was dropped
    for (;;) {
        InputStatus status = more(source);
        if (status == InputStatus::Aborted) {
            line.clear();
            return status;
        }
        if (status == InputStatus::End) {
            if (!any) return status;
            break;
        }
        if (dropLineFeed_) {
            dropLineFeed_ = false;
            if (bytes_[start_] == '\n') {
                ++start_;
                continue;
            }
        }
        const char* from = bytes_ + start_;
        const void* at = std::memchr(from, '\n', end_ - start_);
        const size_t length = at != nullptr ? size_t(static_cast<const char*>(at) - from) : end_ - start_;
        if (length > 0) {
            any = true;
            lastWasCr = from[length - 1] == '\r';
            const size_t kept = line.size() < max ? std::min(length, max - line.size()) : 0;
            line.append(from, kept);
            cut = cut || kept < length;
        }
        start_ += length;
        if (at != nullptr) {
            ++start_;
            break;
        }
    }
    // The CR of a CR LF line end, when it was kept.
    if (lastWasCr && !cut && !line.empty()) line.pop_back();
    return InputStatus::Read;
}

InputStatus InputBuffer::readKey(InputSource& source, uint8_t& key, bool returnEndsLine) {
    for (;;) {
        InputStatus status = more(source);
        if (status != InputStatus::Read) return status;
        key = static_cast<uint8_t>(bytes_[start_++]);
        if (dropLineFeed_) {
            dropLineFeed_ = false;
            if (key == '\n') continue;
        }
        dropLineFeed_ = returnEndsLine && key == '\r';
        return InputStatus::Read;
    }
}

void InputBuffer::clear() {
    start_ = end_ = 0;
    dropLineFeed_ = false;
}

namespace {

// The state of standard input, made once and never destroyed: the console control thread may
// use it while the process ends.
struct ConsoleInputState {
    // Serialises the readers; held while a read waits, so the abort never takes it.
    std::mutex readMutex;
    InputBuffer buffer;

    std::atomic<bool> aborted{false};
    std::once_flag wakeCreated;
    int wakeRead = -1;
    int wakeWrite = -1;

    // Guards the hidden mode; never held across a wait.
    std::mutex modeMutex;
    bool hidden = false;
    // A duplicate of descriptor 0 taken when the mode began: the attributes are given back
    // through it, also after an abort has replaced descriptor 0.
    int terminal = -1;
    struct termios saved = {};
};

ConsoleInputState& state() {
    static ConsoleInputState* s = new ConsoleInputState;
    return *s;
}

// The wake pipe, made at the first read or abort. Without it (no descriptors left) an abort
// still ends every later read, but not one already blocked.
void makeWakePipe(ConsoleInputState& s) {
    std::call_once(s.wakeCreated, [&s] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
        s.wakeRead = fds[0];
        s.wakeWrite = fds[1];
    });
}

// Descriptor 0 as an InputSource: waits on it and on the wake pipe.
class StandardInput : public InputSource {
public:
    explicit StandardInput(ConsoleInputState& s) : s_(s) {}

    InputStatus fill(char* data, size_t room, size_t& got) override {
        // A terminal is read through a description of its own that never blocks: the line the
        // wait saw can be gone by the time it is read (Ctrl+C flushes the terminal's input), and
        // a read blocked on the terminal would not see the abort that follows. Where the
        // terminal cannot be opened again, descriptor 0 is read as it is.
        Descriptor own(::isatty(STDIN_FILENO) == 1
                           ? ::open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                           : -1);
        const int from = own.get() >= 0 ? own.get() : STDIN_FILENO;
        for (;;) {
            if (s_.aborted.load()) return InputStatus::Aborted;
            struct pollfd waits[2] = {{from, POLLIN, 0}, {s_.wakeRead, POLLIN, 0}};
            int ready = ::poll(waits, s_.wakeRead >= 0 ? 2 : 1, -1);
            if (s_.aborted.load()) return InputStatus::Aborted;
            if (ready < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return InputStatus::End;
            }
            if ((waits[0].revents & POLLNVAL) != 0) return InputStatus::End;
            if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            ssize_t n = ::read(from, data, room);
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

private:
    ConsoleInputState& s_;
};

// Gives the terminal its attributes back; the caller holds the mode lock.
void endHiddenLocked(ConsoleInputState& s) {
    if (!s.hidden) return;
    (void)::tcsetattr(s.terminal, TCSANOW, &s.saved);
    ::close(s.terminal);
    s.terminal = -1;
    s.hidden = false;
}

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

InputStatus readConsoleLine(std::string& line, size_t max) {
    ConsoleInputState& s = state();
    makeWakePipe(s);
    std::lock_guard<std::mutex> lock(s.readMutex);
    StandardInput input(s);
    return s.buffer.readLine(input, line, max);
}

InputStatus readConsoleKey(uint8_t& key) {
    ConsoleInputState& s = state();
    makeWakePipe(s);
    std::lock_guard<std::mutex> lock(s.readMutex);
    StandardInput input(s);
    // On a terminal the line discipline already turns Enter into one byte.
    return s.buffer.readKey(input, key, ::isatty(STDIN_FILENO) != 1);
}

void beginHiddenInput() {
    ConsoleInputState& s = state();
    std::lock_guard<std::mutex> lock(s.modeMutex);
    if (s.hidden || s.aborted.load() || ::isatty(STDIN_FILENO) != 1) return;
    int terminal = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (terminal < 0) return;
    struct termios attributes;
    if (::tcgetattr(terminal, &attributes) != 0) {
        ::close(terminal);
        return;
    }
    s.saved = attributes;
    // Signals stay on: Ctrl+C must still reach the console control thread.
    attributes.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL);
    attributes.c_lflag |= ISIG;
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
    if (::tcsetattr(terminal, TCSANOW, &attributes) != 0) {
        ::close(terminal);
        return;
    }
    s.terminal = terminal;
    s.hidden = true;
}

void endHiddenInput() {
    ConsoleInputState& s = state();
    std::lock_guard<std::mutex> lock(s.modeMutex);
    endHiddenLocked(s);
}

void abortConsoleInput() {
    ConsoleInputState& s = state();
    makeWakePipe(s);
    // The flag first, so that a read the pipe wakes sees it.
    if (s.aborted.exchange(true)) return;
    if (s.wakeWrite >= 0) {
        const char wake = 1;
        ssize_t n = ::write(s.wakeWrite, &wake, 1);  // never drained: every later wait ends at once
        (void)n;
    }
    (void)openNullOn(STDIN_FILENO, O_RDONLY);
    std::lock_guard<std::mutex> lock(s.modeMutex);
    endHiddenLocked(s);
}

bool consoleInputAborted() { return state().aborted.load(); }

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
