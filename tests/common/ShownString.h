// How the support library's tests show a String in their checks and messages: its text, or
// "(null)" for a null String, so that a null one never reads as an allocated empty one ("").
#pragma once

#include <string>

#include "support/strings/String.h"

namespace ostra_test {

inline std::string shown(const String& s) {
    return s.c_str() != nullptr ? std::string(s.c_str()) : std::string("(null)");
}

}  // namespace ostra_test
