#include "support/errors/ErrorText.h"

#include <cstring>

#include "host/Result.h"
#include "support/strings/StringBuilder.h"
#include "support/strings/Utf.h"

namespace {

// The runtime's message travels through a buffer of 128 wide characters and then one of 128
// bytes; both limits hold, and a character is never split.
constexpr int32_t kCrtTextSize = 128;

// Room for either text on the stack: the number, its runtime or host message and the line end.
// The text is put together there and copied once, so that exhausted memory gives the null String
// and never a text that lost a piece (its number, say).
constexpr int32_t kAssemblySize = 256;

}  // namespace

String crtErrorText(int32_t error) {
    char assembly[kAssemblySize];
    StringBuilder text(assembly, kAssemblySize, 0);
    text.appendFormat("(%i) ", error);
    if (error != 0) {
        char16_t wide[kCrtTextSize];
        char narrow[kCrtTextSize];
        // glibc's strerror keeps unknown numbers' texts per thread, so workers may call this.
        utf8ToWide(std::strerror(error), wide, kCrtTextSize);
        wideToUtf8(wide, narrow, kCrtTextSize);
        text.append(narrow);
    }
    return text.toString();
}

String windowsErrorText(uint32_t error) {
    if (error == 0) return String();
    char assembly[kAssemblySize];
    StringBuilder text(assembly, kAssemblySize, 0);
    text.appendFormat("(%lu) ", static_cast<unsigned long>(error));
    const char* message = host::findErrorText(error);
    if (message != nullptr) text.append(message).append("\r\n");
    return text.toString();
}
