// Quoting for the shell that std::system starts, for tests that run a program: a path of the
// build or of a temporary directory comes from outside and may hold anything.
#pragma once

#include <string>

namespace ostra_test {

// The text in single quotes, each single quote in it written as '\''.
inline std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace ostra_test
