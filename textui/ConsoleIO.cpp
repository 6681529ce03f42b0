#include "textui/ConsoleIO.h"

#include <cstdarg>
#include <cstdio>

#include "support/tutils/console/ConsolePrint.h"

ConsoleIO::~ConsoleIO() = default;

void ConsoleIO::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        std::string text(static_cast<size_t>(length), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        write(text);
    }
    va_end(args);
}

host::InputStatus HostConsoleIO::readLine(std::string& line, size_t max) { return host::readConsoleLine(line, max); }
void HostConsoleIO::beginHidden() { host::beginHiddenInput(); }
host::InputStatus HostConsoleIO::readKey(uint8_t& key) { return host::readConsoleKey(key); }
void HostConsoleIO::endHidden() { host::endHiddenInput(); }

void HostConsoleIO::write(std::string_view text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

void HostConsoleIO::writeColoured(bool colour, const char* text) { tutils_cprint(colour, text); }
void HostConsoleIO::flush() { std::fflush(stdout); }
bool HostConsoleIO::size(int& width, int& height) { return getConsoleSize(width, height); }
void HostConsoleIO::abort() { host::abortConsoleInput(); }

ConsoleIO& hostConsoleIO() {
    static HostConsoleIO* console = new HostConsoleIO;
    return *console;
}
