// The log console: a sink that writes one line per message, prefixed as its flags choose with
// a line counter, the thread id and the local time. Every diagnostic line of the system and the
// action log go through one.
//
// The line format, for flags 7: "%4i:  " with the counter, "[TID:0x%08X] " with the calling
// thread's id, the stamp "[%i/%s/%i|%02i:%02i:%02i]" (year, "Jan".."Dec", day, hour, minute,
// second) and four blanks, then the message and "\r\n". A line is written as three writes
// (prefix, message, line end) without a lock, so lines of two threads may interleave; the
// counter is atomic, so no two lines get the same number.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "host/Time.h"

struct ErrorChain;

class PConsole {
public:
    // Prefix bits.
    static constexpr int32_t kLineCounter = 1;
    static constexpr int32_t kLocalTime = 2;
    static constexpr int32_t kThreadId = 4;
    static constexpr int32_t kDefaultFlags = kLineCounter | kLocalTime;

    PConsole() = default;
    virtual ~PConsole() = default;
    PConsole(const PConsole&) = delete;
    PConsole& operator=(const PConsole&) = delete;

    // The base has no file: both do nothing and report success.
    virtual void Open(ErrorChain** error, const char* fileName, uint32_t flags);
    virtual void Close(ErrorChain** error);
    virtual void Write(const char* bytes, int32_t length) = 0;

    // One line with the prefixes of the current flags.
    void PrintLine(const char* text);
    // A message formatted printf-style, never cut however long. The format must come from the
    // code: outside text goes through "%s".
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same with "*** ALERT! " in front.
    void Alert(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // When false, PrintLine, Printf and Alert do nothing.
    bool enabled = true;
    // Prefix bits, read at every line; owners set them directly (the action log has none).
    int32_t flags = kDefaultFlags;

private:
    void printFormatted(const char* lead, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

    // The number of the next counted line; it advances only on lines with kLineCounter.
    std::atomic<int32_t> count_{0};
};

// Where the consoles read the local time for their stamps. A test replaces it to get known
// stamps; null gives back the machine's clock (host::localTime). Returns the one it replaces.
// Safe to call while other threads log.
using ConsoleClock = bool (*)(host::LocalTime& time);
ConsoleClock setConsoleClock(ConsoleClock clock);
