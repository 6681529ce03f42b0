// Opening a document, a folder or a web address with the program that the user's desktop has
// for it, as the "open" verb of the Windows shell does.
#pragma once

#include <string_view>

#include "host/Result.h"

namespace host {

// The variable that names the program that opens documents in place of xdg-open.
constexpr const char* kOpenerVariable = "OSTRA_HOST_OPEN";

// Hands the target to the opener and returns without waiting for it: the program that
// $OSTRA_HOST_OPEN names (as the host's environment has it), else xdg-open when it is in PATH,
// given the target as its one argument. With neither, kErrorNoAssociation; an opener that cannot
// be started is the error of its start. A target that begins with a scheme ("https:",
// "mailto:", "file:") goes as it is written; any other is an engine path, handed on as its native
// path, and a file or folder that does not exist is the error that finding it gives.
Result openDocument(std::string_view target);

}  // namespace host
