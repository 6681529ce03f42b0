// The name of a parameterised test case, made from its description: every character that a
// test name cannot hold becomes "_".
#pragma once

#include <cctype>
#include <string>

namespace ostra_test {

inline std::string caseNameOf(const char* description) {
    std::string name;
    for (const char* p = description; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
    return name;
}

}  // namespace ostra_test
