/*
 * Supplies the neutral defaults that a provider inherits: the optional notices do nothing, and the
 * state queries answer false until overridden.
 */
#include "textui/InputProvider.h"

InputProvider::~InputProvider() = default;

void InputProvider::pause(const char*) {}
void InputProvider::reportFailures(const MessageList&) {}
void InputProvider::abort() {}
bool InputProvider::interactive() const { return false; }

bool InputProvider::aborted() const { return false; }
bool InputProvider::unattended() const { return false; }
bool InputProvider::askAgain() { return false; }
