/*
 * Keeps a replaceable dispatcher in a hook that setting and dispatching share; while that
 * dispatcher is empty, dispatching a message just answers false.
 */
#include "host/WindowMessages.h"

#include "host/posix/Hook.h"

namespace host {

namespace {

using DispatcherHook = ReplaceableHook<WindowMessageDispatcher>;

}  // namespace

WindowMessageDispatcher setWindowMessageDispatcher(WindowMessageDispatcher dispatcher) {
    return DispatcherHook::instance().replace(std::move(dispatcher));
}

bool dispatchWindowMessage() {
    WindowMessageDispatcher dispatcher = DispatcherHook::instance().get();
    return dispatcher ? dispatcher() : false;
}

}  // namespace host
