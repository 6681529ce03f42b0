// A registry value as the text that installer variables take from it.
#pragma once

#include <cstdint>

namespace TUtils {
class RegistryValue;
}

// The value's text into out, which holds size bytes with the terminator:
// - a string (REG_SZ) as UTF-8, up to its first zero;
// - an expandable string (REG_EXPAND_SZ) with its %NAME% references expanded;
// - binary data (REG_BINARY) as two lower-case hexadecimal digits a byte;
// - a 32-bit number (REG_DWORD) as an unsigned number in upper-case hexadecimal without
//   leading zeros ("0" for zero).
// 0, or -1 with the empty text when out is null, size or the value's size is not positive, the
// type is another one, an expansion is empty, or the text does not fit whole: a cut text could
// name another path.
int32_t winRegValueToText(char* out, int32_t size, const TUtils::RegistryValue& value);
