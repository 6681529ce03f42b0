// Texts of error numbers for messages and the log: the C runtime's (errno) and the Windows
// numbers the host reports.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

// "(%i) " with the number, followed, when it is not 0, by the C runtime's message for it, cut
// to 127 characters and 127 bytes of UTF-8.
String crtErrorText(int32_t error);

// The null String for 0; otherwise "(%lu) " with the number followed by the English message
// text the host keeps for it, with the line end "\r\n" that the system's message table gives
// every text; only the prefix for a number without text.
String windowsErrorText(uint32_t error);
// The same, under the name by which reporters of host failures call it.
inline String formatWindowsError(uint32_t error) {
    return windowsErrorText(error);
}
