/*
 * Converts a registry value that has already been read into text for the caller's buffer. Strings
 * are copied, binary data and numbers are written in hexadecimal, and other types are refused.
 * Failures after the buffer check go through fail, which leaves an empty text along with the -1.
 */
#include "operations/windows/RegistryValueText.h"

#include <cstdint>
#include <cstring>

#include "host/Registry.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/String.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/registry/WinRegistry.h"

namespace {

// Room for the hexadecimal digits of a 32-bit number and the terminator.
constexpr int32_t kDwordTextSize = 9;

int32_t fail(char* out) {
    out[0] = '\0';
    return -1;
}

// A text that does not fit is emptied rather than left cut.
int32_t copyOrFail(char* out, int32_t size, const char* text) { return copyWhole(out, text, size) ? 0 : fail(out); }

}  // namespace

int32_t winRegValueToText(char* out, int32_t size, const TUtils::RegistryValue& value) {
    if (out == nullptr || size <= 0) return -1;
    if (value.size() == 0) return fail(out);
    switch (value.type()) {
        case host::kRegSz:
        case host::kRegExpandSz: {
            String text;
            if (value.getString(text) != 0) return fail(out);
            const char* chars = text.c_str() != nullptr ? text.c_str() : "";
            // An empty expandable string is a failure, whereas an empty REG_SZ goes on and
            // succeeds with an empty text.
            if (value.type() == host::kRegExpandSz && *chars == '\0') return fail(out);
            return copyOrFail(out, size, chars);
        }
        case host::kRegBinary:
            // Keeps the narrowing to int32_t in the call below from changing the size.
            if (value.size() > INT32_MAX) return fail(out);
            if (InstallerFileUtils::bytesToHex(out, size, value.data(), static_cast<int32_t>(value.size())) != 0) return fail(out);
            return 0;
        case host::kRegDword: {
            uint32_t number = 0;
            if (value.getDword(number) != 0) return fail(out);
            // Unsigned: the signed writer gives the digits of the absolute value of a negative int.
            char digits[kDwordTextSize];
            uint64ToString(number, digits, 16, kDwordTextSize);
            return copyOrFail(out, size, digits);
        }
        default:
            return fail(out);
    }
}
