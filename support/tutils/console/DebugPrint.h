// Diagnostic lines for the debugger output (see host/DebugOutput.h), where nobody sees them
// unless they ask.
#pragma once

// The longest text that one call writes, in bytes; longer output is cut.
constexpr int kDebugPrintSize = 4095;

// Formats the text and writes it to the debugger output as one piece. The format must come from
// the code: outside text goes through "%s".
void tutils_debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
