// The console as the console front end and its interactive input provider use it: lines and
// key presses read, text written, the window's size, and the abort of the reads. HostConsoleIO
// is the process's own console; tests give the front end a scripted one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "host/ConsoleInput.h"

class ConsoleIO {
public:
    ConsoleIO() = default;
    ConsoleIO(const ConsoleIO&) = delete;
    ConsoleIO& operator=(const ConsoleIO&) = delete;
    virtual ~ConsoleIO();

    // Called before the prompt of a line is flushed: on a terminal the keys typed from then on
    // are shown by readLine, which follows, and no longer by the terminal. Nothing by default.
    virtual void beginLine();
    // One line without its line feed and one carriage return before it, at most max bytes (the
    // rest of a longer line is read and dropped); End only when nothing is left.
    virtual host::InputStatus readLine(std::string& line, size_t max) = 0;
    // Key presses without echo between the two calls; readKey gives one byte.
    virtual void beginHidden() = 0;
    virtual host::InputStatus readKey(uint8_t& key) = 0;
    virtual void endHidden() = 0;

    // Text as it is.
    virtual void write(std::string_view text) = 0;
    // Text with the system's colour sequences (ConsolePrint.h): shown with colour on, removed
    // with it off.
    virtual void writeColoured(bool colour, const char* text) = 0;
    // What was written reaches the screen.
    virtual void flush() = 0;
    // The window's columns and rows; false when there is no console window.
    virtual bool size(int& width, int& height) = 0;
    // Ends every read in progress and every later one, for good; safe from any thread.
    virtual void abort() = 0;

    // Formats, then writes, whatever the length. The format must come from the code: outside
    // text goes through "%s".
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Standard input and output of the process, through the host; the output goes through the C
// library's stdout, in order with everything else printed there. A terminal's keys are read in
// the host's key mode, whose prompt is the text written since the last line feed (a coloured
// message ends its lines) or since the last line read.
class HostConsoleIO : public ConsoleIO {
public:
    void beginLine() override;
    host::InputStatus readLine(std::string& line, size_t max) override;
    void beginHidden() override;
    host::InputStatus readKey(uint8_t& key) override;
    void endHidden() override;
    void write(std::string_view text) override;
    void writeColoured(bool colour, const char* text) override;
    void flush() override;
    bool size(int& width, int& height) override;
    void abort() override;

private:
    std::string prompt();

    // Written also by the console control thread.
    std::mutex mutex_;
    std::string unfinishedLine_;
};

// The process's one HostConsoleIO, never destroyed (the console control thread may abort it
// while the process ends).
ConsoleIO& hostConsoleIO();
