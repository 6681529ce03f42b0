/*
 * Joins formatted output and the host's console reads through one piece of shared state, the
 * unfinished line. Writing extends or replaces it, beginLine and beginHidden pass it to the host
 * as the prompt, and a finished line read or a coloured message empties it. The mutex guards that
 * string alone, not the output itself.
 */
#include "textui/ConsoleIO.h"

#include <cstdarg>
#include <cstdio>

#include "support/tutils/console/ConsolePrint.h"

ConsoleIO::~ConsoleIO() = default;

void ConsoleIO::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // real formatting.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        std::string text(static_cast<size_t>(length), '\0');
        // The extra byte is for the terminator: "%d" with 42 measures 2 and gets room for 3.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        write(text);
    }
    va_end(args);
}

void ConsoleIO::beginLine() {}

std::string HostConsoleIO::prompt() {
    std::lock_guard<std::mutex> lock(mutex_);
    return unfinishedLine_;
}

void HostConsoleIO::beginLine() { host::beginLineInput(prompt()); }

host::InputStatus HostConsoleIO::readLine(std::string& line, size_t max) {
    // Read before locking, since a waiting read would otherwise block a write from another thread.
    const host::InputStatus status = host::readConsoleLine(line, max);
    // The line typed ends the screen's line.
    std::lock_guard<std::mutex> lock(mutex_);
    unfinishedLine_.clear();
    return status;
}

void HostConsoleIO::beginHidden() { host::beginHiddenInput(prompt()); }
host::InputStatus HostConsoleIO::readKey(uint8_t& key) { return host::readConsoleKey(key); }
void HostConsoleIO::endHidden() { host::endHiddenInput(); }

void HostConsoleIO::write(std::string_view text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::lock_guard<std::mutex> lock(mutex_);
    // After "a\nb" the prompt is "b"; a following "c" makes it "bc".
    const size_t lineFeed = text.rfind('\n');
    if (lineFeed != std::string_view::npos) {
        unfinishedLine_.assign(text.substr(lineFeed + 1));
    } else {
        unfinishedLine_.append(text);
    }
}

void HostConsoleIO::writeColoured(bool colour, const char* text) {
    tutils_cprint(colour, text);
    std::lock_guard<std::mutex> lock(mutex_);
    unfinishedLine_.clear();
}
void HostConsoleIO::flush() { std::fflush(stdout); }
bool HostConsoleIO::size(int& width, int& height) { return getConsoleSize(width, height); }
void HostConsoleIO::abort() { host::abortConsoleInput(); }

ConsoleIO& hostConsoleIO() {
    static HostConsoleIO* console = new HostConsoleIO;
    return *console;
}
