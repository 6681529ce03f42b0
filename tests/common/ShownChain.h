// How tests show an error chain in their checks: each record's code and message, newest first,
// joined by " | ", so one comparison checks the codes and the wording of the whole chain;
// "no error" for none.
#pragma once

#include <string>

#include "support/errors/ErrorChain.h"

namespace ostra_test {

inline std::string shownChain(const ErrorChain* error) {
    std::string text;
    for (const ErrorChain* e = error; e != nullptr; e = e->cause) {
        if (!text.empty()) text += " | ";
        text += std::to_string(e->code) + " " + e->message;
    }
    return text.empty() ? "no error" : text;
}

}  // namespace ostra_test
