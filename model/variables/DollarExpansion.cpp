// Installer::expandVariables: the $name references of default texts and of the expressions that
// resets and recalculations expand.
#include <cstring>

#include "model/Installer.h"
#include "support/strings/String.h"

namespace {

// "$" belongs to names, so $$NAME is the environment variable NAME; "/", "?" and ":", which
// would make the name an embedded, a test or a substring form, never do.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Room for a value and its terminator in a reference.
constexpr int32_t kReferenceValueSize = 1024;

}  // namespace

bool Installer::expandVariables(const char* text, char* destination, int32_t size) {
    if (text == nullptr || destination == nullptr || size <= 0) return false;
    int32_t used = 0;
    const char* p = text;
    while (*p != '\0') {
        if (*p != '$') {
            if (used + 1 >= size) return false;
            destination[used++] = *p++;
            continue;
        }
        const char* start = ++p;
        while (isNameCharacter(*p)) ++p;
        if (p == start) return false;
        String name;
        name.assignN(start, static_cast<int32_t>(p - start));
        if (name.c_str() == nullptr) return false;
        char value[kReferenceValueSize];
        value[0] = '\0';
        if (GetVariable(name.c_str(), value, sizeof value) == -1) return false;
        const size_t length = std::strlen(value);
        if (static_cast<size_t>(used) + length >= static_cast<size_t>(size)) return false;
        std::memcpy(destination + used, value, length);
        used += static_cast<int32_t>(length);
    }
    destination[used] = '\0';
    return true;
}
