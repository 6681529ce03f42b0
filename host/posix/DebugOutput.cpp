#include "host/DebugOutput.h"

#include <cstdio>
#include "host/Environment.h"
#include "host/posix/Hook.h"

namespace host {

namespace {

using CaptureHook = ReplaceableHook<DebugOutputCapture>;

}  // namespace

void debugOutput(std::string_view text) {
    CaptureHook::instance().callSerialised(text);
    std::optional<std::string> enabled = getEnv("OSTRA_HOST_DEBUG_OUTPUT");
    if (!enabled || *enabled != "1" || text.empty()) return;
    // One locked write, so that texts of two threads never mix inside a line.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugOutputCapture setDebugOutputCapture(DebugOutputCapture capture) {
    return CaptureHook::instance().replace(std::move(capture));
}

}  // namespace host
