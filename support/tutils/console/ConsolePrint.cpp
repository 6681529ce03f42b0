/*
 * Prints text to standard output and turns the colour sequences it knows into console attributes.
 * A print first records the console's current attributes in one shared state. It then either
 * writes the text run by run, changing the attributes between runs, or cuts the sequences out and
 * writes the rest in one piece. The formatting variant only builds the text and hands it on. The
 * run writer takes its background and reset attributes from the shared state, so it depends on a
 * print having recorded them first.
 */
#include "support/tutils/console/ConsolePrint.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "host/Environment.h"
#include "support/Memory.h"

namespace {

struct ColourEntry {
    const char* sequence;
    uint16_t attributes;
    // When set, the attributes field is ignored and the saved attributes of the print are used.
    bool restore;
};

// Searched in this order; a sequence matches the first entry it begins with.
constexpr ColourEntry kColourTable[] = {
    {TUTILS_COLOR_RED, host::kForegroundRed, false},
    {TUTILS_COLOR_GREEN, host::kForegroundGreen, false},
    {TUTILS_COLOR_YELLOW, host::kForegroundRed | host::kForegroundGreen, false},
    {TUTILS_COLOR_BLUE, host::kForegroundGreen | host::kForegroundBlue, false},
    {TUTILS_COLOR_LIGHT_BLUE, host::kForegroundIntensity | host::kForegroundGreen | host::kForegroundBlue, false},
    {TUTILS_COLOR_MAGENTA, host::kForegroundRed | host::kForegroundBlue, false},
    {TUTILS_COLOR_RESET, 0, true},
};

// Keeps bits 4 to 7 of the attributes: 0x1F gives 0x10, onto which the foreground of an entry is
// then or-ed.
constexpr uint16_t kBackgroundMask = 0xF0;
constexpr char kEscape = '\x1b';
// Formatted output up to this size (terminator included) needs no heap.
constexpr int32_t kStackFormatSize = 2048;

// The attributes of standard output when the current print began, written by every print.
// Prints come from the main thread, so it has no lock.
struct PrintState {
    uint16_t savedAttributes = host::kDefaultConsoleAttributes;
    uint16_t background = 0;
};

PrintState printState;

// -1 not looked up yet, else 0 or 1.
std::atomic<int> colourState{-1};

void printDiagnostic(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void printWithoutColour(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // Without another ESC this is npos; npos - at still covers the whole tail, so substr
        // clamps to it and the append below takes the rest.
        size_t escape = text.find(kEscape, at);
        plain.append(text.substr(at, escape - at));
        if (escape == std::string_view::npos) break;
        size_t end = text.find('m', escape + 1);
        // An unfinished sequence takes the rest of the text with it; what stood before it is
        // already in plain.
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    host::consoleWrite(host::ConsoleStream::Output, plain);
}

void printWithColour(std::string_view text) {
    const host::ConsoleStream out = host::ConsoleStream::Output;
    size_t runStart = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] != kEscape) {
            ++at;
            continue;
        }
        std::string_view run = text.substr(runStart, at - runStart);
        // end - at counts the ESC and the bytes before the 'm', so at most 63 of them pass; the
        // red sequence has 6.
        size_t end = at + 1;
        while (end < text.size() && text[end] != 'm' && end - at < size_t(kMaxColourSequenceLength)) ++end;
        if (end - at >= size_t(kMaxColourSequenceLength)) {
            printDiagnostic("tutils_cprint: Incorrect ESC length!\n");
            // Cutting at the ESC keeps the run before it, which the write after the loop still
            // prints.
            text = text.substr(0, at);
            break;
        }
        if (end == text.size()) {
            // The text ends inside a sequence: it is dropped with the rest.
            text = text.substr(0, at);
            break;
        }
        // A copy, because writeConsoleRun takes a terminated string and the view goes on past the
        // 'm'.
        std::string sequence(text.substr(at, end + 1 - at));
        writeConsoleRun(out, run, sequence.c_str());
        at = end + 1;
        runStart = at;
    }
    if (runStart < text.size()) host::consoleWrite(out, text.substr(runStart));
    // Needed even after a reset sequence, since the text may end while a colour is still set.
    host::setConsoleAttributes(out, printState.savedAttributes);
}

}  // namespace

bool colouredPrintEnabled() {
    int state = colourState.load(std::memory_order_relaxed);
    if (state < 0) {
        std::optional<std::string> value = host::getEnv("OSTRA_INSTALLER_COLOR_OUTPUT");
        // An unset variable and every value other than exactly "0" turn colour on.
        state = value && *value == "0" ? 0 : 1;
        colourState.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

void resetColouredPrintState() { colourState.store(-1, std::memory_order_relaxed); }

void writeConsoleRun(host::ConsoleStream handle, std::string_view run, const char* sequence) {
    host::consoleWrite(handle, run);
    if (sequence == nullptr) return;
    for (const ColourEntry& entry : kColourTable) {
        if (std::strncmp(sequence, entry.sequence, std::strlen(entry.sequence)) != 0) continue;
        uint16_t attributes =
            entry.restore ? printState.savedAttributes : uint16_t(entry.attributes | printState.background);
        host::setConsoleAttributes(handle, attributes);
        return;
    }
}

void tutils_cprint(bool colour, const char* text) {
    if (text == nullptr || *text == '\0') return;
    const host::ConsoleStream out = host::ConsoleStream::Output;
    if (!host::consoleStreamValid(out)) {
        printDiagnostic("tutils_cprint: Invalid handle!\n");
        return;
    }
    // Read anew for each print and before any attribute changes, because printWithColour puts this
    // value back at its end.
    printState.savedAttributes = host::consoleAttributes(out);
    printState.background = printState.savedAttributes & kBackgroundMask;
    if (colour && colouredPrintEnabled()) {
        printWithColour(text);
    } else {
        printWithoutColour(text);
    }
}

void tutils_cprintf(bool colour, const char* format, ...) {
    if (format == nullptr || *format == '\0') return;
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it works on a copy and leaves args for the real
    // formatting.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        va_end(args);
        return;
    }
    // The length leaves out the terminator: 2047 bytes still fit on the stack, 2048 go to the
    // heap.
    if (length < kStackFormatSize) {
        char buffer[kStackFormatSize];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        tutils_cprint(colour, buffer);
        return;
    }
    size_t size = static_cast<size_t>(length) + 1;
    char* buffer = static_cast<char*>(heapAllocate(size));
    if (buffer != nullptr) std::vsnprintf(buffer, size, format, args);
    va_end(args);
    if (buffer == nullptr) return;
    tutils_cprint(colour, buffer);
    heapFree(buffer);
}

bool getConsoleSize(int& width, int& height) {
    int columns = 0;
    int rows = 0;
    if (!host::consoleWindowSize(columns, rows).ok()) return false;
    width = columns;
    height = rows;
    return true;
}
