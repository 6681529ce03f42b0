// The names a program or a script has on the machine: a new file of such a name is made runnable,
// whether the installation writes it or a restore brings it back.
#pragma once

#include <cstring>
#include <initializer_list>

#include "support/strings/CString.h"

inline bool isProgramName(const char* path) {
    const size_t length = std::strlen(path);
    if (length < 4) return false;
    const char* extension = path + length - 4;
    for (const char* program : {".exe", ".com", ".bat", ".cmd"}) {
        if (equalsIgnoringCase(extension, program)) return true;
    }
    return false;
}
