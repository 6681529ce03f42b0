/*
 * Hands a message to the capture when one is set, and otherwise prints caption and text to stderr,
 * each on its own line.
 */
#include "host/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "host/posix/Hook.h"

namespace host {

namespace {

using CaptureHook = ReplaceableHook<MessageBoxCapture>;

}  // namespace

void messageBox(std::string_view caption, std::string_view text) {
    MessageBoxCapture capture = CaptureHook::instance().get();
    if (capture) {
        // Serialised like every other call of the capture.
        static std::mutex captureCalls;
        // Held while the capture runs, so a capture must not call messageBox itself.
        std::lock_guard<std::mutex> lock(captureCalls);
        capture(caption, text);
        return;
    }
    // Written in one piece so that output from other threads does not split it.
    std::string box;
    box.reserve(caption.size() + text.size() + 2);
    box.append(caption).push_back('\n');
    box.append(text).push_back('\n');
    std::fwrite(box.data(), 1, box.size(), stderr);
    std::fflush(stderr);
}

MessageBoxCapture setMessageBoxCapture(MessageBoxCapture capture) {
    return CaptureHook::instance().replace(std::move(capture));
}

}  // namespace host
