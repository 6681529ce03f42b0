// Printing text with ANSI colour sequences to standard output. The sequences the system uses
// become console text attributes, which the host shows as ANSI colours again; every other
// sequence is dropped. The user turns colour off for the whole process with the environment
// variable OSTRA_INSTALLER_COLOR_OUTPUT set to 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/Console.h"

// The sequences a text may carry (ESC is the byte 27).
#define TUTILS_COLOR_RED "\x1b[0;31m"
#define TUTILS_COLOR_GREEN "\x1b[0;32m"
#define TUTILS_COLOR_YELLOW "\x1b[0;33m"
#define TUTILS_COLOR_BLUE "\x1b[0;34m"
#define TUTILS_COLOR_LIGHT_BLUE "\x1b[1;34m"
#define TUTILS_COLOR_MAGENTA "\x1b[0;35m"
#define TUTILS_COLOR_RESET "\x1b[0m"

// A sequence that has not ended after this many bytes ends the print.
constexpr int32_t kMaxColourSequenceLength = 64;

// Whether coloured print is on for this process: false when OSTRA_INSTALLER_COLOR_OUTPUT reads
// "0". Looked up once, by the first caller.
bool colouredPrintEnabled();
// For tests: forgets the lookup, so that the next call reads the variable again.
void resetColouredPrintState();

// Writes the UTF-8 text to standard output. With colour (and coloured print enabled) each known
// sequence sets its attribute on the background the console had when the print began, and
// those attributes are back when it returns; without colour the sequences are removed. A null
// or empty text prints nothing.
void tutils_cprint(bool colour, const char* text);
// Formats, then tutils_cprint; output of any length is printed whole. The format must come
// from the code: outside text goes through "%s".
void tutils_cprintf(bool colour, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes the run, then sets the attribute of the sequence (null: none) on the current print's
// saved background; the reset sequence brings back the saved attributes, an unknown one
// changes nothing.
void writeConsoleRun(host::ConsoleStream handle, std::string_view run, const char* sequence);

// The columns and rows of the visible console window; false, with both left as they were,
// when standard output is not a console.
bool getConsoleSize(int& width, int& height);
