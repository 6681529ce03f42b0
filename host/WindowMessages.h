// The window messages of the calling thread, for code that waits and must not freeze the
// windows of the thread it waits on.
#pragma once

#include <functional>

namespace host {

// Takes at most one pending window message of the calling thread and dispatches it; true when
// one was dispatched. Called on the thread that waits, which may be any thread: a dispatcher
// does nothing on a thread that has no windows.
using WindowMessageDispatcher = std::function<bool()>;

// This host has no window system of its own: the graphical front end installs the dispatcher
// of its toolkit. Returns the one it replaces; an empty dispatcher removes it.
WindowMessageDispatcher setWindowMessageDispatcher(WindowMessageDispatcher dispatcher);

// Dispatches at most one pending window message of the calling thread through the installed
// dispatcher; false, doing nothing, when none is installed. The dispatcher runs without any lock
// of the host held, so it may install another one or wait itself.
bool dispatchWindowMessage();

}  // namespace host
