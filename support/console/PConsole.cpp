/*
 * Turns log messages into prefixed lines and hands them to the Write of a derived console. Printf
 * and Alert format through printFormatted, which ends in PrintLine, so the line layout is decided
 * in one place. PrintLine builds the prefix on the stack, then writes prefix, text and line end in
 * that order. The clock behind the stamps is one process-wide pointer shared by all consoles.
 */
#include "support/console/PConsole.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "host/Thread.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/StringBuilder.h"

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Messages up to this many bytes less one are formatted without the heap.
constexpr int32_t kStackMessageSize = 1024;

std::atomic<ConsoleClock> g_clock{nullptr};

// Clamps instead of failing, so a clock that reports month 0 gives index -1 and prints "Jan", and
// month 13 prints "Dec".
const char* monthName(int index) {
    if (index < 0) index = 0;
    if (index > 11) index = 11;
    return kMonthNames[index];
}

// The prefix of one line: short and of bounded length, so it lives on the stack.
class Prefix {
public:
    void append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(text_ + length_, sizeof text_ - size_t(length_), format, args);
        va_end(args);
        if (n <= 0) return;
        // vsnprintf returns the length it wanted, not what it stored. With length_ at 150, room is
        // 9, so a 20-byte result moves length_ to 159, where the NUL stands, and never past the
        // array.
        int room = int(sizeof text_) - 1 - length_;
        length_ += n < room ? n : room;
    }
    const char* text() const { return text_; }
    int32_t length() const { return length_; }

private:
    // Every field at its widest fits: counter 14, thread id 16, stamp 72 and the blanks.
    char text_[160] = {};
    int32_t length_ = 0;
};

bool readClock(host::LocalTime& time) {
    ConsoleClock clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock(time) : host::localTime(time);
}

}  // namespace

ConsoleClock setConsoleClock(ConsoleClock clock) {
    return g_clock.exchange(clock, std::memory_order_acq_rel);
}

void PConsole::Open(ErrorChain** error, const char*, uint32_t) {
    ErrorChain::release(error);
}

void PConsole::Close(ErrorChain** error) {
    ErrorChain::release(error);
}

void PConsole::PrintLine(const char* text) {
    if (!enabled) return;
    int32_t bits = flags;
    Prefix prefix;
    // fetch_add returns the value before the increment, so a console's first counted line is
    // numbered 0.
    if (bits & kLineCounter) prefix.append("%4i:  ", count_.fetch_add(1, std::memory_order_relaxed));
    if (bits & kThreadId) prefix.append("[TID:0x%08X] ", static_cast<unsigned>(host::currentThreadId()));
    if (bits & kLocalTime) {
        host::LocalTime now;
        if (readClock(now)) {
            prefix.append("[%i/%s/%i|%02i:%02i:%02i]", now.year, monthName(now.month - 1), now.day, now.hour,
                          now.minute, now.second);
        }
        // Appended even when the clock gave no time: the stamp is then missing, but the blanks
        // stay.
        prefix.append("    ");
    }

    Write(prefix.text(), prefix.length());
    // A text beyond one write's count goes in several, so that nothing is cut.
    const char* rest = text != nullptr ? text : "";
    size_t left = std::strlen(rest);
    // Runs at least once, so an empty or null text still makes its Write, with length 0.
    do {
        int32_t n = left > size_t(INT_MAX) ? INT_MAX : int32_t(left);
        Write(rest, n);
        rest += n;
        left -= size_t(n);
    } while (left > 0);
    Write("\r\n", 2);
}

void PConsole::printFormatted(const char* lead, const char* format, va_list args) {
    char stack[kStackMessageSize];
    StringBuilder message(stack, kStackMessageSize, 0);
    if (lead != nullptr) message.append(lead);
    message.appendFormatV(format, args);
    PrintLine(message.c_str());
}

void PConsole::Printf(const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    printFormatted(nullptr, format, args);
    va_end(args);
}

void PConsole::Alert(const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    printFormatted("*** ALERT! ", format, args);
    va_end(args);
}
