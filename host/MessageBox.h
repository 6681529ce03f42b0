// The message box of a program that has no window of its own yet: before a front end exists,
// the launcher's fatal errors and the processor check show their text this way.
#pragma once

#include <functional>
#include <string_view>

namespace host {

// Shows the text under its caption: the caption and a line feed, then the text and a line
// feed, go to standard error in a single write, so that two boxes never mix. With a capture
// installed, the capture gets the two texts instead and nothing is written.
void messageBox(std::string_view caption, std::string_view text);

using MessageBoxCapture = std::function<void(std::string_view caption, std::string_view text)>;

// Installs a capture that receives every box in place of standard error, and returns the one
// it replaces; an empty capture removes it. Calls of the capture are serialised, so it needs no
// lock of its own, but it must not show a message box.
MessageBoxCapture setMessageBoxCapture(MessageBoxCapture capture);

}  // namespace host
