/*
 * Formats one message into a fixed stack buffer, cut to its size, and hands it to the debugger
 * output.
 */
#include "support/tutils/console/DebugPrint.h"

#include <cstdarg>
#include <cstring>

#include "host/DebugOutput.h"
#include "support/strings/CString.h"

void tutils_debugPrintf(const char* format, ...) {
    char text[kDebugPrintSize + 1] = {};
    va_list args;
    va_start(args, format);
    formatToBufferV(text, sizeof text, format, args);
    va_end(args);
    host::debugOutput(text);
}
