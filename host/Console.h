// The process's console: standard output and error with Windows text attributes shown as
// ANSI colours, and the console control handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

enum class ConsoleStream { Output, Error };

// Windows console text attributes: a foreground colour in the low four bits, a background
// colour in the next four.
enum ConsoleAttribute : uint16_t {
    kForegroundBlue = 0x1,
    kForegroundGreen = 0x2,
    kForegroundRed = 0x4,
    kForegroundIntensity = 0x8,
    kBackgroundBlue = 0x10,
    kBackgroundGreen = 0x20,
    kBackgroundRed = 0x40,
    kBackgroundIntensity = 0x80,
};

// Grey on black, what a Windows console starts with; it stands for the terminal's own
// default colours.
constexpr uint16_t kDefaultConsoleAttributes = kForegroundRed | kForegroundGreen | kForegroundBlue;

// False when the stream is closed, so nothing written to it can arrive.
bool consoleStreamValid(ConsoleStream stream);
// True when the stream is a terminal rather than a file or a pipe.
bool isTerminal(ConsoleStream stream);

// Writes all the bytes (in order with what the C and C++ libraries print there).
Result consoleWrite(ConsoleStream stream, std::string_view bytes);

// The attributes last set on the stream (kDefaultConsoleAttributes at the start): a
// terminal cannot be asked, so the host remembers them.
uint16_t consoleAttributes(ConsoleStream stream);
// Writes the ANSI sequence of the attributes to the stream and remembers them. The
// sequence is written whether or not the stream is a terminal; callers decide about colour.
Result setConsoleAttributes(ConsoleStream stream, uint16_t attributes);
// The ANSI sequence that shows the attributes: the default attributes reset the terminal
// ("\x1b[0m"); otherwise the colours, where grey foreground and black background stay the
// terminal's defaults and intensity gives the bright colours.
std::string ansiSequence(uint16_t attributes);

// The visible size of the terminal on standard output; fails when it is not a terminal.
Result consoleWindowSize(int& columns, int& rows);

// The Windows console control events.
enum ConsoleControlEvent : uint32_t {
    kCtrlCEvent = 0,         // interrupt (SIGINT)
    kCtrlBreakEvent = 1,     // never raised: SIGQUIT keeps its own behaviour
    kCtrlCloseEvent = 2,     // the terminal went away (SIGHUP)
    kCtrlLogoffEvent = 5,    // never raised on Linux
    kCtrlShutdownEvent = 6,  // termination (SIGTERM)
};

// Answers true when it handled the event.
using ConsoleControlHandler = std::function<bool(uint32_t event)>;

// Registers the handler of SIGINT, SIGHUP and SIGTERM, replacing an earlier one; an empty
// handler gives the signals back their dispositions from before. The handler runs on a
// thread of its own, never inside a signal handler, so it may lock, allocate and print;
// events that come while it runs wait their turn. When it answers true the process goes
// on; otherwise the signal takes the effect it would have had without a handler (ending
// the process, unless the signal was ignored, as under nohup). A call of the old handler
// that is in progress is finished before the registration returns, so what the old handler
// uses may be freed at once afterwards; the handler must therefore not wait for a thread
// that registers handlers.
Result setConsoleControlHandler(ConsoleControlHandler handler);

}  // namespace host
