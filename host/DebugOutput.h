// The debugger output: diagnostic text that nobody sees unless they ask for it.
#pragma once

#include <functional>
#include <string_view>

namespace host {

// Sends the text to the debugger output: to the installed capture, when there is one, and
// to standard error when the environment variable OSTRA_HOST_DEBUG_OUTPUT is "1" (read at
// every call). The text goes out as given, in a single write, with no line end added.
void debugOutput(std::string_view text);

using DebugOutputCapture = std::function<void(std::string_view text)>;

// Installs a capture that receives every text of debugOutput, whatever the environment
// says, and returns the one it replaces; an empty capture removes it. Calls of the capture
// are serialised, so it needs no lock of its own, but it must not write debugger output.
DebugOutputCapture setDebugOutputCapture(DebugOutputCapture capture);

}  // namespace host
