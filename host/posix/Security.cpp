/*
 * Administrator means effective user id 0; the debug privilege request changes nothing;
 * setErrorMode atomically returns the previous mode.
 */
#include "host/Security.h"

#include <unistd.h>

#include <atomic>

namespace host {

namespace {

std::atomic<uint32_t> errorMode{0};

}  // namespace

bool isAdministrator() { return ::geteuid() == 0; }

Result setDebugPrivilege(bool) { return Result::success(); }

uint32_t setErrorMode(uint32_t mode) { return errorMode.exchange(mode); }

}  // namespace host
