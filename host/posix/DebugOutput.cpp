#include "host/DebugOutput.h"

#include <cstdio>
#include <mutex>

#include "host/Environment.h"

namespace host {

namespace {

// Never destroyed: threads that outlive main() may still write debugger output.
std::mutex& captureMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

DebugOutputCapture& installedCapture() {
    static DebugOutputCapture* capture = new DebugOutputCapture;
    return *capture;
}

}  // namespace

void debugOutput(std::string_view text) {
    {
        std::lock_guard<std::mutex> lock(captureMutex());
        if (installedCapture()) installedCapture()(text);
    }
    std::optional<std::string> enabled = getEnv("OSTRA_HOST_DEBUG_OUTPUT");
    if (!enabled || *enabled != "1" || text.empty()) return;
    // One locked write, so that texts of two threads never mix inside a line.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DebugOutputCapture setDebugOutputCapture(DebugOutputCapture capture) {
    std::lock_guard<std::mutex> lock(captureMutex());
    DebugOutputCapture previous = std::move(installedCapture());
    installedCapture() = std::move(capture);
    return previous;
}

}  // namespace host
